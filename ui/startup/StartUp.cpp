#include "StartUp.h"

#include "ui/mainwindow/MainWindow.h"
#include "SplashScreen.h"

#include "config/Trace.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

namespace vx {

StartUp::StartUp(Model& model, Operator& op, int splashMilliseconds)
    : m_model(model), m_op(op), m_splashMilliseconds(splashMilliseconds), m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &StartUp::loadMainWindow);
}

StartUp::~StartUp() = default;

void StartUp::begin()
{
    m_splash = std::make_unique<SplashScreen>();
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        QRect frame = m_splash->frameGeometry();
        frame.moveCenter(s->availableGeometry().center());
        m_splash->move(frame.topLeft());
    }
    m_splash->show();
    m_splash->repaint();  // painted at once, before anything else runs
    m_timer->start(m_splashMilliseconds);
}

void StartUp::loadMainWindow()
{
    m_main = std::make_unique<MainWindow>(m_model, m_op);
    if (onMainWindowCreated)
        onMainWindowCreated(*m_main);
    m_main->load();
    m_main->centreOnScreen();
    m_splash->close();
    m_splash.reset();
    DebugTrace(QString::fromLatin1(kStartTrace));
    m_main->show();
    emit mainWindowShown();
}

}  // namespace vx
