#include "StartUp.h"

#include "ui/mainwindow/MainWindow.h"
#include "SplashScreen.h"

#include "config/Trace.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace vx {

// The main window's operator: the program's own, except that a message or file dialog
// first closes the splash (which stays on top of every window).
class SplashClosingOperator : public Operator {
public:
    SplashClosingOperator(Operator& op, std::function<void()> closeSplash)
        : m_op(op), m_closeSplash(std::move(closeSplash))
    {
    }

    void beep() override { m_op.beep(); }
    Answer message(const QString& text, const QString& title, Icon icon, Buttons buttons) override
    {
        m_closeSplash();
        return m_op.message(text, title, icon, buttons);
    }
    QString chooseFile(const FileDialogRequest& request) override
    {
        m_closeSplash();
        return m_op.chooseFile(request);
    }
    QString fileDialogName() const override { return m_op.fileDialogName(); }
    void setFileDialogName(const QString& name) override { m_op.setFileDialogName(name); }

private:
    Operator& m_op;
    std::function<void()> m_closeSplash;
};

StartUp::StartUp(Model& model, Operator& op, int splashMilliseconds)
    : m_model(model),
      m_op(op),
      m_splashMilliseconds(splashMilliseconds),
      m_mainOp(std::make_unique<SplashClosingOperator>(op, [this] { closeSplash(); })),
      m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &StartUp::showMainWindow);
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
    m_splashShown.start();
    // The load runs from the event loop, once the splash is on the screen.
    QTimer::singleShot(0, this, &StartUp::loadMainWindow);
}

void StartUp::loadMainWindow()
{
    m_main = std::make_unique<MainWindow>(m_model, *m_mainOp);
    if (onMainWindowCreated)
        onMainWindowCreated(*m_main);
    m_main->load();
    m_main->centreOnScreen();
    // The rest of the splash's time; none when a message has closed it already.
    const qint64 left = m_splash ? m_splashMilliseconds - m_splashShown.elapsed() : 0;
    m_timer->start(int(std::max<qint64>(0, left)));
}

void StartUp::closeSplash()
{
    if (!m_splash)
        return;
    m_splash->close();
    m_splash.reset();
}

void StartUp::showMainWindow()
{
    closeSplash();
    DebugTrace(QString::fromLatin1(kStartTrace));
    m_main->show();
    emit mainWindowShown();
}

}  // namespace vx
