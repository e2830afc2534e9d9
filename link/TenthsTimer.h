#pragma once
// Time-outs and waits of the device link, counted in tenths of a second.
//
// Each TenthsTimer has two independent channels (time-out and wait). A channel's
// counter goes down by one on every tick of its periodic timer; ticks arrive through
// the event loop, so a waiting caller must pump events (see EventPump.h) or the
// counter never moves. The tick interval is process-wide: 100 ms in the programs;
// tests may make it shorter so that the same counts of ticks cost less wall time.

#include <QObject>
#include <QTimer>

#include <cstdint>

namespace vx {

class Operator;

// One channel: a 16-bit counter driven by a periodic precise timer.
class TenthsChannel : public QObject {
    Q_OBJECT
public:
    explicit TenthsChannel(const char* startName, QObject* parent = nullptr);

    void start(int32_t tenthsOfSeconds);
    bool expired() const { return m_counter == 0; }
    int16_t value() const { return m_counter; }
    void stop();
    bool running() const { return m_timer.isActive(); }

private:
    void tick();

    const char* m_startName;  // "StartTimeout" or "StartWait", for the fatal messages
    QTimer m_timer;
    int16_t m_counter = 0;
};

class TenthsTimer {
public:
    TenthsTimer();
    ~TenthsTimer();
    TenthsTimer(const TenthsTimer&) = delete;
    TenthsTimer& operator=(const TenthsTimer&) = delete;

    // Blocks the thread for tenths x tick interval; no events are processed meanwhile.
    static void Pause(int32_t tenthsOfSeconds);
    // Counts the wait channel down while pumping events.
    void Wait(int32_t tenthsOfSeconds);
    // Counts the time-out channel down while pumping events.
    void DoNothing(int32_t tenthsOfSeconds);

    // Starts take 0..32767 tenths (the counters are 16-bit). A count outside that range,
    // or a start while the channel still counts, is a programming error that ends the
    // process with a message (TenthsTimerFatal).
    void StartTimeout(int32_t tenthsOfSeconds) { m_timeout.start(tenthsOfSeconds); }
    bool CheckTimeout() const { return m_timeout.expired(); }
    int16_t CurrentTimeoutValue() const { return m_timeout.value(); }
    void StopTimeout() { m_timeout.stop(); }

    void StartWait(int32_t tenthsOfSeconds) { m_wait.start(tenthsOfSeconds); }
    bool CheckWait() const { return m_wait.expired(); }
    int16_t CurrentWaitValue() const { return m_wait.value(); }
    void StopWait() { m_wait.stop(); }

    // Length of one tick in milliseconds (default 100). Tests shorten it; the logic
    // still counts the same ticks.
    static void setTickIntervalMs(int milliseconds);
    static int tickIntervalMs();

    // Where the fatal programming-error messages go before the process ends
    // (the program's message boxes; stderr always gets the text too). Null: stderr only.
    static void setFatalReporter(Operator* reporter);
    static Operator* fatalReporter();

private:
    TenthsChannel m_timeout;
    TenthsChannel m_wait;
};

// Makes an operator the fatal reporter while the scope lives and puts the previous one
// back when it ends, so the timer never reports through an operator that is gone.
class FatalReporterScope {
public:
    explicit FatalReporterScope(Operator& reporter) : m_previous(TenthsTimer::fatalReporter())
    {
        TenthsTimer::setFatalReporter(&reporter);
    }
    ~FatalReporterScope() { TenthsTimer::setFatalReporter(m_previous); }
    FatalReporterScope(const FatalReporterScope&) = delete;
    FatalReporterScope& operator=(const FatalReporterScope&) = delete;

private:
    Operator* m_previous;
};

// Reports a programming error of the timer ("Error", critical icon) and ends the process.
[[noreturn]] void TenthsTimerFatal(const QString& text);

}  // namespace vx
