#pragma once
// The reading cycle: every tick of the 500 ms timer does one bounded step of reading
// the unit's coefficients. A state machine over bytes and ticks: received bytes go in
// through receive(), each tick() says what to send, whether to redraw and which
// messages to show. It never touches the port; TapscopeSession wires it to one.
//
// States: 0 check the link, 1 send the request, 2 read a header, 3 read a stage's data,
// 4 display, 5 wait. A reading of one stage takes four ticks, of two stages six.

#include "Readings.h"
#include "TickTimeout.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <vector>

namespace vx::tapscope {

class ReadingCycle {
public:
    enum class Lamp { Off, Yellow, Red, Green };
    enum class Message {
        CommunicationsError,        // seventh header failure in a row, or the port lost
        RetrieveDataError,          // every sixth data failure of the run
        InitiateTransmissionError,  // the request could not be sent (reported by the host)
        TimeoutReentered,           // a time-out began while one ran: fatal
    };
    enum class TimerAction { None, Stop, Restart };

    struct Step {
        QByteArray send;            // bytes for the unit
        bool request = false;       // `send` is a coefficient request
        bool display = false;       // state 4 ran: redraw from the display readings
        bool reopenPort = false;    // the port is closed in state 0: try to open it again
        TimerAction timer = TimerAction::None;  // what the step did to Timer1
        std::vector<Message> messages;
        QString details;            // for the messages: what the unit sent, when it was refused
        bool fatal = false;         // end the program after the messages
    };

    // Ticks of waiting in state 5.
    static constexpr int kHeaderRetryWait = 2;
    static constexpr int kStage1ChecksumWait = 36;
    static constexpr int kStage2ChecksumWait = 18;
    static constexpr int kRequestTimeout = 3;
    static constexpr int kTapsPerDataTick = 150;   // data time-out: one tick per 150 taps
    static constexpr int kTapsPerRetryTick = 50;   // wait after a bad data checksum
    static constexpr int kQuietHeaderFailures = 6; // the seventh in a row is reported
    static constexpr int kQuietDataFailures = 5;   // every sixth is reported
    static constexpr qsizetype kReceiveBufferSize = 32766;
    static constexpr int kNoCommPicture = 6;
    static constexpr int kCommPictures = 5;
    static constexpr int kTickMs = 500;            // Timer1
    // A refused reply's remaining bytes are let through before the next request: until
    // the announced ones are in and the line is quiet for a tick, or quiet this long, or
    // at most their line time at 57600 baud plus the slack.
    static constexpr int kDrainQuietMs = 500;
    static constexpr int kLineBytesPerSecond = 5760;  // 57600 baud, 10 bits a byte
    static constexpr int kDrainSlackMs = 2000;

    ReadingCycle();

    // InitializeLink: initial readings, counts 0, displayed filter 1, state 0, stopped.
    void reset();
    // Start-up finished (bInitialized): ticks now run the cycle.
    void start() { m_initialized = true; }
    bool initialized() const { return m_initialized; }

    // Length of a tick in milliseconds (tests shorten it): how long a drain may take.
    void setTickMs(int tickMs) { m_tickMs = tickMs > 0 ? tickMs : kTickMs; }

    // Bytes from the unit, in order. Beyond the receive buffer's size they are lost, as
    // on the port. While a refused reply drains they are counted and dropped.
    void receive(QByteArrayView bytes);
    qsizetype bytesWaiting() const { return m_input.size(); }

    // One tick of Timer1: count the time-out, animate the status picture, and unless a
    // message raised by the cycle is still open, run the current state's step.
    Step tick(bool portOpen, bool messageOpen = false);

    // The operator's choices.
    // Zoom for the displayed filter: carried by the next request; pending until then.
    void chooseZoom(int zoomFactor);
    void setDisplayedFilter(int filter);  // 1 or 2
    int displayedFilter() const { return m_displayedFilter; }
    // "Clear": abandon the reading in progress; the next tick sends a new request.
    void clear() { m_readState = 1; }
    bool zoomPending() const { return m_zoomPending; }

    TickTimeout& timeout() { return m_timeout; }
    const TickTimeout& timeout() const { return m_timeout; }

    // What the window shows and tests look at.
    int readState() const { return m_readState; }
    int filterBeingRead() const { return m_filterBeingRead; }
    int waitCount() const { return m_waitCount; }
    int headerFailures() const { return m_headerFailures; }
    int dataFailures() const { return m_dataFailures; }
    bool activity() const { return m_activity; }
    int commPicture() const { return m_commPicture; }  // 1..5 animated, 6 "NoCOM"
    Lamp lamp() const { return m_lamp; }
    QString lampCaption() const { return m_lampCaption; }
    const ReadingPair& receiveReadings() const { return m_receive; }
    const ReadingPair& displayReadings() const { return m_display; }
    // Zoom factor the request now in flight carried (the last one sent).
    int requestZoom() const { return m_requestZoom; }
    // Complete good readings so far.
    int readingsDisplayed() const { return m_readingsCopied; }
    // A refused reply is still arriving: no request goes out meanwhile.
    bool draining() const { return m_draining; }
    // What the last refused reply announced, in words; empty before any.
    QString lastRefusal() const { return m_refusal; }

private:
    void updateCommIcon();
    int checkLink(bool portOpen, Step& step);
    int initiateTransmission(Step& step);
    int readHeader(Step& step);
    int retrieveData(Step& step);
    int headerFailure(Step& step);
    int dataFailure(Step& step, const QString& why = {});
    int refuseReply(Step& step, const QString& why, qint64 announcedBytes);
    bool continueDrain();
    void copyToDisplay();
    bool beginTimeout(int ticks, Step& step);
    void endTimeout(Step& step);
    QByteArray take(qsizetype count);
    FilterReading& beingRead() { return m_receive[m_filterBeingRead - 1]; }

    bool m_initialized = false;
    TickTimeout m_timeout;
    QByteArray m_input;
    ReadingPair m_receive;
    ReadingPair m_display;
    int m_readState = 0;
    int m_filterBeingRead = 1;
    int m_displayedFilter = 1;
    int m_waitCount = 0;
    int m_headerFailures = 0;
    int m_dataFailures = 0;
    bool m_activity = false;
    int m_commPicture = kNoCommPicture;
    bool m_zoomPending = false;
    int m_requestZoom = 1;
    bool m_outageReported = false;
    int m_readingsCopied = 0;
    int m_tickMs = kTickMs;
    bool m_draining = false;
    qint64 m_drainLeft = 0;     // announced bytes of the refused reply not yet seen
    qint64 m_drainArrived = 0;  // bytes received since the last tick
    int m_drainQuietTicks = 0;
    int m_drainTicksLeft = 0;
    QString m_refusal;
    Lamp m_lamp = Lamp::Off;
    QString m_lampCaption;
};

}  // namespace vx::tapscope
