/*
 * Shows the progress of a device operation in a window that its owner shows, hides and destroys.
 * Setters pass captions and progress to the controls, and Cancel only raises a flag on the link. A
 * port search reports through searchProgress() and searchEnded(); if the window is still hidden
 * after a delay, it appears for the search alone and goes away with it. m_searching,
 * m_shownForSearch and m_placed tell these cases apart.
 */
#include "TransferWindow.h"

#include "link/CommLink.h"
#include "link/TenthsTimer.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace vx {

// The size is settled first because the position depends on it. Over a visible frame at (100, 100)
// of 800 by 600, a 400 by 200 window goes to (300, 300). Without a visible frame it is centred on
// the screen's free area, and with no screen either it stays where it is.
void centreOver(QWidget* window, const QWidget* over)
{
    window->adjustSize();
    QRect area;
    if (over && over->isVisible())
        area = over->frameGeometry();
    else if (QScreen* screen = window->screen())
        area = screen->availableGeometry();
    if (area.isValid()) {
        QRect frame = window->frameGeometry();
        frame.moveCenter(area.center());
        window->move(frame.topLeft());
    }
}

// The window given as "over" serves for placing and stacking and is not made the Qt parent, so
// disabling it does not disable Cancel here.
TransferWindow::TransferWindow(QWidget* over) : QWidget(nullptr, kNoCloseBox), m_over(over)
{
    setObjectName(QStringLiteral("frmComm"));
    setWindowTitle(QStringLiteral("Transferring Filters"));
    setAttribute(Qt::WA_QuitOnClose, false);

    m_commInfo = new QGroupBox(QStringLiteral("Automatically upgrading firmware to latest version"), this);
    m_commInfo->setObjectName(QStringLiteral("CommInfo"));
    m_progress = new QProgressBar(m_commInfo);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    // Not 0 to 0, which Qt draws as a busy bar that keeps moving.
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    m_progress->setTextVisible(true);
    m_progress->setMinimumWidth(340);
    auto* packetCaption = new QLabel(QStringLiteral("Data Packet:"), m_commInfo);
    packetCaption->setObjectName(QStringLiteral("PacketCaption"));
    m_packet = new QLabel(m_commInfo);
    m_packet->setObjectName(QStringLiteral("PacketLabel"));
    m_packet->setMinimumWidth(60);
    m_port = new QLabel(m_commInfo);
    m_port->setObjectName(QStringLiteral("PortLabel"));
    m_port->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Shown while the port search runs: the port asked and the attempt.
    m_search = new QLabel(m_commInfo);
    m_search->setObjectName(QStringLiteral("SearchLabel"));
    m_search->setWordWrap(true);
    m_search->hide();
    m_searchShowTimer = new QTimer(this);
    m_searchShowTimer->setSingleShot(true);
    connect(m_searchShowTimer, &QTimer::timeout, this, &TransferWindow::showForSearch);

    auto* info = new QGridLayout(m_commInfo);
    info->addWidget(m_progress, 0, 0, 1, 3);
    info->addWidget(packetCaption, 1, 0);
    info->addWidget(m_packet, 1, 1);
    info->addWidget(m_port, 1, 2);
    info->addWidget(m_search, 2, 0, 1, 3);
    info->setColumnStretch(1, 1);

    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("Cancel"));
    m_cancel->setToolTip(QStringLiteral("Stop coefficient transfer"));
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &TransferWindow::cancelPressed);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_commInfo);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);  // a fixed single border
}

TransferWindow::~TransferWindow() = default;

// Uses frame geometry so the title bar and border count: a frame with its top at 100 and a height
// of 300 puts this window at 400. m_placed keeps showOverMainWindow() from centring it afterwards.
void TransferWindow::placeBelow(const QWidget* other)
{
    adjustSize();
    move(other->frameGeometry().left(), other->frameGeometry().top() + other->frameGeometry().height());
    m_placed = true;
}

void TransferWindow::setCaption(const QString& text)
{
    setWindowTitle(text);
}

void TransferWindow::setCommInfoCaption(const QString& text)
{
    m_commInfo->setTitle(text);
}

void TransferWindow::setProgressMaximum(int maximum)
{
    // A maximum of 0 or less becomes 1, for the same reason as in the constructor.
    m_progress->setRange(0, qMax(1, maximum));
}

void TransferWindow::setProgressValue(int value)
{
    // QProgressBar ignores a value outside its range, so it is limited first: 120 with a maximum
    // of 100 shows a full bar instead of leaving the old value.
    m_progress->setValue(qBound(m_progress->minimum(), value, m_progress->maximum()));
}

