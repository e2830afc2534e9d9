// The tenths timer: counting in ticks of the event loop and its fatal programming
// errors. (What waiting costs in processor time is measured in bench/link.)

#include "tests/support/LinkTestSupport.h"
#include "link/EventPump.h"
#include "link/TenthsTimer.h"
#include "tests/support/ScriptedOperator.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>


namespace vx {
namespace {

using test::ScriptedOperator;
using test::TickScope;

// A count of 0 must read as expired before any event is processed, on the time-out and on the wait
// channel alike.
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
    // Makes a tick 10 ms for this test, so the count of 5 lasts about 50 ms.
    TickScope tick(10);
    TenthsTimer t;
    QElapsedTimer clock;
    clock.start();
    t.StartTimeout(5);
    EXPECT_EQ(t.CurrentTimeoutValue(), 5);
    int lowest = 5;
    while (!t.CheckTimeout()) {
        pumpEvents();
        // Compared with the value of the turn before, then stored. Two ticks handled in one call
        // of pumpEvents() would lower the count by 2 and fail here.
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
    // A finished DoNothing must not leave the timer in a state where the StartTimeout that follows
    // counts as a re-entry.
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
    // When 4 ticks have run on the first timer the second should stand at 12 - 4 = 8. One more is
    // allowed because it may not have had its matching tick yet.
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
    // Blocks for 10 ticks of 10 ms without running the event loop. The timer's ticks are therefore
    // not delivered, and its count of 3 is untouched after 100 ms.
    TenthsTimer::Pause(10);
    EXPECT_GE(clock.elapsed(), 100 - 2);
    EXPECT_EQ(t.CurrentTimeoutValue(), 3);  // ten ticks of wall time, none counted
    t.StopTimeout();
}

struct FatalCase {
    const char* name;
    bool waitChannel;
    int first;   // -1: no first start
    int second;
    // A regular expression matched against the error output, which is why its dots are escaped.
    const char* message;
};

class TenthsTimerFatalError : public ::testing::TestWithParam<FatalCase> {};

TEST_P(TenthsTimerFatalError, EndsTheProgramWithItsMessage)
{
    const FatalCase& c = GetParam();
    // Runs in the child process of EXPECT_EXIT, so the fatal exit does not end the test program.
    // The timer is created inside and starts fresh for each case.
    auto run = [&c]() {
        TenthsTimer t;
        if (c.first >= 0)
            c.waitChannel ? t.StartWait(c.first) : t.StartTimeout(c.first);
        c.waitChannel ? t.StartWait(c.second) : t.StartTimeout(c.second);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(EXIT_FAILURE), c.message);
}

TEST(TenthsTimer, LargestCountIsAccepted)
{
    TenthsTimer t;
    // The largest value of a signed 16-bit counter, one below the 32768 that the fatal cases
    // refuse.
    t.StartTimeout(32767);
    EXPECT_EQ(t.CurrentTimeoutValue(), 32767);
    t.StopTimeout();
}

// The fatal reporter is a pointer kept by the timer: an operator installed for one
// command must be uninstalled when that command's operator goes.
TEST(TenthsTimer, FatalReporterScopePutsThePreviousReporterBack)
{
    Operator* const before = TenthsTimer::fatalReporter();
    {
        ScriptedOperator outer;
        FatalReporterScope outerScope(outer);
        {
            ScriptedOperator inner;
            // Declared after its operator, so it is destroyed first: the old reporter is back
            // before the operator it replaced goes away.
            FatalReporterScope innerScope(inner);
            EXPECT_EQ(TenthsTimer::fatalReporter(), &inner);
        }
        EXPECT_EQ(TenthsTimer::fatalReporter(), &outer);
    }
    EXPECT_EQ(TenthsTimer::fatalReporter(), before);
}

TEST(TenthsTimer, FatalErrorIsShownThroughTheInstalledOperator)
{
    auto run = []() {
        // Exits with status 3 only if the message reached this operator.
        class ExitingOperator : public ScriptedOperator {
        public:
            // All four arguments must match for the exit with status 3. With any other message the
            // process would not end with that status and the test would fail.
            Answer message(const QString& text, const QString& title, Icon icon, Buttons buttons) override
            {
                if (title == QLatin1String("Error") && icon == Icon::Critical && buttons == Buttons::Ok
                    && text == QLatin1String("frmTenthsTimer.StartTimeout: tenthsofSecond must be positive!"))
                    std::_Exit(3);
                return Answer::Ok;
            }
        } op;
        FatalReporterScope scope(op);
        TenthsTimer t;
        t.StartTimeout(-1);
    };
    // The text must also be on the error output. As _Exit ends the process inside message(), it
    // has to be written before the operator is asked.
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(3), "tenthsofSecond must be positive!");
}

// Each channel is checked for a negative count, a second start while the first still runs, and a
// count above 32767. The re-entry text of StartWait also says "StartTimeout", and the pattern
// expects just that.
INSTANTIATE_TEST_SUITE_P(
    Starts, TenthsTimerFatalError,
    ::testing::Values(
        FatalCase{"NegativeTimeout", false, -1, -1,
                  "frmTenthsTimer\\.StartTimeout: tenthsofSecond must be positive!"},
        FatalCase{"TimeoutReentered", false, 5, 5,
                  "frmTenthsTimer\\.StartTimeout: StartTimeout re-entered, Fatal Error!"},
        FatalCase{"NegativeWait", true, -1, -3, "frmTenthsTimer\\.StartWait: tenthsofSecond must be positive!"},
        FatalCase{"WaitReentered", true, 5, 2,
                  "frmTenthsTimer\\.StartWait: StartTimeout re-entered, Fatal Error!"},
        // The counters are 16-bit: 32768 would wrap to a count that never expires.
        FatalCase{"TimeoutAbove16Bits", false, -1, 32768,
                  "frmTenthsTimer\\.StartTimeout: tenthsofSecond must not exceed 32767!"},
        FatalCase{"WaitFarAbove16Bits", true, -1, 100000,
                  "frmTenthsTimer\\.StartWait: tenthsofSecond must not exceed 32767!"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vx
