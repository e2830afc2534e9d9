// The reading cycle fed bytes and ticks by hand: no port, no timer.

#include "tapscope/ReadingCycle.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace vx::tapscope {
namespace {

using Message = ReadingCycle::Message;

// --- replies as the unit sends them ---

quint8 byteSum(const QByteArray& bytes, quint8 start = 0)
{
    for (char c : bytes)
        start = quint8(start + quint8(c));
    return start;
}

QByteArray words(int headerWord, int tapWord)
{
    QByteArray w;
    w.append(char(headerWord >> 8)).append(char(headerWord & 0xFF));
    w.append(char(tapWord >> 8)).append(char(tapWord & 0xFF));
    return w;
}

QByteArray firstHeader(int stages, int headerWord, int tapWord, int checksumError = 0)
{
    const QByteArray w = words(headerWord, tapWord);
    return "!CD" + QByteArray(1, char(stages)) + w + char(byteSum(w, quint8(stages)) + checksumError);
}

QByteArray secondHeader(int headerWord, int tapWord, int checksumError = 0)
{
    const QByteArray w = words(headerWord, tapWord);
    return w + char(byteSum(w) + checksumError);
}

QByteArray dataBlock(const QByteArray& taps, int checksumError = 0)
{
    return taps + char(byteSum(taps) + checksumError);
}

// Tap bytes k = 0..n-1 with value (k % 200) - 100, so signs and sizes vary.
QByteArray ramp(int n, int offset = 0)
{
    QByteArray b(n, 0);
    for (int k = 0; k < n; ++k)
        b[k] = char(qint8((k + offset) % 200 - 100));
    return b;
}

QByteArray oneStageReply(const QByteArray& taps, int checksumError = 0)
{
    return firstHeader(1, 0x0301, int(taps.size())) + dataBlock(taps, checksumError);
}

QByteArray twoStageReply(const QByteArray& taps1, const QByteArray& taps2)
{
    return firstHeader(2, 0x0301, int(taps1.size())) + dataBlock(taps1) + secondHeader(0x0302, int(taps2.size()))
        + dataBlock(taps2);
}

class Cycle : public ::testing::Test {
protected:
    Cycle() { cycle.start(); }

    ReadingCycle::Step tick(bool portOpen = true, bool messageOpen = false)
    {
        ReadingCycle::Step step = cycle.tick(portOpen, messageOpen);
        ++ticks;
        for (Message m : step.messages)
            messages.push_back(m);
        if (step.request)
            requestTicks.push_back(ticks);
        sent += step.send;
        return step;
    }
    // Ticks until a request goes out (at most `limit` ticks); its tick number.
    std::optional<int> tickToRequest(int limit = 100)
    {
        for (int i = 0; i < limit; ++i)
            if (tick().request)
                return ticks;
        return std::nullopt;
    }
    // Ticks until state 4 has run (the display step); true when it did.
    bool tickToDisplay(int limit = 20)
    {
        for (int i = 0; i < limit; ++i)
            if (tick().display)
                return true;
        return false;
    }
    int count(Message m) const { return int(std::count(messages.begin(), messages.end(), m)); }
    const FilterReading& shown(int filter) const { return cycle.displayReadings()[filter - 1]; }