void TransferWindow::setPacketLabel(const QString& text)
{
    m_packet->setText(text);
}

void TransferWindow::setPortLabel(const QString& text)
{
    m_port->setText(text);
}

void TransferWindow::setCancelEnabled(bool enabled)
{
    m_cancel->setEnabled(enabled);
}

void TransferWindow::setShown(bool shown)
{
    if (!shown) {
        hide();
        return;
    }
    m_shownForSearch = false;  // the operation shows it: it stays after the search
    showOverMainWindow();
}

void TransferWindow::showOverMainWindow()
{
    // Centred on the first showing only, so a window the operator has moved keeps its position
    // when shown again.
    if (!m_placed) {
        centreOver(this, m_over);
        m_placed = true;
    }
    if (m_over && m_over->window()->windowHandle()) {
        winId();  // creates the native window so that it can have a transient parent
        windowHandle()->setTransientParent(m_over->window()->windowHandle());
    }
    show();
    raise();
}

void TransferWindow::searchProgress(const PortSearchStep& step)
{
    if (!m_searching) {
        m_searching = true;
        // Done on the first step of a search only; later steps just refresh the text and bar, so
        // the delay is not started anew each time.
        m_search->show();
        // An operation that shows no window of its own: this one stands in for the
        // search, but only once it takes a while, so a unit that answers at once
        // flashes no window.
        if (isHidden())
            m_searchShowTimer->start(kSearchWindowDelayTicks * TenthsTimer::tickIntervalMs());
    }
    m_search->setText(PortSearchText(step));
    // The range goes first because the value is checked against it. Step 3 of 8 gives 0 to 8 with
    // the value 3; a total of 0 gives an empty bar of 0 to 1.
    m_progress->setRange(0, qMax(1, step.total()));
    m_progress->setValue(qBound(0, step.done(), step.total()));
}

void TransferWindow::showForSearch()
{
    // Checked again when the timer fires: the operation may have shown the window itself during
    // the delay.
    if (m_searching && isHidden()) {
        {
            // The search only, with Cancel usable even over a modal dialog; no packets.
            m_shownForSearch = true;
            setPacketRowVisible(false);
            const QString finding = QStringLiteral("Finding Vorantix IV");
            setWindowTitle(finding);
            m_commInfo->setTitle(finding);
            m_cancel->setToolTip(QStringLiteral("Stop looking for the Vorantix IV"));
            m_cancel->setEnabled(true);
            // Set while the window is hidden, since Qt applies a change of modality only when a
            // window is next shown.
            setWindowModality(Qt::ApplicationModal);
            adjustSize();
            showOverMainWindow();
        }
    }
}

// The timer is stopped before anything else, so a search that ends within the delay shows no
// window. Calling this with no search running is harmless to the progress shown.
void TransferWindow::searchEnded(bool)
{
    m_searchShowTimer->stop();
    if (!m_searching)
        return;
    m_searching = false;
    m_search->hide();
    m_search->clear();
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    // Only a window that appeared for the search is hidden here; one shown through setShown()
    // stays. It is hidden before its modality changes, for the reason given in showForSearch().
    if (m_shownForSearch) {
        m_shownForSearch = false;
        hide();
        setPacketRowVisible(true);
        setWindowModality(Qt::NonModal);
        setWindowTitle(QStringLiteral("Transferring Filters"));
        m_cancel->setToolTip(QStringLiteral("Stop coefficient transfer"));
        // The place chosen for the search is forgotten, so the next showing is centred afresh for
        // the window's new size.
        m_placed = false;
    }
    adjustSize();
}

void TransferWindow::setPacketRowVisible(bool visible)
{
    // The caption is a local of the constructor and is found by its object name, so renaming it
    // there would leave it visible during a search.
    if (auto* caption = m_commInfo->findChild<QLabel*>(QStringLiteral("PacketCaption")))
        caption->setVisible(visible);
    m_packet->setVisible(visible);
    m_port->setVisible(visible);
}

void TransferWindow::Update_frmMain_ComMenu(int port)
{
    if (m_comMenu)
        m_comMenu(port);
}

// Closes nothing itself. The window stays until the operation that owns it ends, and without a
// link the press does nothing.
void TransferWindow::cancelPressed()
{
    if (m_link)
        m_link->bDownldCancel = true;
}

void TransferWindow::closeEvent(QCloseEvent* event)
{
    // The operation that owns this window ends it; Cancel is the way to stop early.
    event->ignore();
}

}  // namespace vx
