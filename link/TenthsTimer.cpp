/*
 * Counts time in ticks delivered by the event loop. start() loads a channel's counter, tick()
 * lowers it, and expired() compares it with zero. Wait() and DoNothing() wrap that cycle around
 * pumpEvents(), each on its own channel, while Pause() sleeps without using a channel. The tick
 * interval and the fatal reporter are shared by the whole process.
 */
#include "TenthsTimer.h"

#include "EventPump.h"
#include "config/Operator.h"

#include <QThread>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace vx {
namespace {

constexpr int kDefaultTickMs = 100;
constexpr int32_t kMaxTenths = INT16_MAX;
std::atomic<int> g_tickMs{kDefaultTickMs};
Operator* g_fatalReporter = nullptr;

}  // namespace

void TenthsTimerFatal(const QString& text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
    if (g_fatalReporter)
        g_fatalReporter->message(text, QStringLiteral("Error"), Icon::Critical, Buttons::Ok);
    // A programming error: nothing is saved, nothing is cleaned up.
    std::_Exit(EXIT_FAILURE);
}

TenthsChannel::TenthsChannel(const char* startName, QObject* parent)
    : QObject(parent), m_startName(startName)
{
    // Coarse timers drift by a few per cent; the link's time-outs must not.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &TenthsChannel::tick);
}

void TenthsChannel::start(int32_t tenthsOfSeconds)
{
    const QString where = QStringLiteral("frmTenthsTimer.") + QLatin1String(m_startName);
    if (tenthsOfSeconds < 0)
        TenthsTimerFatal(where + QStringLiteral(": tenthsofSecond must be positive!"));
    // The counter is 16-bit: a larger count would wrap to a negative one that never expires.
    if (tenthsOfSeconds > kMaxTenths)
        TenthsTimerFatal(where + QStringLiteral(": tenthsofSecond must not exceed 32767!"));
    // Only a counter above zero counts as re-entry, so an expired channel may be started again
    // without stop().
    if (m_counter > 0)
        TenthsTimerFatal(where + QStringLiteral(": StartTimeout re-entered, Fatal Error!"));
    m_counter = static_cast<int16_t>(tenthsOfSeconds);
    // The interval is read once here; a later setTickIntervalMs() leaves a running channel
    // unchanged.
    m_timer.start(TenthsTimer::tickIntervalMs());
}

void TenthsChannel::stop()
{
    m_timer.stop();
    // Zero also makes expired() true, so a stopped channel looks like one that ran out.
    m_counter = 0;
}

void TenthsChannel::tick()
{
    // The QTimer keeps firing after expiry. Without this test the counter would go to -1 and
    // expired() would turn false again.
    if (m_counter > 0)
        --m_counter;
}

TenthsTimer::TenthsTimer() : m_timeout("StartTimeout"), m_wait("StartWait") {}

TenthsTimer::~TenthsTimer()
{
    m_timeout.stop();
    m_wait.stop();
}

void TenthsTimer::Pause(int32_t tenthsOfSeconds)
{
    if (tenthsOfSeconds > 0)
        QThread::msleep(static_cast<unsigned long>(tenthsOfSeconds) * tickIntervalMs());
}

void TenthsTimer::Wait(int32_t tenthsOfSeconds)
{
    // Wait(20) at 100 ms a tick lasts about 2 seconds; Wait(0) returns without pumping. An event
    // handler that calls Wait() on the same object meanwhile ends the process.
    StartWait(tenthsOfSeconds);
    while (!CheckWait())
        pumpEvents();
    StopWait();
}

void TenthsTimer::DoNothing(int32_t tenthsOfSeconds)
{
    // Uses the time-out channel, so it must not be called while a StartTimeout() count is running.
    StartTimeout(tenthsOfSeconds);
    while (!CheckTimeout())
        pumpEvents();
    StopTimeout();
}

void TenthsTimer::setTickIntervalMs(int milliseconds)
{
    g_tickMs = milliseconds > 0 ? milliseconds : kDefaultTickMs;
}

int TenthsTimer::tickIntervalMs()
{
    return g_tickMs;
}

void TenthsTimer::setFatalReporter(Operator* reporter)
{
    g_fatalReporter = reporter;
}

Operator* TenthsTimer::fatalReporter()
{
    return g_fatalReporter;
}

}  // namespace vx
