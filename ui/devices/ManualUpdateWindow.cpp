/*
 * Runs the manual firmware update from the warning question to the closing of its window.
 * StartManualFirmwareUpdate() disables the main window and shows a ManualUpdateWindow, which
 * deletes itself when finished. runUpdate() hands the window to ManualUpdateFirmware() as its view
 * and waits for that call to return; button presses that arrive meanwhile are steered by m_running
 * and m_cancelRequested. Success and cancellation both leave through finish(), which enables the
 * main window again and reports the result, while a failed attempt keeps the window open for
 * another try.
 */
#include "ManualUpdateWindow.h"

#include "TransferSession.h"
#include "TransferWindow.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWindow>

namespace vx {

namespace {

inline constexpr char kWarning[] =
    "Use this utility only if specifically directed to do so by this software or by someone at Brenmoor.  "
    "Incorrect use of this utility may cause further problems.";
inline constexpr char kQuestionTitle[] = "Firmware Update.";
inline constexpr char kQuestion[] =
    "Use this utility only if specifically directed to do so by this software or by someone at Brenmoor.  "
    "Incorrect use of this utility  may cause further problems.  Are you sure you want to continue?";

// A numbered step: its number in a narrow column, the text wrapped beside it.
void addStep(QGridLayout* grid, int row, int number, const QString& style)
{
    // The step number picks the caption, the text and the object name: addStep(steps, 1, 2, style)
    // fills grid row 1 with "2." and a label named Step2Label. Aligning both to the top keeps the
    // number beside the first line when the text wraps.
    auto* n = new QLabel(QStringLiteral("%1.").arg(number));
    auto* t = new QLabel(ManualUpdateStep(number));
    t->setObjectName(QStringLiteral("Step%1Label").arg(number));
    for (QLabel* l : {n, t}) {
        l->setStyleSheet(style);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    t->setWordWrap(true);
    grid->addWidget(n, row, 0);
    grid->addWidget(t, row, 1);
}

}  // namespace

// The context is kept by reference and used until finish(), so it must outlive the window and not
// just the call that creates it.
ManualUpdateWindow::ManualUpdateWindow(const DeviceWindowContext& context) : QDialog(nullptr, kNoCloseBox), m_context(context)
{
    setObjectName(QStringLiteral("frmUpdateFirmware"));
    setWindowTitle(QStringLiteral("Manual Firmware Update"));
    setModal(false);
    // Without a parent this counts as a primary window for Qt's quit on the last window closed;
    // clearing the attribute keeps it out of that decision.
    setAttribute(Qt::WA_QuitOnClose, false);

    const QString warningStyle = QStringLiteral("color: #ff9900; background: black; font-weight: bold;");
    const QString stepStyle = QStringLiteral("color: black;");

    // Page 1: the warning and steps 1 to 3.
    auto* page1 = new QWidget;
    auto* warning = new QLabel(QString::fromLatin1(kWarning));
    warning->setObjectName(QStringLiteral("WarningLabel"));
    warning->setWordWrap(true);
    warning->setStyleSheet(warningStyle);
    warning->setMargin(8);
    // The grid has no widget yet. Its labels become children of page1 when p1, the layout
    // installed on page1, takes the grid in.
    auto* steps = new QGridLayout;
    addStep(steps, 0, 1, stepStyle);
    addStep(steps, 1, 2, stepStyle);
    addStep(steps, 2, 3, stepStyle);
    steps->setColumnStretch(1, 1);
    auto* p1 = new QVBoxLayout(page1);
    p1->setContentsMargins(0, 0, 0, 0);
    p1->addWidget(warning);
    p1->addLayout(steps);
    p1->addStretch();

    // Page 2: step 4 and the status box.
    auto* page2 = new QWidget;
    auto* step4 = new QGridLayout;
    addStep(step4, 0, 4, stepStyle);
    step4->setColumnStretch(1, 1);
    auto* box = new QFrame;
    box->setFrameShape(QFrame::Box);
    m_info = new QLabel;
    m_info->setObjectName(QStringLiteral("FirmwareInfoLabel"));
    m_info->setWordWrap(true);
    // Room for three lines from the start, so the box does not change height between a short text
    // and a longer one.
    m_info->setMinimumHeight(m_info->fontMetrics().lineSpacing() * 3);
    m_countdown = new QLabel;
    m_countdown->setObjectName(QStringLiteral("CountdownLabel"));
    m_countdown->setAlignment(Qt::AlignCenter);
    QFont big = m_countdown->font();
    big.setPointSizeF(big.pointSizeF() * 2);
    big.setBold(true);
    m_countdown->setFont(big);
    // Measured after the doubled bold font is set, otherwise the width would be that of the small
    // font. The column then holds still as a count goes from three digits to one.
    m_countdown->setMinimumWidth(m_countdown->fontMetrics().horizontalAdvance(QStringLiteral("000")));
    // Which port the unit is awaited on, so a wrong COM port setting shows at once.
    m_port = new QLabel;
    m_port->setObjectName(QStringLiteral("PortLabel"));
    m_port->setWordWrap(true);
    auto* boxLayout = new QGridLayout(box);
    boxLayout->addWidget(m_info, 0, 0);
    boxLayout->addWidget(m_countdown, 0, 1, 2, 1);
    boxLayout->addWidget(m_port, 1, 0);
    boxLayout->setColumnStretch(0, 1);
    auto* p2 = new QVBoxLayout(page2);
    p2->setContentsMargins(0, 0, 0, 0);
    p2->addLayout(step4);
    p2->addWidget(box);
    p2->addStretch();

    m_pages = new QStackedWidget;
    m_pages->addWidget(page1);
    m_pages->addWidget(page2);
    m_pages->setCurrentIndex(0);
    m_pages->setFixedWidth(460);

    m_cancel = new QPushButton(QStringLiteral("&Cancel"));
    m_cancel->setObjectName(QStringLiteral("CancelButton"));
    m_cancel->setAutoDefault(false);
    m_next = new QPushButton(QStringLiteral("&Next"));
    m_next->setObjectName(QStringLiteral("NextButton"));
    m_next->setDefault(true);
    connect(m_cancel, &QPushButton::clicked, this, &ManualUpdateWindow::cancelPressed);
    connect(m_next, &QPushButton::clicked, this, &ManualUpdateWindow::nextPressed);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_next);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addLayout(buttons);
    // The window follows the size hint of its layout, so the operator cannot resize it, and it
    // adapts when buttons are hidden or shown.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    centreOver(this, nullptr);
}

ManualUpdateWindow::~ManualUpdateWindow() = default;

// After a failure it takes two presses to start again: the first, on "Try Again", only returns to
// page 1 and turns the tag back to First; the second, on "Next", reaches runUpdate().
void ManualUpdateWindow::nextPressed()
{
    if (m_running)
        return;
    if (m_tag == NextTag::Second) {
        m_pages->setCurrentIndex(0);
        m_next->setText(QStringLiteral("&Next"));
        m_tag = NextTag::First;
        return;
    }
    runUpdate();
}

void ManualUpdateWindow::runUpdate()
{
    setCountdownVisible(true);
    m_countdown->clear();
    setFirmwareInfo(ManualUpdateWaitingText());
    m_port->setText(ManualUpdatePortText(m_context.model.settings.iCommPort));
    m_pages->setCurrentIndex(1);
    m_next->hide();
    m_cancel->setEnabled(true);
    // Cleared before the call, because a request left standing would end the wait at once and make
    // setFirmwareInfo() drop its texts.
    m_cancelRequested = false;
    m_running = true;

    int16_t errorType = 0;
    bool updated = false;
    {
        // A fresh transfer window for this attempt; its going closes the port.
        TransferSession session(m_context);
        m_transfer = &session.window();
        const QString path = m_firmwarePath.isEmpty() ? ManualFirmwarePath() : m_firmwarePath;
        updated = ManualUpdateFirmware(session.link(), path, errorType, this);
        // Cleared while the session still exists, so showTransferWindow() and transferWindow()
        // cannot reach a window that the end of this block destroys.
        m_transfer = nullptr;
    }
    m_running = false;

    // Tested before the result, so an operator who has cancelled gets neither the success message
    // nor a failure text, and updateFinished carries false.
    if (m_cancelRequested) {
        finish(false);
        return;
    }
    if (updated) {
        // With Cancel hidden, reject() ignores Escape, so the window cannot finish a first time
        // while the success message is still open.
        m_cancel->hide();
        const OperatorMessage success = ManualUpdateSuccessMessage();
        m_context.op.message(success.text, success.title, Icon::Information);
        finish(true);
        return;
    }
    setFirmwareInfo(ManualUpdateFailureText(errorType));
    // Only this error takes the countdown away; after other failures its last text stays beside
    // the message.
    if (errorType == kLinkNoResponse)
        setCountdownVisible(false);
    m_next->setText(QStringLiteral("Try Again"));
    m_tag = NextTag::Second;
    m_next->show();
    m_cancel->setEnabled(true);
}

void ManualUpdateWindow::cancelPressed()
{
    if (m_running) {
        // The wait loop sees the request at its next pass; the window closes after it.
        m_cancelRequested = true;
        m_cancel->setEnabled(false);
        return;
    }
    finish(false);
}

// Does not call QDialog::reject(), which would hide the window without finish() and leave the main
// window disabled. Escape counts only while the Cancel button could be pressed: once a cancel is
// pending the button is disabled and further presses do nothing.
void ManualUpdateWindow::reject()
{
    if (m_cancel->isVisible() && m_cancel->isEnabled())
        cancelPressed();
}

// Runs once; m_finishing turns later calls away, so the signal is not sent twice. hide() raises no
// close event, so the refusal in closeEvent() does not stand in its way.
void ManualUpdateWindow::finish(bool updated)
{
    if (m_finishing)
        return;
    m_finishing = true;
    hide();
    if (m_context.hooks)
        m_context.hooks->setMainWindowEnabled(true);
    if (m_context.busy)
        m_context.busy(false);
    emit updateFinished(updated);
    // Deferred because this runs inside the click handler of one of the window's own buttons; the
    // object goes once control is back in the event loop.
    deleteLater();
}

void ManualUpdateWindow::closeEvent(QCloseEvent* event)
{
    // No close box: Cancel (or the end of the update) closes the window.
    event->ignore();
}

void ManualUpdateWindow::setCountdown(const QString& text)
{
    m_countdown->setText(text);
}

void ManualUpdateWindow::setCountdownVisible(bool visible)
{
    m_countdown->setVisible(visible);
}

void ManualUpdateWindow::setFirmwareInfo(const QString& text)
{
    if (m_cancelRequested)
        return;  // the window is about to close; no "ready" text for an abandoned wait
    QString shown = text;
    // A lone carriage return from the message text becomes a line feed, which the label shows as a
    // line break: "A\rB" appears on two lines.
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    m_info->setText(shown);
}

void ManualUpdateWindow::setCancelEnabled(bool enabled)
{
    m_cancel->setEnabled(enabled);
}

void ManualUpdateWindow::showTransferWindow()
{
    if (m_cancelRequested || !m_transfer)
        return;
    // Placed before it is shown: placeBelow() marks the window as placed, and without that mark
    // showing it would centre it over the main window.
    m_transfer->placeBelow(this);
    m_transfer->setShown(true);
}

ManualUpdateWindow* StartManualFirmwareUpdate(const DeviceWindowContext& context)
{
    // Asked before anything is changed, so declining needs no undoing. The two calls after it,
    // disabling the main window and reporting busy, are reversed in finish().
    if (context.op.message(QString::fromLatin1(kQuestion), QString::fromLatin1(kQuestionTitle), Icon::Exclamation,
                           Buttons::YesNo)
        != Answer::Yes)
        return nullptr;
    if (context.hooks)
        context.hooks->setMainWindowEnabled(false);
    if (context.busy)
        context.busy(true);
    auto* window = new ManualUpdateWindow(context);
    // Kept above the (disabled) main window, as the transfer window is: a window lost
    // behind it would leave no visible way back.
    if (context.mainWindow && context.mainWindow->window()->windowHandle()) {
        // Asking for the id creates the native window; before that windowHandle() would be null on
        // the next line.
        window->winId();
        window->windowHandle()->setTransientParent(context.mainWindow->window()->windowHandle());
    }
    window->show();
    return window;
}

}  // namespace vx