    ReadingCycle cycle;
    int ticks = 0;
    std::vector<Message> messages;
    std::vector<int> requestTicks;
    QByteArray sent;
};

void expectTaps(const FilterReading& r, const QByteArray& bytes)
{
    ASSERT_EQ(r.TapCount, bytes.size());
    for (int k = 0; k < bytes.size(); ++k)
        ASSERT_EQ(r.Taps[k], int(qint8(bytes[k]))) << "tap " << k;
    for (int k = int(bytes.size()); k < kMaxTaps; ++k)
        ASSERT_EQ(r.Taps[k], 0) << "tap " << k << " beyond the count";
}

TEST_F(Cycle, OneStageReadingIsRequestedReadAndShownInFourTicks)
{
    EXPECT_EQ(tickToRequest(), 2);  // state 0 checks the port, state 1 sends
    EXPECT_EQ(sent, QByteArray("?VRX\x01\x01", 6));
    EXPECT_EQ(cycle.lamp(), ReadingCycle::Lamp::Red);
    EXPECT_EQ(cycle.lampCaption(), QStringLiteral("Reading Data"));
    const QByteArray taps = ramp(3600);
    cycle.receive(firstHeader(1, 0x0301, 0x8000 | 3600) + dataBlock(taps));
    tick();
    EXPECT_EQ(cycle.readState(), 3);
    tick();
    EXPECT_EQ(cycle.readState(), 4);
    const ReadingCycle::Step display = tick();
    EXPECT_TRUE(display.display);
    EXPECT_EQ(ticks, 5);
    EXPECT_EQ(cycle.readState(), 1);
    EXPECT_EQ(cycle.lamp(), ReadingCycle::Lamp::Green);
    EXPECT_EQ(cycle.lampCaption(), QStringLiteral("Display Data"));
    expectTaps(shown(1), taps);
    EXPECT_EQ(shown(1).StageCount, 1);
    EXPECT_EQ(shown(1).HeaderWord, 0x0301);
    EXPECT_EQ(shown(1).ZoomFactor, 1);
    EXPECT_TRUE(cycle.receiveReadings()[0].HeaderFlag);  // bit 15 kept
}

TEST_F(Cycle, TwoStageReadingReadsBothHeadersAndBlocksInSixTicks)
{
    ASSERT_TRUE(tickToRequest());
    const QByteArray taps1 = ramp(1000), taps2 = ramp(2600, 37);
    cycle.receive(twoStageReply(taps1, taps2));
    std::vector<int> states;
    for (int i = 0; i < 4; ++i) {
        tick();
        states.push_back(cycle.readState());
    }
    EXPECT_EQ(states, (std::vector<int>{3, 2, 3, 4}));
    EXPECT_TRUE(tick().display);
    EXPECT_EQ(ticks, 7);
    expectTaps(shown(1), taps1);
    expectTaps(shown(2), taps2);
    EXPECT_EQ(shown(1).StageCount, 2);
    EXPECT_EQ(shown(2).StageCount, 2);
    EXPECT_EQ(shown(2).HeaderWord, 0x0302);
}

// A reply split anywhere over two ticks gives the same reading as one that came whole.
class SplitReply : public Cycle, public ::testing::WithParamInterface<int> {};

TEST_P(SplitReply, GivesTheSameReadingAsAWholeOne)
{
    ASSERT_TRUE(tickToRequest());
    const QByteArray taps = ramp(16, 90);
    const QByteArray reply = oneStageReply(taps);
    cycle.receive(reply.left(GetParam()));
    tick();
    cycle.receive(reply.mid(GetParam()));
    ASSERT_TRUE(tickToDisplay());
    expectTaps(shown(1), taps);
    EXPECT_EQ(cycle.dataFailures(), 0);
    EXPECT_EQ(cycle.headerFailures(), 0);
}

INSTANTIATE_TEST_SUITE_P(ReadingCycle, SplitReply, ::testing::Range(0, 9 + 16 + 1 + 1));

// The data time-out is TapCount / 150 ticks, halves to even, and expires at the tick
// after it ran out: the ticks from the header to the data failure.
struct DataTimeoutCase {
    int taps;
    int ticksToFailure;
};

class DataTimeout : public Cycle, public ::testing::WithParamInterface<DataTimeoutCase> {};

TEST_P(DataTimeout, ExpiresAfterTheRoundedNumberOfTicks)
{
    ASSERT_TRUE(tickToRequest());
    cycle.receive(firstHeader(1, 0x0301, GetParam().taps));  // the data never comes
    tick();
    ASSERT_EQ(cycle.readState(), 3);
    for (int i = 1; i < GetParam().ticksToFailure; ++i) {
        tick();
        ASSERT_EQ(cycle.readState(), 3) << "failed early, at tick " << i;
    }
    tick();
    EXPECT_EQ(cycle.readState(), 0);
    EXPECT_EQ(cycle.dataFailures(), 1);
}

INSTANTIATE_TEST_SUITE_P(ReadingCycle, DataTimeout,
                         ::testing::Values(DataTimeoutCase{75, 1},     // 0.5 -> 0 ticks
                                           DataTimeoutCase{225, 3},    // 1.5 -> 2 ticks
                                           DataTimeoutCase{150, 2},    // 1 tick
                                           DataTimeoutCase{3600, 25}), // 24 ticks
                         [](const auto& info) { return "Taps" + std::to_string(info.param.taps); });

TEST_F(Cycle, WrongFirstHeaderChecksumSendsTheNextRequest38TicksAfterTheHeader)
{
    ASSERT_TRUE(tickToRequest());
    cycle.receive(firstHeader(1, 0x0301, 16, 1) + dataBlock(ramp(16)));
    tick();
    const int headerTick = ticks;
    EXPECT_EQ(cycle.readState(), 5);
    EXPECT_EQ(cycle.waitCount(), 36);
    const std::optional<int> next = tickToRequest();
    ASSERT_TRUE(next);
    EXPECT_EQ(*next - headerTick, 38);
    EXPECT_TRUE(messages.empty());
}

TEST_F(Cycle, WrongSecondHeaderChecksumWaits18TicksAndDropsOneByte)
{
    ASSERT_TRUE(tickToRequest());
    cycle.receive(firstHeader(2, 0x0301, 16) + dataBlock(ramp(16)) + secondHeader(0x0302, 16, 1) + dataBlock(ramp(16)));
    tick();
    tick();
    tick();
    const int headerTick = ticks;
    EXPECT_EQ(cycle.readState(), 5);
    EXPECT_EQ(cycle.waitCount(), 18);
    EXPECT_EQ(cycle.bytesWaiting(), 16);  // the block minus the one byte dropped
    const std::optional<int> next = tickToRequest();
    ASSERT_TRUE(next);
    EXPECT_EQ(*next - headerTick, 20);
}

TEST_F(Cycle, SevenSilentHeadersInARowGiveExactlyOneMessageThenTheCountStartsAgain)
{
    cycle.receive({});
    int failures = 0;
    // Each failure: a space to the unit. Run through two rounds of seven.
    while (failures < 14 && ticks < 400) {
        const ReadingCycle::Step step = tick();
        if (step.send != " ")
            continue;
        ++failures;
        if (failures == 6) {
            EXPECT_TRUE(messages.empty());
        }
        if (failures == 7) {
            EXPECT_EQ(count(Message::CommunicationsError), 1);
            EXPECT_EQ(cycle.readState(), 0);
            EXPECT_FALSE(cycle.activity());
        }
    }
    EXPECT_EQ(failures, 14);
    EXPECT_EQ(count(Message::CommunicationsError), 2);
    EXPECT_EQ(messages.size(), 2u);
}

TEST_F(Cycle, WrongDataChecksumBeforeAnyGoodReadingLeavesThePlotEmptyAndAsksAgainTwoTicksLater)
{
    ASSERT_TRUE(tickToRequest());
    cycle.receive(oneStageReply(ramp(16), 1));
    tick();
    tick();
    const int dataTick = ticks;
    EXPECT_EQ(cycle.lamp(), ReadingCycle::Lamp::Yellow);
    EXPECT_EQ(cycle.lampCaption(), QStringLiteral("Reread  Data"));
    EXPECT_EQ(cycle.receiveReadings()[0].StageCount, 0);
    EXPECT_EQ(cycle.waitCount(), 0);
    EXPECT_EQ(*tickToRequest() - dataTick, 2);
    EXPECT_EQ(cycle.readingsDisplayed(), 0);
    EXPECT_EQ(shown(1).TapCount, 0);
}

TEST_F(Cycle, WrongDataChecksumAfterGoodReadingsKeepsTheLastGoodReading)
{
    const QByteArray good = ramp(1000);
    ASSERT_TRUE(tickToRequest());
    cycle.receive(twoStageReply(good, ramp(2600, 5)));
    ASSERT_TRUE(tickToDisplay());
    // Stage 1 arrives spoilt: nothing of it reaches the display readings.
    ASSERT_TRUE(tickToRequest());
    cycle.receive(firstHeader(2, 0x0301, 1000) + dataBlock(ramp(1000, 3), 1));
    tick();
    tick();
    EXPECT_EQ(cycle.lampCaption(), QStringLiteral("Reread  Data"));
    expectTaps(shown(1), good);
    EXPECT_EQ(cycle.receiveReadings()[0].StageCount, 2);
    EXPECT_EQ(cycle.receiveReadings()[0].TapCount, 1000);
    EXPECT_EQ(cycle.readState(), 5);
    EXPECT_EQ(cycle.waitCount(), 20);  // 1000 / 50
    EXPECT_EQ(cycle.readingsDisplayed(), 1);
}

// A count above what a reading holds is refused before a single tap is stored.
class OversizedTapCount : public Cycle, public ::testing::WithParamInterface<int> {};

TEST_P(OversizedTapCount, IsADataFailureBeforeAnyTapIsStored)
{
    ASSERT_TRUE(tickToRequest());
    const int taps = GetParam();
    QByteArray reply = firstHeader(1, 0x0301, taps) + QByteArray(taps, char(0x55));
    reply.append(char(byteSum(QByteArray(taps, char(0x55)))));
    cycle.receive(reply);
    tick();
    ASSERT_EQ(cycle.readState(), 3);
    tick();
    EXPECT_EQ(cycle.readState(), 0);
    EXPECT_EQ(cycle.dataFailures(), 1);
    for (int k = 0; k < kMaxTaps; ++k)
        ASSERT_EQ(cycle.receiveReadings()[0].Taps[k], 0) << "tap " << k;
    EXPECT_EQ(cycle.readingsDisplayed(), 0);
}

INSTANTIATE_TEST_SUITE_P(ReadingCycle, OversizedTapCount, ::testing::Values(3601, 32767));

// A reply refused for what it announces is still arriving when the cycle could ask
// again: it is let through, and only a quiet line gets the next request. None of it is
// read as a header, so it costs one data failure and nothing else.
struct RefusedReplyCase {
    const char* name;
    QByteArray reply;
    const char* refusal;
};

QByteArray threeStageReply()
{
    return firstHeader(3, 0x0301, 1000) + dataBlock(ramp(1000)) + secondHeader(0x0302, 1000) + dataBlock(ramp(1000))
        + secondHeader(0x0303, 1000) + dataBlock(ramp(1000));
}

class RefusedReply : public Cycle, public ::testing::WithParamInterface<RefusedReplyCase> {};

TEST_P(RefusedReply, IsLetThroughBeforeTheNextRequest)
{
    constexpr int kBytesPerTick = 2880;  // 500 ms at 57600 baud
    ASSERT_TRUE(tickToRequest());
    const QByteArray& reply = GetParam().reply;
    const size_t requests = requestTicks.size();
    for (qsizetype at = 0; at < reply.size(); at += kBytesPerTick) {
        cycle.receive(reply.mid(at, kBytesPerTick));
        // Timer1 goes on ticking: nothing would end the drain otherwise.
        EXPECT_NE(tick().timer, ReadingCycle::TimerAction::Stop) << "at byte " << at;
        EXPECT_EQ(requestTicks.size(), requests) << "a request while the reply was still coming, at byte " << at;
    }
    EXPECT_TRUE(cycle.draining());
    ASSERT_TRUE(tickToRequest(3));  // one quiet tick ends the drain
    EXPECT_EQ(cycle.headerFailures(), 0);
    EXPECT_EQ(cycle.dataFailures(), 1);
    EXPECT_EQ(cycle.lastRefusal(), QString::fromLatin1(GetParam().refusal));
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(cycle.readingsDisplayed(), 0);
    // The next reply is read as usual.
    const QByteArray taps = ramp(300);
    cycle.receive(oneStageReply(taps));
    ASSERT_TRUE(tickToDisplay());
    expectTaps(shown(1), taps);
}

INSTANTIATE_TEST_SUITE_P(
    ReadingCycle, RefusedReply,
    ::testing::Values(RefusedReplyCase{"TapCountAbove3600",
                                       firstHeader(1, 0x0301, 32767) + dataBlock(QByteArray(32767, char(0x21))),
                                       "The unit announced 32767 taps for filter 1; a filter holds at most 3600."},
                      RefusedReplyCase{"ThreeStages", threeStageReply(),
                                       "The unit announced 3 filter stages; a reading holds 1 or 2."}),
    [](const auto& info) { return std::string(info.param.name); });

// A line that never goes quiet does not hold the cycle for ever: the drain ends once
// the refused reply's line time (and some slack) has passed.
TEST_F(Cycle, ADrainOfALineThatNeverGoesQuietEndsAfterItsLineTime)
{
    ASSERT_TRUE(tickToRequest());
    cycle.receive(firstHeader(1, 0x0301, 4000));
    tick();
    tick();  // refused: 4001 bytes to come, 0.7 s at 57600 baud, plus 2 s of slack
    ASSERT_TRUE(cycle.draining());
    int ticksDraining = 0;
    while (cycle.draining() && ticksDraining < 100) {
        cycle.receive(QByteArray(10, '~'));
        tick();
        ++ticksDraining;
    }
    EXPECT_FALSE(cycle.draining());
    // 4001 bytes and the longest stage that may follow (32773) at 5760 bytes a second
    // are 6.38 s; with 2 s of slack 8.38 s, which 17 ticks of 500 ms cover.
    EXPECT_EQ(ticksDraining, 17);
}

TEST_F(Cycle, EverySixthDataFailureOfTheRunIsReported)
{
    int failures = 0;
    while (ticks < 600 && failures < 12) {
        if (tick().request) {
            cycle.receive(firstHeader(1, 0x0301, 75));  // data never comes: fails next tick
            tick();
            tick();
            ++failures;
            EXPECT_EQ(count(Message::RetrieveDataError), failures / 6) << "after failure " << failures;
        }
    }
    EXPECT_EQ(failures, 12);
}

TEST_F(Cycle, AZoomChosenWhileAReadingIsInFlightDoesNotRescaleThatReading)
{
    ASSERT_TRUE(tickToRequest());
    cycle.chooseZoom(5);  // after the request with zoom 1 went out
    EXPECT_TRUE(cycle.zoomPending());
    cycle.receive(oneStageReply(ramp(16)));
    ASSERT_TRUE(tickToDisplay());
    EXPECT_EQ(shown(1).ZoomFactor, 1);  // read at 1, shown at 1
    EXPECT_TRUE(cycle.zoomPending());   // no request has carried it yet
    sent.clear();
    ASSERT_TRUE(tickToRequest());
    EXPECT_EQ(sent, QByteArray("?VRX\x01\x05", 6));
    EXPECT_FALSE(cycle.zoomPending());
    cycle.receive(oneStageReply(ramp(16)));
    ASSERT_TRUE(tickToDisplay());
    EXPECT_EQ(shown(1).ZoomFactor, 5);
}

TEST_F(Cycle, BothStagesOfAReadingKeepTheZoomItsRequestCarried)
{
    cycle.chooseZoom(5);  // filter 1 on display; filter 2 stays at its own choice, 1
    sent.clear();
    ASSERT_TRUE(tickToRequest());
    EXPECT_EQ(sent, QByteArray("?VRX\x01\x05", 6));
    cycle.receive(twoStageReply(ramp(100), ramp(100, 50)));
    ASSERT_TRUE(tickToDisplay());
    EXPECT_EQ(shown(1).ZoomFactor, 5);
    EXPECT_EQ(shown(2).ZoomFactor, 5);  // its bytes were scaled by 5 too
    EXPECT_EQ(cycle.receiveReadings()[1].ZoomFactor, 1);
    // Switching to filter 2: the next request carries filter 2's choice.
    cycle.setDisplayedFilter(2);
    sent.clear();
    ASSERT_TRUE(tickToRequest());
    EXPECT_EQ(sent, QByteArray("?VRX\x01\x01", 6));
}

TEST_F(Cycle, ALostPortIsReportedOncePerOutageWhileEveryTickTriesToReopenIt)
{
    ASSERT_TRUE(tickToRequest());
    int reopenTries = 0;
    for (int i = 0; i < 20; ++i)
        reopenTries += tick(false).reopenPort ? 1 : 0;
    EXPECT_EQ(count(Message::CommunicationsError), 1);
    EXPECT_GE(reopenTries, 18);
    EXPECT_EQ(cycle.readState(), 0);
    EXPECT_TRUE(requestTicks.size() == 1u);  // nothing sent into a closed port
    ASSERT_TRUE(tickToRequest());            // back: the cycle goes on
    for (int i = 0; i < 5; ++i)
        tick(false);
    EXPECT_EQ(count(Message::CommunicationsError), 2);  // a new outage is news again
}

TEST_F(Cycle, WhileAMessageIsOpenTicksOnlyCountTimeAndAnimate)
{
    ASSERT_TRUE(tickToRequest());
    cycle.receive(firstHeader(1, 0x0301, 3600));  // a long data time-out; state 3 sets activity
    tick();
    tick();
    const int state = cycle.readState();
    ASSERT_EQ(cycle.commPicture(), 6);  // activity began in this step; the picture follows
    const int left = cycle.timeout().ticksLeft();
    for (int i = 0; i < 10; ++i) {
        const ReadingCycle::Step step = tick(true, true);
        EXPECT_TRUE(step.send.isEmpty());
        EXPECT_TRUE(step.messages.empty());
    }
    EXPECT_EQ(cycle.readState(), state);
    EXPECT_EQ(cycle.timeout().ticksLeft(), left - 10);
    EXPECT_EQ(cycle.commPicture(), 5);  // 1, 2, 3, 4, 5, 1, 2, 3, 4, 5
}

TEST_F(Cycle, TheStatusPictureCyclesThroughFivePicturesWhileDataFlows)
{
    EXPECT_EQ(cycle.commPicture(), 6);
    ASSERT_TRUE(tickToRequest());
    cycle.receive(firstHeader(1, 0x0301, 3600));
    tick();
    tick();  // state 3 ran: activity
    std::vector<int> pictures;
    for (int i = 0; i < 6; ++i) {
        tick();
        pictures.push_back(cycle.commPicture());
    }
    EXPECT_EQ(pictures, (std::vector<int>{1, 2, 3, 4, 5, 1}));
}

TEST_F(Cycle, ClearAbandonsTheReadingInProgressAndTheNextTickAsksAgain)
{
    ASSERT_TRUE(tickToRequest());
    cycle.receive(firstHeader(1, 0x0301, 3600));
    tick();
    ASSERT_EQ(cycle.readState(), 3);
    cycle.clear();
    EXPECT_TRUE(tick().request);
    EXPECT_EQ(cycle.bytesWaiting(), 0);  // what was waiting is discarded
}

TEST(ReadingCycleStartUp, TicksBeforeStartOnlyCountTheTimeout)
{
    ReadingCycle cycle;
    ASSERT_TRUE(cycle.timeout().begin(2));
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(cycle.tick(true).send.isEmpty());
        EXPECT_FALSE(cycle.timeout().timedOut());
    }
    cycle.tick(true);
    EXPECT_TRUE(cycle.timeout().timedOut());  // at the (n+1)-th tick
    EXPECT_EQ(cycle.readState(), 0);
    EXPECT_FALSE(cycle.timeout().begin(1) && cycle.timeout().begin(1));  // re-entry is refused
}

}  // namespace
}  // namespace vx::tapscope
