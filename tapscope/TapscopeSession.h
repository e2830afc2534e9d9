#pragma once
// Everything of Tapscope that is not drawing: the session file, the port search and
// firmware check at start-up, the 500 ms timer Timer1 with its tick time-out, and the
// reading cycle wired to the port. Messages go through the Operator; the window
// listens to the signals and draws. No widgets here.

#include "ReadingCycle.h"
#include "TapscopeOperator.h"
#include "TapscopePort.h"

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>

namespace vx::tapscope {

class TapscopeSession : public QObject {
    Q_OBJECT
public:
    static constexpr int kTickMs = 500;          // Timer1
    static constexpr int kSearchTimeout = 2;     // ticks per port in the search and for "?FWU"
    static constexpr qint64 kLockReplyBytes = 3; // "!PL" arrived (or something in its place)
    // A zoom choice locks the window until a reading at the new factor is drawn; when
    // none comes (a silent or lost unit) it is released after this many ticks.
    static constexpr int kZoomLockTicks = 16;

    // tickMs: length of a tick; tests shorten it, the logic counts the same ticks.
    explicit TapscopeSession(Operator& op, int tickMs = kTickMs, QObject* parent = nullptr);
    ~TapscopeSession() override;

    // The load step: the session file in `folder` (the current directory), then the
    // link. False when the program is to end (search cancelled, firmware check failed,
    // fatal error); the window is then never shown.
    bool load(const QString& folder);

    void OpenSession(const QString& path);
    bool InitializeLink();
    bool DetermineCOMMPort();
    bool CheckFirmwareVersion(const QString& szFilename, int16_t& ErrorType);

    int iCommPort() const { return m_iCommPort; }
    bool firmwareOk() const { return m_firmwareOk; }
    // The port the link uses (found by the search).
    int portNumber() const { return m_port.portNumber(); }
    const ReadingCycle& cycle() const { return m_cycle; }
    QString windowCaption() const;

    // The window's controls.
    void setFrozen(bool frozen);            // "Display" / "Freeze": stops or restarts Timer1
    bool frozen() const { return m_frozen; }
    bool timerRunning() const { return m_timer1.isActive(); }
    void clearReading() { m_cycle.clear(); } // "Clear"
    void chooseZoom(int zoomFactor);        // for the displayed filter
    void setDisplayedFilter(int filter) { m_cycle.setDisplayedFilter(filter); }
    bool zoomLocked() const { return m_zoomLocked; }
    // DisplayData found no zoom pending: the window is usable again.
    void releaseZoomLock();
    void showComPortMessage();              // "&COM Port"
    void shutdown();                        // closing the window: stop, close the port

    // What tests look at.
    qint64 ticks() const { return m_ticks; }
    int requestsSent() const { return m_requestsSent; }
    QList<int> triedPorts() const { return m_triedPorts; }
    bool messageOpen() const { return m_messageOpen; }
    bool ended() const { return m_ended; }

signals:
    // State 4: redraw from the display readings (DisplayData).
    void displayRequested();
    // After every tick: the lamp, its caption or the status picture may have changed.
    void statusChanged();
    void zoomLockChanged(bool locked);
    // A fatal error: the program ends.
    void programEnded();

private:
    void onTick();
    bool SetBeginTimeout(int ticks);
    void SetEndTimeout();
    void fatal();
    bool pumpUntil(const std::function<bool()>& done);
    void showCycleMessages();
    QString searchRefusals() const;
    void setZoomLock(bool locked);

    Operator& m_operator;
    TapscopePort m_port;
    ReadingCycle m_cycle;
    QTimer m_timer1;
    int m_iCommPort = 0;
    bool m_loading = false;
    bool m_firmwareOk = false;
    bool m_frozen = false;
    bool m_messageOpen = false;
    bool m_ended = false;
    bool m_zoomLocked = false;
    int m_zoomLockTicks = 0;
    qint64 m_ticks = 0;
    int m_requestsSent = 0;
    QList<int> m_triedPorts;
    // Messages of the cycle wait here for the tick handler to return: shown from the
    // event loop, not from inside Timer1's handler, so that ticks go on arriving (and
    // only count) while one is open.
    QList<std::pair<ReadingCycle::Message, QString>> m_pendingMessages;
    bool m_endAfterMessages = false;
    QStringList m_refusals;
};

}  // namespace vx::tapscope
