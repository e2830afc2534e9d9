#pragma once
// The manual firmware update window: page 1 tells the operator to switch the unit
// off and set it to BYPASS; Next shows page 2, waits up to 40 s for the unit (started
// with CLEAR held) to send its update prompt at 9600 baud and then sends the firmware.
// After a failure Next reads "Try Again".
//
// A top-level window without a parent widget (the main window is disabled while it
// is open, and a child would be disabled with it). It has no close box and ignores
// close requests; Cancel during the countdown asks the wait to end and the window
// closes once the update call has returned, never while it runs.

#include "DeviceWindowContext.h"
#include "link/DeviceCommands.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace vx {

class TransferWindow;

class ManualUpdateWindow : public QDialog, public ManualUpdateView {
    Q_OBJECT
public:
    explicit ManualUpdateWindow(const DeviceWindowContext& context);
    ~ManualUpdateWindow() override;

    enum class NextTag { First, Second };
    NextTag nextTag() const { return m_tag; }
    bool updateRunning() const { return m_running; }
    // The firmware file; empty: the manual update's search (current folder first).
    void setFirmwarePath(const QString& path) { m_firmwarePath = path; }

    // Controls, for tests and screenshots.
    QStackedWidget* pages() const { return m_pages; }
    QLabel* firmwareInfoLabel() const { return m_info; }
    QLabel* countdownLabel() const { return m_countdown; }
    QLabel* portLabel() const { return m_port; }
    QPushButton* nextButton() const { return m_next; }
    QPushButton* cancelButton() const { return m_cancel; }
    TransferWindow* transferWindow() const { return m_transfer; }

    // ManualUpdateView
    void setCountdown(const QString& text) override;
    void setCountdownVisible(bool visible) override;
    void setFirmwareInfo(const QString& text) override;
    void setCancelEnabled(bool enabled) override;
    void showTransferWindow() override;
    bool cancelRequested() override { return m_cancelRequested; }

Q_SIGNALS:
    // The window has finished (closed); it deletes itself afterwards.
    void updateFinished(bool updated);

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;  // Escape: as the Cancel button

private:
    void nextPressed();
    void cancelPressed();
    void runUpdate();
    void finish(bool updated);

    const DeviceWindowContext& m_context;
    QString m_firmwarePath;
    NextTag m_tag = NextTag::First;
    bool m_running = false;
    bool m_cancelRequested = false;
    bool m_finishing = false;
    TransferWindow* m_transfer = nullptr;  // the transfer window of the running attempt

    QStackedWidget* m_pages = nullptr;
    QLabel* m_info = nullptr;
    QLabel* m_countdown = nullptr;
    QLabel* m_port = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_cancel = nullptr;
};

// The Utilities command: the warning question, then (on Yes) the main window is
// disabled and the window shown. Returns the window, or null when declined.
ManualUpdateWindow* StartManualFirmwareUpdate(const DeviceWindowContext& context);

}  // namespace vx
