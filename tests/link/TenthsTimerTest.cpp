// The tenths timer: counting in ticks of the event loop, its fatal programming
// errors, and waiting that neither spins a core nor misses ticks.

#include "LinkTestSupport.h"
#include "link/EventPump.h"
#include "link/TenthsTimer.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <sys/resource.h>

namespace vx {
namespace {

using test::TickScope;

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + 1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

TEST(TenthsTimer, StartWithZeroHasExpiredAtOnce)
{
    TenthsTimer t;
    t.StartTimeout(0);
    EXPECT_TRUE(t.CheckTimeout());
    t.StartWait(0);
    EXPECT_TRUE(t.CheckWait());
}

TEST(TenthsTimer, CountsDownOneTickAtATimeWhileEventsArePumped)
{
    TickScope tick(10);
    TenthsTimer t;
    QElapsedTimer clock;
    clock.start();
    t.StartTimeout(5);
    EXPECT_EQ(t.CurrentTimeoutValue(), 5);
    int lowest = 5;
    while (!t.CheckTimeout()) {
        pumpEvents();
        EXPECT_GE(t.CurrentTimeoutValue(), lowest - 1);  // never skips a count
        lowest = t.CurrentTimeoutValue();
    }
    EXPECT_GE(clock.elapsed(), 5 * 10 - 2);
    t.StopTimeout();
    EXPECT_EQ(t.CurrentTimeoutValue(), 0);
}

TEST(TenthsTimer, RestartAfterExpiryWithoutStopIsAccepted)
{
    TickScope tick(5);
    TenthsTimer t;
    t.DoNothing(3);
    t.StartTimeout(3);
    while (!t.CheckTimeout())
        pumpEvents();
    t.StartTimeout(3);  // expired, not stopped: no re-entry
    EXPECT_EQ(t.CurrentTimeoutValue(), 3);
    t.StopTimeout();
}

TEST(TenthsTimer, TwoTimersCountIndependently)
{
    TickScope tick(5);
    TenthsTimer a, b;
    a.StartTimeout(4);
    b.StartTimeout(12);
    while (!a.CheckTimeout())
        pumpEvents();
    EXPECT_GT(b.CurrentTimeoutValue(), 0);
    EXPECT_LE(b.CurrentTimeoutValue(), 8 + 1);
    a.StopTimeout();
    b.StopTimeout();
}

TEST(TenthsTimer, PauseBlocksWithoutProcessingTicks)
{
    TickScope tick(10);
    TenthsTimer t;
    t.StartTimeout(3);
    QElapsedTimer clock;
    clock.start();
    TenthsTimer::Pause(10);
    EXPECT_GE(clock.elapsed(), 100 - 2);
    EXPECT_EQ(t.CurrentTimeoutValue(), 3);  // ten ticks of wall time, none counted
    t.StopTimeout();
}

TEST(TenthsTimer, IdleWaitLeavesTheProcessorAlone)
{
    TickScope tick(10);
    TenthsTimer t;
    const double cpuBefore = cpuSeconds();
    QElapsedTimer clock;
    clock.start();
    t.Wait(40);
    const double wall = clock.elapsed() / 1000.0;
    const double cpu = cpuSeconds() - cpuBefore;
    // A loop that polls without sleeping would burn the whole wall time.
    EXPECT_LT(cpu, 0.5 * wall) << "cpu " << cpu << " s in " << wall << " s";
}

struct FatalCase {
    const char* name;
    bool waitChannel;
    int first;   // -1: no first start
    int second;
    const char* message;
};

class TenthsTimerFatalError : public ::testing::TestWithParam<FatalCase> {};

TEST_P(TenthsTimerFatalError, EndsTheProgramWithItsMessage)
{
    const FatalCase& c = GetParam();
    auto run = [&c]() {
        TenthsTimer t;
        if (c.first >= 0)
            c.waitChannel ? t.StartWait(c.first) : t.StartTimeout(c.first);
        c.waitChannel ? t.StartWait(c.second) : t.StartTimeout(c.second);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(EXIT_FAILURE), c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Starts, TenthsTimerFatalError,
    ::testing::Values(
        FatalCase{"NegativeTimeout", false, -1, -1,
                  "frmTenthsTimer\\.StartTimeout: tenthsofSecond must be positive!"},
        FatalCase{"TimeoutReentered", false, 5, 5,
                  "frmTenthsTimer\\.StartTimeout: StartTimeout re-entered, Fatal Error!"},
        FatalCase{"NegativeWait", true, -1, -3, "frmTenthsTimer\\.StartWait: tenthsofSecond must be positive!"},
        FatalCase{"WaitReentered", true, 5, 2,
                  "frmTenthsTimer\\.StartWait: StartTimeout re-entered, Fatal Error!"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vx
