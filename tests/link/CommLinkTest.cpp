// The link's operations against the virtual unit on a pseudo-terminal, through the
// real QSerialPort. Each test checks what the unit stored, not only what the link said.

#include "tests/support/LinkTestSupport.h"
#include "tests/support/VirtualUnit.h"
#include "link/CommLink.h"
#include "link/DeviceCommands.h"
#include "link/EventPump.h"
#include "link/FirmwareReports.h"
#include "link/XModemSender.h"
#include "tests/support/ScriptedOperator.h"
#include "design/CoefficientImage.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace vx {
namespace {

using namespace test;

// A 25 ms tick: a 2 s window costs half a second, yet the unit's own real-time
// delays (first NAK after 1 s, checksum report 0.5 s after the end) still fit.
constexpr int kTestTickMs = 25;

// The tests share one link whose ports lead, through the ports folder, to units started on demand.
// The order of the members matters: the link is built with iCommPort and the view, so both stand
// before it and outlive it.
class LinkOnUnit : public ::testing::Test {
protected:
    // Starts a unit with `flags` and points COM`port` at it.
    VirtualUnit& startUnit(const QStringList& flags = {}, int port = 1)
    {
        // The units are held by pointer so that a reference returned here stays valid when a later
        // call makes the vector grow.
        m_units.push_back(std::make_unique<VirtualUnit>(flags));
        VirtualUnit& unit = *m_units.back();
        EXPECT_TRUE(unit.start()) << unit.standardError().toStdString();
        ports.point(port, unit.devicePath());
        return unit;
    }
    // The unit started first. It needs an earlier startUnit(), as front() of an empty vector is
    // undefined.
    VirtualUnit& unit() { return *m_units.front(); }
    // A valid coefficient image of the factory settings, written once per test.
    QString filterImage()
    {
        // Tests call this both to set the upload's source and to compare it with what the unit
        // stored. The file is built on the first call only, and later calls return the same path.
        const QString path = work.filePath(QStringLiteral("Filter.bin"));
        if (!QFileInfo::exists(path)) {
            const Model model = test::unitReadyModel();
            int16_t error = 0;
            EXPECT_TRUE(CreateBinaryFilterFile(model.table, error, {}, path)) << "ErrorType " << error;
        }
        return path;
    }

    PortsFolder ports;
    // Kept apart from m_units because startUnit() starts its unit at once and leaves no moment to
    // write the state file.
    std::unique_ptr<VirtualUnit> seeded;  // a unit whose state a test seeds before it starts
    // A test may lay a TickScope of its own over this one when it needs another tick, as the late
    // question and the manual time-out do.
    TickScope tick{kTestTickMs};
    QTemporaryDir work;
    // The selected port. The link refers to this variable and does not copy it: tests change it
    // after the link is built, and a port search writes its finding back here.
    int16_t iCommPort = 1;
    RecordingView view;
    std::unique_ptr<CommLink> link = std::make_unique<CommLink>(iCommPort, &view);

private:
    std::vector<std::unique_ptr<VirtualUnit>> m_units;
};

// ---------------------------------------------------------------- command exchange

TEST_F(LinkOnUnit, ReadLockCommandReturnsTheUnitsSevenCharacters)
{
    startUnit({"--mode-switch", "5", "--levels", "150,160"});
    ASSERT_TRUE(link->OpenCommPort());
    QByteArray reply;
    // The arguments after the command are the phrase the reply starts with, its full length, the
    // reply, the number of tries and the window in ticks. Here 20 ticks of 25 ms make half a
    // second for each try.
    ASSERT_TRUE(link->SendCommCommand("?PLR", "!PL", 7, reply, 3, 20));
    ASSERT_EQ(reply.size(), 7);
    EXPECT_EQ(reply.left(3), "!PL");
    // The position travels as a code, hence the conversion. The casts are needed because char may
    // be signed, and a byte of 150 would then compare as -106.
    EXPECT_EQ(uint8_t(reply[4]), ModeSwitchCode(5));
    EXPECT_EQ(uint8_t(reply[5]), 150);
    EXPECT_EQ(uint8_t(reply[6]), 160);
}

TEST_F(LinkOnUnit, RefusedCommandFailsAtOnceOnItsBadReply)
{
    startUnit();
    ASSERT_TRUE(link->OpenCommPort());
    TraceRecorder trace;
    QByteArray reply = "untouched";
    // With 0 for the tries the command is sent once. The refusal ends it before the window runs
    // out, so no time-out is traced, and the reply variable keeps its old content.
    EXPECT_FALSE(link->SendCommCommand("Q", "!PL", 7, reply, 0, 20));
    EXPECT_EQ(trace.count("SendCommCommand: Bad Response"), 1);
    EXPECT_EQ(trace.count("SendCommCommand: Failed on Bad Response"), 1);
    EXPECT_EQ(trace.count("SendCommCommand: Failed on Timeout"), 0);
    EXPECT_EQ(reply, "untouched");
    // The unit is in step again: the next command is understood.
    EXPECT_TRUE(link->SendCommCommand("?PLR", "!PL", 7, reply, 0, 20));
}

TEST_F(LinkOnUnit, SilentUnitGetsThreeAttemptsEachFollowedByAFlush)
{
    startUnit({"--silent"});
    ASSERT_TRUE(link->OpenCommPort());
    TraceRecorder trace;
    QByteArray reply;
    EXPECT_FALSE(link->SendCommCommand("?PLR", "!PL", 7, reply, 3, 20));
    // Each attempt traces its command once, so this count is the number of attempts.
    EXPECT_EQ(trace.count("SendCommCommand ?PLR"), 3);
    // Every failed attempt of a retried command is followed by a flush, the last included.
    EXPECT_EQ(trace.count("SendCommCommand: Re-send, Timeout"), 3);
    // This text belongs to another path than the retried one, whose failures are traced as
    // re-sends.
    EXPECT_EQ(trace.count("SendCommCommand: Failed on Timeout"), 0);
    EXPECT_EQ(trace.count("FlushComm"), 3);
    // Time-outs alone do not close the port; the caller may go on using it.
    EXPECT_TRUE(link->IsCommPortOpen());
}

TEST_F(LinkOnUnit, EmptyPhraseSucceedsAfterTheWholeWindowAndStores)
{
    VirtualUnit& u = startUnit();
    ASSERT_TRUE(link->OpenCommPort());
    QByteArray reply = "untouched";
    // Four raw bytes follow the letters: the lock, the code of the mode switch position, the left
    // level and the right level.
    QByteArray command("?PLS");
    command += char(1);
    command += char(ModeSwitchCode(6));
    command += char(200);
    command += char(130);
    // An empty phrase with length 0 means that no answer is expected, so the call cannot tell
    // whether the command was understood. The proof is in the unit's stored state, read below.
    EXPECT_TRUE(link->SendCommCommand(command, {}, 0, reply, 3, 20));
    EXPECT_EQ(reply, "untouched");
    const QJsonObject state = u.unitState();
    EXPECT_EQ(state.value("lock").toInt(), 1);
    // The unit keeps the position and not the code: what was sent as ModeSwitchCode(6) is stored
    // as 6.
    EXPECT_EQ(state.value("modeSwitch").toInt(), 6);
    EXPECT_EQ(state.value("leftLevel").toInt(), 200);
    EXPECT_EQ(state.value("rightLevel").toInt(), 130);
}

TEST_F(LinkOnUnit, CommandThatCannotLeaveFailsAfterABlocksLeaveTimeInsteadOfWaitingForEver)
{
    test::PtyPeer line(false);  // never reads
    ASSERT_FALSE(line.device().isEmpty());
    // The override names the device directly, so the ports folder plays no part and no unit has to
    // run.
    link->port().setDeviceOverride(line.device());
    ASSERT_TRUE(link->OpenCommPort());
    // One mebibyte is queued ahead of the command. The write itself succeeds because the port
    // takes the bytes into its own buffer; they get stuck behind it, and the command with them.
    ASSERT_TRUE(link->port().write(QByteArray(1 << 20, 'x')));  // more than the line's buffers hold
    TraceRecorder trace;
    QByteArray reply = "untouched";
    EXPECT_FALSE(link->SendCommCommand("?PLR", "!PL", 7, reply, 3, 20));
    // A line that takes nothing gets no retries: each would wait as long again.
    EXPECT_EQ(trace.count("SendCommCommand ?PLR"), 1);
    EXPECT_EQ(trace.count("SendCommCommand: Failed on Transmit Timeout"), 1);
    EXPECT_EQ(reply, "untouched");
}

// ---------------------------------------------------------------- flush

struct FlushCase {
    const char* name;
    int exactBadAt;           // the peer answers "!BD" to this probe and the later ones; 0 never
    const char* otherAnswer;  // its answer to the other probes
    // The number of probes depends on timing, so a range is given. With a gap of 2 ticks and a
    // limit of 20 there are about 10, and one more at the very start makes 11. Where the flush
    // ends on "!BD", one probe above the expected number is tolerated.
    int fewestProbes;
    int mostProbes;           // 2 s of 2-tick gaps: about ten
};

// LinkOnUnit is already a test fixture, so the parameter is added through WithParamInterface;
// TestWithParam would bring in a second Test base.
class Flush : public LinkOnUnit, public ::testing::WithParamInterface<FlushCase> {};

// The test plays the unit: it counts the probes and answers each as the case says.
TEST_P(Flush, ProbesWithXUntilTheFirstExactBadOrItsTwoSecondLimit)
{
    const FlushCase& c = GetParam();
    test::PtyPeer peer;
    int probes = 0;
    // One chunk may hold several probes, so each byte is counted and answered by itself. With
    // exactBadAt at 4, probes 1 to 3 get "!bd" and the fourth gets "!BD", as would later ones.
    peer.answer = [&c, &probes](const QByteArray& chunk) {
        QByteArray reply;
        for (const char byte : chunk) {
            // Other bytes are not answered, but they remain in the peer's record, where the
            // comparison with a row of X finds them.
            if (byte != 'X')
                continue;
            ++probes;
            reply += (c.exactBadAt > 0 && probes >= c.exactBadAt) ? QByteArray("!BD") : QByteArray(c.otherAnswer);
        }
        return reply;
    };
    link->port().setDeviceOverride(peer.device());
    ASSERT_TRUE(link->OpenCommPort());
    QElapsedTimer clock;
    clock.start();
    link->FlushCommBuffers();
    const qint64 elapsed = clock.elapsed();
    // The peer lives on this thread's event loop, so a probe written last may still be unread when
    // the flush returns.
    pumpPendingEvents();  // the peer sees the last probe
    EXPECT_EQ(peer.received, QByteArray(probes, 'X')) << "X is the only probe";
    EXPECT_GE(probes, c.fewestProbes);
    EXPECT_LE(probes, c.mostProbes);
    // Only the cases without an exact "!BD" must use up the limit: 20 ticks of 25 ms are 500 ms,
    // less 5 ms of tolerance for the clock.
    if (c.exactBadAt == 0) {
        EXPECT_GE(elapsed, 20 * kTestTickMs - 5) << "the limit is 20 ticks";
    }
    EXPECT_TRUE(link->IsCommPortOpen());
}

// The flush must end on "!BD" in capitals at the start of an answer and on nothing else. "!bd" and
// "?!BD" come close on purpose and must run to the limit, just like silence.
INSTANTIATE_TEST_SUITE_P(
    Answers, Flush,
    ::testing::Values(FlushCase{"BadAtTheFirstProbe", 1, "", 1, 2},
                      FlushCase{"BadAfterThreeLowerCaseRefusals", 4, "!bd", 4, 5},
                      FlushCase{"LowerCaseBadDoesNotEndIt", 0, "!bd", 6, 11},
                      FlushCase{"BadNotAtTheStartDoesNotEndIt", 0, "?!BD", 6, 11},
                      FlushCase{"SilentUnitEndsAtTheLimit", 0, "", 6, 11}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- XMODEM sender waits

TEST_F(LinkOnUnit, SenderWithoutANakFromTheReceiverFailsClosesThePortAndSendsNothing)
{
    // An XMODEM receiver opens the transfer by sending a NAK. This one stays silent, so the sender
    // has to give up before its first block.
    test::PtyPeer peer;  // reads, never answers
    link->port().setDeviceOverride(peer.device());
    ASSERT_TRUE(link->OpenCommPort());
    TraceRecorder trace;
    uint64_t sum = 0;
    EXPECT_FALSE(link->SendFileXModem(filterImage(), 1, kImageSize, sum));
    EXPECT_FALSE(link->IsCommPortOpen());
    // The flag separates the two ways to end: a time-out leaves it false, a cancel leaves it true,
    // while the return value is false for both.
    EXPECT_FALSE(link->bDownldCancel);
    EXPECT_EQ(trace.count("SendFileXModem: Failed"), 1);
    // Bytes already written would reach the peer only through the event loop. Without this the
    // check for silence could pass too early.
    pumpPendingEvents();
    EXPECT_TRUE(peer.received.isEmpty()) << peer.received.size() << " bytes sent";
    EXPECT_EQ(sum, 0u);
}

TEST_F(LinkOnUnit, CancelWhileWaitingForTheFirstNakEndsTheWaitAtOnce)
{
    test::PtyPeer peer;
    link->port().setDeviceOverride(peer.device());
    ASSERT_TRUE(link->OpenCommPort());
    // Starts at -1 because the pump that sets the cancel is counted as well and brings it to 0.
    // What is left is the number of pumps after the cancel.
    int pumpsAfterCancel = -1;
    // The view's callback runs from inside the link's wait, which is how a press of Cancel reaches
    // a call that has not returned yet.
    view.onPump = [&pumpsAfterCancel](CommLink& l) {
        l.bDownldCancel = true;
        ++pumpsAfterCancel;
    };
    TraceRecorder trace;
    uint64_t sum = 0;
    EXPECT_FALSE(link->SendFileXModem(filterImage(), 1, kImageSize, sum));
    EXPECT_FALSE(link->IsCommPortOpen());
    EXPECT_TRUE(link->bDownldCancel);
    EXPECT_EQ(trace.count("SendFileXModem: Cancelled"), 1);
    // Waiting out the 100-tick time-out would have taken a pump per tick at least.
    EXPECT_LE(pumpsAfterCancel, 2);
    pumpPendingEvents();
    EXPECT_TRUE(peer.received.isEmpty());
}

TEST_F(LinkOnUnit, BlockThatCannotLeaveFailsTheTransferAfterTheLeaveTime)
{
    test::PtyPeer peer(false);  // announces itself, then reads nothing
    link->port().setDeviceOverride(peer.device());
    ASSERT_TRUE(link->OpenCommPort());
    // Filling the line first makes sure that the block written after it cannot leave.
    ASSERT_TRUE(link->port().write(QByteArray(1 << 20, 'x')));  // the line's buffers fill up
    // The NAK takes the sender past its first wait, so that the failure comes from the block and
    // not from a missing receiver.
    peer.send(QByteArray(1, kXModemNAK));
    TraceRecorder trace;
    uint64_t sum = 0;
    EXPECT_FALSE(link->SendFileXModem(filterImage(), 1, kImageSize, sum));
    EXPECT_EQ(trace.count("SendFileXModem: Block Not Sent"), 1);
    EXPECT_EQ(trace.count("SendFileXModem: Failed"), 1);
    EXPECT_FALSE(link->IsCommPortOpen());
}

TEST_F(LinkOnUnit, OperationsOnAClosedPortFailWithoutTouchingTheLine)
{
    // The port is deliberately not opened in this test. The upload and the update name the cause
    // in their error code; the three calls before them tell it by returning false.
    QByteArray reply;
    EXPECT_FALSE(link->SendCommCommand("?PLR", "!PL", 7, reply, 3, 20));
    EXPECT_FALSE(link->GetCommResponse("!PL", 7, reply, 20));
    uint64_t sum = 0;
    EXPECT_FALSE(link->SendFileXModem(filterImage(), 1, kImageSize, sum));
    int16_t error = 0;
    EXPECT_FALSE(link->UploadFilterCoeffs(error));
    EXPECT_EQ(error, kLinkPortNotOpen);
    EXPECT_FALSE(link->UpdateFirmware(AutomaticFirmwarePath(), false, error));
    EXPECT_EQ(error, kLinkPortNotOpen);
}

// ---------------------------------------------------------------- port search

TEST_F(LinkOnUnit, PortSearchTriesTheSelectedPortFirstAndMovesTheMenuToWhereTheUnitIs)
{
    // COM 2 has a device that opens but does not answer, so the search has to go past an open port
    // and not only past missing ones.
    VirtualUnit& silent = startUnit({"--silent"}, 2);
    startUnit({}, 3);
    Q_UNUSED(silent);
    // Set after the link was built; the search sees it because the link refers to the variable.
    iCommPort = 5;
    ASSERT_TRUE(link->DetermineCOMMPort());
    EXPECT_EQ(iCommPort, 3);
    EXPECT_EQ(view.menuPorts, QList<int>{3});
    // The selected port comes first, then the numbers from 1 upward. The search stops at the first
    // unit that answers, so there is no label after COM 3.
    EXPECT_EQ(view.portLabels, (QStringList{"Port: COM 5", "Port: COM 1", "Port: COM 2", "Port: COM 3"}));
    EXPECT_TRUE(link->IsCommPortOpen());
}

TEST_F(LinkOnUnit, PortSearchWithoutAUnitTriesEveryPortOnceAndKeepsTheSelection)
{
    // A selection outside 1 to 8 makes the order plain: COM 9, then COM 1 to COM 8, each once.
    iCommPort = 9;
    EXPECT_FALSE(link->DetermineCOMMPort());
    // A search that fails must leave the operator's selection as it was and the port closed.
    EXPECT_EQ(iCommPort, 9);
    EXPECT_FALSE(link->IsCommPortOpen());
    QStringList expected{"Port: COM 9"};
    for (int n = 1; n <= 8; ++n)
        expected << QStringLiteral("Port: COM %1").arg(n);
    EXPECT_EQ(view.portLabels, expected);
    EXPECT_TRUE(view.menuPorts.isEmpty());
}

TEST_F(LinkOnUnit, PortSearchOnTheSelectedPortLeavesTheMenuAlone)
{
    startUnit({}, 4);
    iCommPort = 4;
    ASSERT_TRUE(link->DetermineCOMMPort());
    EXPECT_EQ(view.portLabels, QStringList{"Port: COM 4"});
    // The selection was right already, so the view is not told to move the menu.
    EXPECT_TRUE(view.menuPorts.isEmpty());
}

// Builds the step a search is expected to report. The totals are fixed at nine ports and three
// attempts, and whole steps can then be compared in one go.
PortSearchStep searchStep(const char* port, int index, int attempt)
{
    PortSearchStep step;
    step.port = QString::fromLatin1(port);
    step.portIndex = index;
    step.portCount = 9;
    step.attempt = attempt;
    step.attempts = 3;
    return step;
}

TEST_F(LinkOnUnit, PortSearchReportsEveryPortAndAttemptItTries)
{
    startUnit({"--silent"}, 2);
    startUnit({}, 3);
    iCommPort = 5;
    ASSERT_TRUE(link->DetermineCOMMPort());
    // COM 5 and COM 1 lead to no device: one step each. COM 2 is silent: three queries.
    EXPECT_EQ(view.searchSteps, (QList<PortSearchStep>{searchStep("COM 5", 1, 1), searchStep("COM 1", 2, 1),
                                                       searchStep("COM 2", 3, 1), searchStep("COM 2", 3, 2),
                                                       searchStep("COM 2", 3, 3), searchStep("COM 3", 4, 1)}));
    EXPECT_EQ(view.searchEnds, QList<bool>{true});
    EXPECT_EQ(PortSearchText(view.searchSteps[3]),
              "Looking for the Vorantix IV on COM 2 (port 3 of 9, attempt 2 of 3)");
    // Step 3 is the second attempt on the third port. Two ports of three attempts and one attempt
    // on this port lie behind it: 2 * 3 + 1 = 7, out of 9 * 3 = 27.
    EXPECT_EQ(view.searchSteps[3].done(), 7);
    EXPECT_EQ(view.searchSteps[3].total(), 27);
}

TEST_F(LinkOnUnit, CancelledPortSearchEndsAsNoUnitFoundAndReleasesThePort)
{
    // With --verbose the unit writes the commands it receives to its standard error, which is
    // counted below.
    VirtualUnit& silent = startUnit({"--silent", "--verbose"}, 1);
    startUnit({}, 2);  // would be found if the search went on
    iCommPort = 1;
    // Cancels from inside the report of the second attempt, while the search is still running on
    // COM 1.
    view.onSearchStep = [](CommLink& l, const PortSearchStep& step) {
        if (step.attempt == 2)
            l.bDownldCancel = true;  // as the window's Cancel does
    };
    EXPECT_FALSE(link->DetermineCOMMPort());
    EXPECT_EQ(view.searchSteps.size(), 2) << "nothing is asked after the cancel";
    // A cancelled search closes its display with false, the same as one that found nothing.
    EXPECT_EQ(view.searchEnds, QList<bool>{false});
    EXPECT_EQ(iCommPort, 1);
    EXPECT_TRUE(view.menuPorts.isEmpty());
    EXPECT_FALSE(link->IsCommPortOpen());
    // At most two, because the cancel is set while the second attempt is being announced; the test
    // leaves open whether that query still goes out.
    EXPECT_LE(silent.standardError().count(QStringLiteral("command ?PLR")), 2);

    // The port is free again: the next search finds the unit on COM 2.
    int16_t again = 1;
    // A second link with its own view and its own port variable takes nothing over from the
    // cancelled one. It tries the silent COM 1 first and then needs COM 2 to be free.
    RecordingView other;
    CommLink next(again, &other);
    ASSERT_TRUE(next.DetermineCOMMPort());
    EXPECT_EQ(again, 2);
}

TEST(SerialPortFacility, ResolvesComPortsThroughThePortsFolderElseToSerialDevices)
{
    PortsFolder ports;
    ports.point(2, QStringLiteral("/dev/ttyUSB7"));
    EXPECT_EQ(SerialPortFacility::resolvePortDevice(2), QStringLiteral("/dev/ttyUSB7"));
    // Without an entry in the ports folder the lookup falls back to a numbered device.
    QFile::remove(ports.folder() + QStringLiteral("/COM6"));
    // The fixture gives the fallback a place of its own, as the demonstration script does.
    EXPECT_EQ(SerialPortFacility::resolvePortDevice(6), ports.fallback(5));
    // COM ports count from 1 and serial devices from 0, so COM 6 becomes the device with number 5.
    // The variable replaces the text in front of that number, as the lines below show.
    qunsetenv("VORANTIX_FALLBACK_TTY");
    EXPECT_EQ(SerialPortFacility::resolvePortDevice(6), QStringLiteral("/dev/ttyS5"));
    qputenv("VORANTIX_FALLBACK_TTY", "/tmp/vx-test-tty");
    EXPECT_EQ(SerialPortFacility::resolvePortDevice(6), QStringLiteral("/tmp/vx-test-tty5"));
    // An entry in the ports folder wins over the fallback, whatever the variable says.
    EXPECT_EQ(SerialPortFacility::resolvePortDevice(2), QStringLiteral("/dev/ttyUSB7"));
}

// The search makes three attempts per port: a unit that answers only the third query
// is found there, one that answers none gets exactly three.
struct SearchAttemptsCase {
    const char* name;
    QStringList flags;
    bool found;
};

class PortSearchAttempts : public LinkOnUnit, public ::testing::WithParamInterface<SearchAttemptsCase> {};

TEST_P(PortSearchAttempts, AreThreePerPort)
{
    QStringList flags = GetParam().flags;
    // Needed for the count at the end, which reads the queries from the unit's output.
    flags << "--verbose";
    VirtualUnit& u = startUnit(flags, 1);
    iCommPort = 1;
    // The selection stays at 1 for either outcome: it is the port where the unit was found, or the
    // one kept after a failed search.
    EXPECT_EQ(link->DetermineCOMMPort(), GetParam().found);
    EXPECT_EQ(iCommPort, 1);
    if (GetParam().found) {
        // The unit is a process of its own and its output arrives late, so the test waits for it
        // before counting.
        EXPECT_TRUE(u.waitForStandardError(QStringLiteral("command ?PLR")));
    }
    // What the unit received: the queries of this port only, the flushes between them
    // are no queries.
    EXPECT_EQ(u.standardError().count(QStringLiteral("command ?PLR")), 3) << u.standardError().toStdString();
}

// Ignoring the first two queries leaves the third to be answered; ignoring three uses up the
// attempts and must look just like a silent unit.
INSTANTIATE_TEST_SUITE_P(
    LinkOnUnit, PortSearchAttempts,
    ::testing::Values(SearchAttemptsCase{"AnswersOnlyTheThirdQuery", {"--ignore-first", "2"}, true},
                      SearchAttemptsCase{"AnswersNoneOfThree", {"--ignore-first", "3"}, false},
                      SearchAttemptsCase{"SilentUnit", {"--silent"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The unit's "Are you sure ...?" question has 30 tenths to come, for the firmware and
// the filters alike: asked 2.5 s late it is still taken, 4 s late it is a time-out.
struct LateConfirmCase {
    // The delay is in real milliseconds, counted by the unit and not shortened by the tick of the
    // tests.
    const char* name;
    bool firmware;
    int lateMs;
    bool succeeds;
};

class LateConfirmQuestion : public LinkOnUnit, public ::testing::WithParamInterface<LateConfirmCase> {};

TEST_P(LateConfirmQuestion, HasThirtyTenthsToCome)
{
    const LateConfirmCase& c = GetParam();
    // Thirty ticks of 100 ms make a window of 3 s, with 2.5 s inside and 4 s outside. At the
    // fixture's 25 ms the window would be 0.75 s, and both delays would miss it.
    TickScope realTenths(100);  // the unit's delay is real time: so are these tenths
    // The unit's version is older than that of the file, so the firmware cases do reach the
    // question.
    VirtualUnit& u = startUnit({"--late-confirm", QString::number(c.lateMs), "--firmware-version", "0001.0001"});
    ASSERT_TRUE(link->DetermineCOMMPort());
    // Starts at a value that is none of the expected codes, so the check shows that the call has
    // set it.
    int16_t error = -1;
    if (c.firmware) {
        const QString file = test::makeFirmwareFile(work.path(), QStringLiteral("0001.0003"));
        ASSERT_FALSE(file.isEmpty());
        EXPECT_EQ(link->UpdateFirmware(file, false, error), c.succeeds) << u.standardError().toStdString();
        // The unit's own version decides whether the update took place; after a late question the
        // old one must still be there.
        EXPECT_EQ(u.unitState().value("firmwareVersion").toString(),
                  QString::fromLatin1(c.succeeds ? "0001.0003" : "0001.0001"));
    } else {
        link->setFilterImagePath(filterImage());
        EXPECT_EQ(link->UploadFilterCoeffs(error), c.succeeds) << u.standardError().toStdString();
        // An image must be stored exactly when the upload succeeds.
        EXPECT_EQ(u.storedFilterImage().isEmpty(), !c.succeeds);
    }
    EXPECT_EQ(error, c.succeeds ? kLinkNoError : kLinkNoResponse);
}

INSTANTIATE_TEST_SUITE_P(
    LinkOnUnit, LateConfirmQuestion,
    ::testing::Values(LateConfirmCase{"FirmwareAskedTwoAndAHalfSecondsLate", true, 2500, true},
                      LateConfirmCase{"FirmwareAskedFourSecondsLate", true, 4000, false},
                      LateConfirmCase{"FiltersAskedTwoAndAHalfSecondsLate", false, 2500, true},
                      LateConfirmCase{"FiltersAskedFourSecondsLate", false, 4000, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinkOnUnit, RefusedPortsSayWhyAndHowToFixIt)
{
    startUnit();
    SerialPortFacility first;
    first.setDeviceOverride(unit().devicePath());
    // The first port stays open until the end of the test, and the second is tried on the same
    // device in the meantime. The refusal then comes from the port being in use.
    ASSERT_TRUE(first.open());
    SerialPortFacility second;
    second.setDeviceOverride(unit().devicePath());
    EXPECT_FALSE(second.open());
    EXPECT_EQ(second.lastRefusal().kind, PortRefusal::Kind::Busy);
    EXPECT_TRUE(second.lastRefusal().text.contains("in use")) << second.lastRefusal().text.toStdString();

    SerialPortFacility absent;
    absent.setPortNumber(7);  // points nowhere in the test's ports folder
    EXPECT_FALSE(absent.open());
    EXPECT_EQ(absent.lastRefusal().kind, PortRefusal::Kind::NoSuchDevice);
    // The text has to offer the command that creates the missing link, not only state that the
    // device is absent.
    EXPECT_TRUE(absent.lastRefusal().text.contains("ln -s")) << absent.lastRefusal().text.toStdString();
}

// ---------------------------------------------------------------- panel lock

struct StoreCase {
    // What is asked for, what the unit keeps and what it reports can differ, so each has its own
    // field. The braces fill the lock, the switch position and the two levels, in this order.
    const char* name;
    LockSettings settings;
    LockSettings stored;  // what the unit keeps (bytes as sent, the code decoded)
    int16_t lockReadBack;
    bool confirmed;       // the read-back matches what was asked for
};

class StoreLockSettingsOnUnit : public LinkOnUnit, public ::testing::WithParamInterface<StoreCase> {};

// The unit's panel: switch at "2 Ch Adaptive", levels 170 and 180.
TEST_P(StoreLockSettingsOnUnit, StoresAndReadsBack)
{
    const StoreCase& c = GetParam();
    VirtualUnit& u = startUnit({"--mode-switch", "2", "--levels", "170,180"});
    ASSERT_TRUE(link->DetermineCOMMPort());
    // The result tells whether the read-back agreed, not whether something was stored. In the
    // cases that return false the unit has still taken the bytes, as the checks of its state show.
    EXPECT_EQ(link->StoreLockSettings(c.settings.PanelLock, c.settings.ModeSwitch, c.settings.InputLevel), c.confirmed);
    const QJsonObject state = u.unitState();
    EXPECT_EQ(state.value("lock").toInt(), c.stored.PanelLock);
    EXPECT_EQ(state.value("modeSwitch").toInt(), c.stored.ModeSwitch);
    EXPECT_EQ(state.value("leftLevel").toInt(), c.stored.InputLevel[0]);
    EXPECT_EQ(state.value("rightLevel").toInt(), c.stored.InputLevel[1]);
    LockSettings read;
    // A second, separate read: it must succeed even where the store was not confirmed, since only
    // the values differ there.
    ASSERT_TRUE(link->RetrieveLockSettings(read.PanelLock, read.ModeSwitch, read.InputLevel));
    EXPECT_EQ(read.PanelLock, c.lockReadBack);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, StoreLockSettingsOnUnit,
    ::testing::Values(
        StoreCase{"Unlocked", {0, 3, {191, 191}}, {0, 3, {191, 191}}, 0, true},
        StoreCase{"ModeSwitchAtB", {1, 5, {191, 191}}, {1, 5, {191, 191}}, 1, true},
        StoreCase{"AllAtBypassWithExtremeLevels", {2, 0, {128, 255}}, {2, 0, {128, 255}}, 2, true},
        // Sent as "D"; the unit reads back D, not the position asked for.
        StoreCase{"PositionBeyondDIsStoredAsDAndNotConfirmed", {1, 9, {191, 191}}, {1, 7, {191, 191}}, 1, false},
        // The unit keeps the byte, but a lock above 2 is read as 0.
        StoreCase{"LockByteAboveTwoReadsAsZero", {3, 5, {191, 191}}, {3, 5, {191, 191}}, 0, false},
        // A level code travels as one byte: 300 arrives as 44. Under lock 2 the levels
        // read back decide; under lock 1 the unit reports its panel's and they do not count.
        StoreCase{"LevelsReadBackDifferentlyUnderLockTwo", {2, 5, {300, 180}}, {2, 5, {44, 180}}, 2, false},
        StoreCase{"LevelsAreIgnoredUnderLockOne", {1, 5, {300, 150}}, {1, 5, {44, 150}}, 1, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinkOnUnit, LockReplyAfterLineNoiseIsReadFromItsTag)
{
    // Four bytes of noise go ahead of the reply. The command itself is answered properly, so this
    // must not count as a refusal.
    startUnit({"--garbage-before-reply", "--garbage-length", "4", "--mode-switch", "5", "--levels", "140,220"});
    ASSERT_TRUE(link->OpenCommPort());
    LockSettings read;
    // The unit writes noise and reply at once, so one read holds both; the data bytes
    // are the four after "!PL", not those at fixed positions.
    ASSERT_TRUE(link->RetrieveLockSettings(read.PanelLock, read.ModeSwitch, read.InputLevel));
    EXPECT_EQ(read.PanelLock, 0);
    EXPECT_EQ(read.ModeSwitch, 5);
    EXPECT_EQ(read.InputLevel, (std::array<int16_t, 2>{140, 220}));
}

// Seeds the unit's stored lock before it starts.
void seedLock(VirtualUnit& unit, int lock, int position, int left, int right)
{
    // The keys are the ones the tests read back through unitState(). The values are the stored
    // ones, which may differ from those of the panel given by flags.
    QJsonObject o;
    o["lock"] = lock;
    o["modeSwitch"] = position;
    o["leftLevel"] = left;
    o["rightLevel"] = right;
    test::writeFile(QDir(unit.stateDir()).filePath("unit.json"), QJsonDocument(o).toJson());
}

// lockBefore is seeded into the unit and lockAfter is what it must hold at the end. The text is
// the whole message the operator sees.
struct PanelCommandCase {
    const char* name;
    PanelCommand command;
    int lockBefore;
    int lockAfter;
    bool takesPanelValues;  // locked at the panel's own position and levels
    const char* text;
};

class PanelCommandOnUnit : public LinkOnUnit, public ::testing::WithParamInterface<PanelCommandCase> {};

TEST_P(PanelCommandOnUnit, LocksAtWhatTheUnitReportsAndConfirms)
{
    const PanelCommandCase& c = GetParam();
    // The panel stands at 6, 140 and 220, while the stored lock says 3, 150 and 160. As the two
    // sets share no value, the state afterwards shows which one the command used.
    seeded = std::make_unique<VirtualUnit>(QStringList{"--mode-switch", "6", "--levels", "140,220"});
    seedLock(*seeded, c.lockBefore, 3, 150, 160);
    // Starts only after the state file is written, so that the unit begins with the seeded lock.
    ASSERT_TRUE(seeded->start());
    ports.point(1, seeded->devicePath());
    ScriptedOperator op;
    // The port has not been opened or searched for: the command does that itself and leaves it
    // open, as checked at the end.
    ASSERT_TRUE(RunPanelCommand(c.command, *link, op));
    ASSERT_EQ(op.messages.size(), 1);
    EXPECT_EQ(op.messages[0].text, QString::fromLatin1(c.text));
    EXPECT_EQ(op.messages[0].icon, Icon::Information);
    const QJsonObject state = seeded->unitState();
    EXPECT_EQ(state.value("lock").toInt(), c.lockAfter);
    // Unlocking is checked by the lock alone; position and levels are compared only where the
    // command takes them from the panel.
    if (c.takesPanelValues) {
        EXPECT_EQ(state.value("modeSwitch").toInt(), 6);
        EXPECT_EQ(state.value("leftLevel").toInt(), 140);
        EXPECT_EQ(state.value("rightLevel").toInt(), 220);
    }
    EXPECT_TRUE(link->IsCommPortOpen());
}

// The messages give the meaning of the lock values: 0 is unlocked, 1 locks the mode switch, 2
// locks the mode switch and the levels. Locking is tried from an unlocked, a partly locked and a
// fully locked unit.
INSTANTIATE_TEST_SUITE_P(
    Commands, PanelCommandOnUnit,
    ::testing::Values(
        PanelCommandCase{"UnlockALockedUnit", PanelCommand::Unlock, 2, 0, false, "The Vorantix panel is unlocked."},
        PanelCommandCase{"LockModeSwitchOfAnUnlockedUnit", PanelCommand::LockModeSwitch, 0, 1, true,
                         "The Vorantix panel mode switch is locked."},
        PanelCommandCase{"LockAllOfAModeLockedUnitUnlocksItFirst", PanelCommand::LockAll, 1, 2, true,
                         "The Vorantix panel mode switch and level controls are locked."},
        PanelCommandCase{"LockAllOfAnAllLockedUnit", PanelCommand::LockAll, 2, 2, true,
                         "The Vorantix panel mode switch and level controls are locked."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinkOnUnit, PanelCommandWithoutAUnitReportsACommunicationsError)
{
    // No unit is started, so the search inside the command finds nothing and the panel is never
    // asked.
    ScriptedOperator op;
    EXPECT_FALSE(RunPanelCommand(PanelCommand::LockAll, *link, op));
    ASSERT_EQ(op.messages.size(), 1);
    EXPECT_EQ(op.messages[0].title, QStringLiteral("Communications Error!"));
    EXPECT_EQ(op.messages[0].text,
              QStringLiteral("Error finding the Vorantix.\rMake sure the Vorantix is connected and powered ON."));
    EXPECT_EQ(op.messages[0].icon, Icon::Critical);
}

// Without a unit the lock dialog's Retrieve shows exactly this, and keeps its levels.
TEST_F(LinkOnUnit, RetrievingLevelsWithoutAUnitShowsTheCommPortErrorWhole)
{
    ScriptedOperator op;
    std::array<int16_t, 2> levels{150, 230};
    EXPECT_FALSE(RetrieveLevelSettings(*link, op, levels));
    EXPECT_EQ(levels, (std::array<int16_t, 2>{150, 230}));
    ASSERT_EQ(op.messages.size(), 1);
    EXPECT_EQ(op.messages[0].title, QStringLiteral("COMM Port Error!"));
    EXPECT_EQ(op.messages[0].text, QStringLiteral("Communication Error.  Please make sure that the Vorantix is plugged "
                                                  "in, turned on, and connected to the computer"));
    EXPECT_EQ(op.messages[0].icon, Icon::Critical);
    EXPECT_EQ(op.messages[0].buttons, Buttons::Ok);
}

TEST_F(LinkOnUnit, RetrievingLevelsOfALevelLockedUnitWarnsAndKeepsTheDialogsLevels)
{
    seeded = std::make_unique<VirtualUnit>();
    // Lock 2 with stored levels of 150 and 160. Since the dialog holds 191 and 191, a value taken
    // over by mistake would show.
    seedLock(*seeded, 2, 3, 150, 160);
    ASSERT_TRUE(seeded->start());
    ports.point(1, seeded->devicePath());
    ScriptedOperator op;
    std::array<int16_t, 2> levels{191, 191};
    // The unit is found and answers here, yet the result is false: under this lock its levels are
    // not taken, and the operator gets a warning in place of the critical error for a missing
    // unit.
    EXPECT_FALSE(RetrieveLevelSettings(*link, op, levels));
    EXPECT_EQ(levels, (std::array<int16_t, 2>{191, 191}));
    ASSERT_EQ(op.messages.size(), 1);
    EXPECT_EQ(op.messages[0].title, QStringLiteral("Unable to Retreive Levels."));
    EXPECT_EQ(op.messages[0].icon, Icon::Exclamation);
}

// ---------------------------------------------------------------- filter upload

TEST_F(LinkOnUnit, UploadSendsTheImageTheUnitStoresAndChecksItsChecksum)
{
    // Block 3 is refused three times and accepted on the fourth send, so the upload has to succeed
    // in spite of re-sends.
    VirtualUnit& u = startUnit({"--nak-block", "3:3"});
    ASSERT_TRUE(link->DetermineCOMMPort());
    link->setFilterImagePath(filterImage());
    TraceRecorder trace;
    int16_t error = -1;
    EXPECT_TRUE(link->UploadFilterCoeffs(error));
    EXPECT_EQ(error, kLinkNoError);
    // The comparison covers the whole image, so a block stored twice or left out after the
    // refusals would be found.
    EXPECT_EQ(u.storedFilterImage(), test::readFile(filterImage())) << u.standardError().toStdString();
    // The progress counts blocks and not sends: it ends at 1792 although block 3 went out four
    // times.
    EXPECT_EQ(view.progressMaximum, 1792);
    EXPECT_EQ(view.progressValue, 1792);
    EXPECT_EQ(view.packetLabel, QStringLiteral("1792"));
    EXPECT_EQ(trace.countStartingWith("SendFileXModem: Re-send"), 3);  // block 3, four sends
    EXPECT_TRUE(view.commInfo.contains("Preparing Vorantix IV for Programming"));
    EXPECT_TRUE(view.commInfo.contains("Sending information to Vorantix IV"));
    EXPECT_TRUE(link->IsCommPortOpen());
}

// The Cancel press can be tied to a caption or to a block number. A case uses one of them, or
// neither when the unit itself causes the failure.
struct UploadFailureCase {
    const char* name;
    QStringList flags;
    const char* cancelWhen;  // CommInfo caption at which Cancel is pressed; "" none
    int cancelAtBlock;       // block at which Cancel is pressed; 0 none
    int16_t errorType;
    bool portOpenAfter;
    // Tells a port that closed because the line went away from one that the link closed after a
    // failure or a cancel.
    bool lineLost = false;  // the port closed because the far end hung up
};

class UploadFailure : public LinkOnUnit, public ::testing::WithParamInterface<UploadFailureCase> {};

TEST_P(UploadFailure, EndsWithItsErrorTypeAndTheUnitKeepsNoImage)
{
    const UploadFailureCase& c = GetParam();
    VirtualUnit& u = startUnit(c.flags);
    ASSERT_TRUE(link->DetermineCOMMPort());
    link->setFilterImagePath(filterImage());
    // Runs at each pump of the upload. The first character of an empty cancelWhen is the
    // terminating zero, and a block of 0 is excluded too, so cases without a cancel do not set the
    // flag. The block is compared with >= because a pump need not come at each single block.
    view.onPump = [&c, this](CommLink& l) {
        if ((*c.cancelWhen && view.commInfo.contains(QString::fromLatin1(c.cancelWhen)))
            || (c.cancelAtBlock > 0 && view.progressValue >= c.cancelAtBlock))
            l.bDownldCancel = true;
    };
    TraceRecorder trace;
    int16_t error = -1;
    EXPECT_FALSE(link->UploadFilterCoeffs(error));
    EXPECT_EQ(error, c.errorType);
    // A cancel at the prompts leaves the port open, since the unit can be answered and used again.
    // Once blocks are on their way the link closes it.
    EXPECT_EQ(link->IsCommPortOpen(), c.portOpenAfter);
    EXPECT_EQ(link->port().lineLost(), c.lineLost);
    EXPECT_TRUE(u.storedFilterImage().isEmpty());
    // Only the cancel during the prompts meets both conditions; the other cases end with the port
    // closed.
    if (c.portOpenAfter && error == kLinkCancelled) {
        // "nnn" declined the update the unit was asking about, and a flush brought it
        // back: it answers the next command.
        EXPECT_TRUE(u.waitForStandardError(QStringLiteral("filter update declined")))
            << u.standardError().toStdString();
        EXPECT_EQ(trace.count("FlushComm"), 1);
        QByteArray reply;
        EXPECT_TRUE(link->SendCommCommand("?PLR", "!PL", 7, reply, 0, 20));
    }
}

// Block 2 is refused ten times, which is more than the sender puts up with. The hang-up after
// block 20 gives the same error code, and only lineLost tells the two apart.
INSTANTIATE_TEST_SUITE_P(
    Cases, UploadFailure,
    ::testing::Values(
        UploadFailureCase{"CancelDuringThePrompts", {}, "Preparing Vorantix IV for Programming", 0, kLinkCancelled, true},
        UploadFailureCase{"CancelDuringTheTransfer", {}, "", 40, kLinkCancelled, false},
        UploadFailureCase{"BlockRefusedUntilTheSenderGivesUp", {"--nak-block", "2:10"}, "", 0, kLinkTransferFailed, false},
        UploadFailureCase{"UnitHangsUpMidTransfer", {"--hangup-after-block", "20"}, "", 0, kLinkTransferFailed, false,
                          true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinkOnUnit, WrongChecksumReportFailsWithErrorTypeZero)
{
    VirtualUnit& u = startUnit({"--corrupt-filter-checksum"});
    ASSERT_TRUE(link->DetermineCOMMPort());
    link->setFilterImagePath(filterImage());
    int16_t error = -1;
    EXPECT_FALSE(link->UploadFilterCoeffs(error));
    // The error code says no error although the call failed, so a caller must go by the return
    // value and not by the code alone.
    EXPECT_EQ(error, kLinkNoError);
    EXPECT_EQ(u.storedFilterImage(), test::readFile(filterImage()));  // the unit has it; the report lied
}

// ---------------------------------------------------------------- firmware

struct FirmwareCase {
    // With transfers set to false the update must still succeed: a unit that is up to date needs
    // no file.
    const char* name;
    QStringList flags;   // the unit's version and report form
    const char* fileVersion;
    bool transfers;
    int imageSize = 1024;
};

class FirmwareUpdateOnUnit : public LinkOnUnit, public ::testing::WithParamInterface<FirmwareCase> {};

TEST_P(FirmwareUpdateOnUnit, SendsTheFileOnlyWhenTheUnitIsOlder)
{
    const FirmwareCase& c = GetParam();
    VirtualUnit& u = startUnit(c.flags);
    const QString file = test::makeFirmwareFile(work.path(), QString::fromLatin1(c.fileVersion), c.imageSize);
    ASSERT_FALSE(file.isEmpty());
    ASSERT_TRUE(link->DetermineCOMMPort());
    // Read before the update, because the short form in the flags need not be the form in which
    // the unit reports its state.
    const QString versionBefore = u.unitState().value("firmwareVersion").toString();
    int16_t error = -1;
    EXPECT_TRUE(link->UpdateFirmware(file, false, error));
    EXPECT_EQ(error, kLinkNoError);
    if (c.transfers) {
        // The header is for the link's own use; the unit receives and stores only what follows it.
        EXPECT_EQ(u.storedFirmware(), test::readFile(file).mid(kFirmwareHeaderLength));
        EXPECT_EQ(u.unitState().value("firmwareVersion").toString(), QString::fromLatin1(c.fileVersion));
        EXPECT_TRUE(view.captions.contains("Upgrading Firmware"));
    } else {
        EXPECT_TRUE(u.storedFirmware().isEmpty());
        EXPECT_EQ(u.unitState().value("firmwareVersion").toString(), versionBefore);
        EXPECT_FALSE(view.captions.contains("Upgrading Firmware"));
        // The unit asks before it updates and has to be told no. Were the question left open, it
        // would take the next command for an answer.
        EXPECT_TRUE(u.waitForStandardError(QStringLiteral("firmware update declined")))
            << u.standardError().toStdString();
    }
    EXPECT_EQ(view.cancelStates.value(0), false);  // no Cancel while the versions are compared
    EXPECT_TRUE(link->IsCommPortOpen());
    // The unit is back at its command prompt.
    QByteArray reply;
    EXPECT_TRUE(link->SendCommCommand("?PLR", "!PL", 7, reply, 0, 20));
}

// The short form "01.03" stands for "0001.0003", so the parts must be compared as numbers.
// Compared as text, "01.02" would sort after "0001.0003", and the older unit would be passed over.
INSTANTIATE_TEST_SUITE_P(
    Versions, FirmwareUpdateOnUnit,
    ::testing::Values(
        FirmwareCase{"EqualLongForm", {"--firmware-version", "0001.0003"}, "0001.0003", false},
        FirmwareCase{"NewerUnitLongForm", {"--firmware-version", "0002.0000"}, "0001.0003", false},
        FirmwareCase{"EqualShortForm", {"--firmware-version", "01.03"}, "0001.0003", false},
        FirmwareCase{"OlderUnitLongForm", {"--firmware-version", "0001.0002"}, "0001.0003", true},
        FirmwareCase{"OlderUnitShortFormSmallerMinor", {"--firmware-version", "01.02"}, "0001.0003", true},
        FirmwareCase{"OlderUnitReportingMswLsw",
                     {"--firmware-version", "0001.0001", "--checksum-form", "msw"}, "0001.0003", true,
                     16384}),  // large enough for a two-digit high word
    [](const auto& info) { return std::string(info.param.name); });

struct FirmwareFailureCase {
    const char* name;
    // The 19 bytes are a version of 9 characters and a checksum text of 10, such as "0001.0003"
    // and "0xDEADBEEF". A shorter version has to be padded with blanks, or the checksum text would
    // move.
    QByteArray header;  // replaces the file's first 19 bytes; empty: file missing
    int16_t errorType;
    const char* unitVersionAfter;
};

class FirmwareFileFault : public LinkOnUnit, public ::testing::WithParamInterface<FirmwareFailureCase> {};

TEST_P(FirmwareFileFault, EndsWithItsErrorTypeAndInstallsNothing)
{
    VirtualUnit& u = startUnit({"--firmware-version", "0001.0001"});
    QString file = test::makeFirmwareFile(work.path(), QStringLiteral("0001.0003"));
    ASSERT_FALSE(file.isEmpty());
    // An empty header stands for the missing file. It is made first and then removed, so the path
    // is one that was valid a moment ago.
    if (GetParam().header.isEmpty()) {
        QFile::remove(file);
    } else {
        QByteArray bytes = test::readFile(file);
        // Replaces just the header and leaves the image behind it intact, so the fault lies in
        // what the file says about itself.
        bytes.replace(0, kFirmwareHeaderLength, GetParam().header);
        ASSERT_TRUE(test::writeFile(file, bytes));
    }
    ASSERT_TRUE(link->DetermineCOMMPort());
    int16_t error = -1;
    EXPECT_FALSE(link->UpdateFirmware(file, false, error));
    EXPECT_EQ(error, GetParam().errorType);
    // The promised checksum is compared only after the transfer. With the text that disagrees, the
    // unit therefore runs the new version already although the call reports a failure.
    EXPECT_EQ(u.unitState().value("firmwareVersion").toString(), QString::fromLatin1(GetParam().unitVersionAfter));
}

INSTANTIATE_TEST_SUITE_P(
    Files, FirmwareFileFault,
    ::testing::Values(FirmwareFailureCase{"MissingFile", {}, kLinkFirmwareFileError, "0001.0001"},
                      FirmwareFailureCase{"MalformedVersion", "1.3      0x00000000", kLinkFirmwareFileError,
                                          "0001.0001"},
                      // The image arrives intact, but the file promised another checksum.
                      FirmwareFailureCase{"ChecksumTextDisagrees", "0001.00030xDEADBEEF",
                                          kLinkFirmwareChecksumMismatch, "0001.0003"}),
    [](const auto& info) { return std::string(info.param.name); });

// There is no name here, so GoogleTest numbers these cases from 0.
struct VersionQueryCase {
    const char* unitVersion;
    const char* reported;
};

class FirmwareVersionQuery : public LinkOnUnit, public ::testing::WithParamInterface<VersionQueryCase> {};

// The link fills the short form up to four digits on each side, "02.07" becoming "0002.0007", so
// callers see a single form. Asking for the version must not leave the unit in a dialogue, hence
// the command at the end.
TEST_P(FirmwareVersionQuery, ReportsTheLongForm)
{
    startUnit({"--firmware-version", GetParam().unitVersion});
    ASSERT_TRUE(link->DetermineCOMMPort());
    QString version;
    EXPECT_TRUE(link->GetFirmwareVersion(version));
    EXPECT_EQ(version, QString::fromLatin1(GetParam().reported));
    QByteArray reply;
    EXPECT_TRUE(link->SendCommCommand("?PLR", "!PL", 7, reply, 0, 20));  // back at the command prompt
}

INSTANTIATE_TEST_SUITE_P(Forms, FirmwareVersionQuery,
                         ::testing::Values(VersionQueryCase{"0001.0003", "0001.0003"},
                                           VersionQueryCase{"02.07", "0002.0007"}));

// ---------------------------------------------------------------- manual update

class RecordingManualView : public ManualUpdateView {
public:
    // The texts are collected and not overwritten, so a test can look at the first and the last
    // one, or check that none was shown.
    void setCountdown(const QString& t) override { countdown << t; }
    void setFirmwareInfo(const QString& t) override { info << t; }
    void showTransferWindow() override { transferShown = true; }
    QStringList countdown, info;
    bool transferShown = false;
};

TEST_F(LinkOnUnit, ManualUpdateWaitsForThePowerOnPromptAt9600Baud)
{
    // The unit behaves as if CLEAR were held at power-on and gives its prompt after 300 ms. No
    // port search is made: the selected COM 1 already leads to it.
    VirtualUnit& u = startUnit({"--clear-held", "--clear-delay", "300", "--firmware-version", "0001.0001"});
    const QString file = test::makeFirmwareFile(work.path(), QStringLiteral("0001.0003"));
    RecordingManualView manual;
    int16_t error = -1;
    EXPECT_TRUE(ManualUpdateFirmware(*link, file, error, &manual))
        << "ErrorType " << error << u.standardError().toStdString();
    EXPECT_EQ(error, kLinkNoError);
    EXPECT_EQ(u.storedFirmware(), test::readFile(file).mid(kFirmwareHeaderLength));
    EXPECT_EQ(u.unitState().value("firmwareVersion").toString(), QStringLiteral("0001.0003"));
    // The countdown must start at 40 even when the unit answers soon after.
    EXPECT_EQ(manual.countdown.value(0), QStringLiteral("40"));
    EXPECT_TRUE(manual.transferShown);
    // The manual update leaves the port closed and the line settings at 57600 baud, so that later
    // operations do not run at the speed used for the prompt.
    EXPECT_FALSE(link->IsCommPortOpen());
    EXPECT_EQ(link->port().lineSettings(), LineSettings::Baud57600);
}

// The manual update window's numbered steps, word for word (two blanks after a full
// stop, and the one after "BYPASS position." that closes step 2).
TEST(ManualUpdateTexts, AreTheStepsWordForWord)
{
    EXPECT_EQ(ManualUpdateStep(1),
              QStringLiteral("To begin the manual firmware download first turn OFF the Vorantix IV.  Ensure that the "
                             "RS-232 cable is properly attached and that the correct COM Port is configured in the "
                             "Configuration Software."));
    EXPECT_EQ(ManualUpdateStep(2), QStringLiteral("Next, turn the Mode Selector Switch to the BYPASS position.  "));
    EXPECT_EQ(ManualUpdateStep(3), QStringLiteral("Click Next to Continue."));
    EXPECT_EQ(ManualUpdateStep(4),
              QStringLiteral("Now press and hold the CLEAR button on the Vorantix IV front panel while powering ON the "
                             "Vorantix IV unit.  Continue to hold the CLEAR button without releasing it until the "
                             "\"Upgrading Firmware\" window appears."));
    // Steps are numbered from 1 to 4; the numbers just outside give an empty text.
    EXPECT_TRUE(ManualUpdateStep(0).isEmpty());
    EXPECT_TRUE(ManualUpdateStep(5).isEmpty());
    EXPECT_EQ(ManualUpdateWaitingText(), QStringLiteral("Waiting for the Vorantix IV to respond."));
    EXPECT_EQ(ManualUpdateFailureText(kLinkNoResponse),
              QStringLiteral("Timed out waiting for Vorantix IV to be powered ON.  Try again.  If this problem "
                             "persists contact Brenmoor for further assistance."));
    EXPECT_EQ(ManualUpdateFailureText(kLinkTransferFailed),
              QStringLiteral("Error transferring firmware file.  Please try again.  If this problem persists "
                             "contact Brenmoor for further assistance."));
    // Codes other than the time-out and the failed transfer get the checksum text, kLinkNoError
    // included, so the function should be asked only after a failure.
    for (int16_t other : {kLinkFirmwareChecksumMismatch, kLinkNoError, kLinkPortNotOpen})
        EXPECT_EQ(ManualUpdateFailureText(other),
                  QStringLiteral("Firmware checksum error.  Please try again.  If this problem persists contact "
                                 "Brenmoor for further assistance."));
}

// After the manual procedure too, only the unit's version says it runs the new firmware.
TEST_F(LinkOnUnit, ManualUpdateOfAUnitThatKeepsItsOldFirmwareFails)
{
    VirtualUnit& u = startUnit({"--clear-held", "--clear-delay", "300", "--firmware-version", "0001.0001",
                                "--keep-old-firmware"});
    const QString file = test::makeFirmwareFile(work.path(), QStringLiteral("0001.0003"));
    RecordingManualView manual;
    int16_t error = -1;
    // The transfer itself goes through, but the version read afterwards is still the old one. That
    // is reported with the code for a checksum mismatch.
    EXPECT_FALSE(ManualUpdateFirmware(*link, file, error, &manual));
    EXPECT_EQ(error, kLinkFirmwareChecksumMismatch) << u.standardError().toStdString();
    EXPECT_EQ(u.unitState().value("firmwareVersion").toString(), QStringLiteral("0001.0001"));
    EXPECT_EQ(link->port().lineSettings(), LineSettings::Baud57600);
}

TEST_F(LinkOnUnit, ManualUpdateWithoutThePromptTimesOutWithErrorTypeFour)
{
    TickScope fast(5);  // 40 s of ticks in 2 s
    // Without --clear-held the unit starts normally and gives no power-on prompt, however long the
    // link waits.
    VirtualUnit& u = startUnit({"--firmware-version", "0001.0001"});
    const QString file = test::makeFirmwareFile(work.path(), QStringLiteral("0001.0003"));
    RecordingManualView manual;
    int16_t error = -1;
    EXPECT_FALSE(ManualUpdateFirmware(*link, file, error, &manual));
    EXPECT_EQ(error, kLinkNoResponse);
    EXPECT_TRUE(u.storedFirmware().isEmpty());
    // The count runs down to 0 and shows it, so the operator sees the whole time pass before the
    // failure.
    EXPECT_EQ(manual.countdown.first(), QStringLiteral("40"));
    EXPECT_EQ(manual.countdown.last(), QStringLiteral("0"));
    // The unit never asked: the CLEAR button must stay held, so no "ready" text is shown.
    EXPECT_TRUE(manual.info.isEmpty()) << manual.info.join(QLatin1Char('|')).toStdString();
    // The first 51 characters are the first sentence; the full text is checked word for word in
    // ManualUpdateTexts.
    EXPECT_EQ(ManualUpdateFailureText(error).left(51),
              QStringLiteral("Timed out waiting for Vorantix IV to be powered ON."));
}

TEST_F(LinkOnUnit, ManualUpdateCancelledDuringTheWaitSendsNothingAndShowsNoReadyText)
{
    // A unit that will prompt later: the operator gives up before it does.
    VirtualUnit& u = startUnit({"--clear-held", "--clear-delay", "5000", "--firmware-version", "0001.0001"});
    const QString file = test::makeFirmwareFile(work.path(), QStringLiteral("0001.0003"));
    class CancellingView : public RecordingManualView {
    public:
        // Asks for the cancel as soon as the first countdown text has been shown. The wait is then
        // sure to have begun, and the prompt is still far off.
        bool cancelRequested() override { return countdown.size() >= 1; }
    } manual;
    int16_t error = -1;
    EXPECT_FALSE(ManualUpdateFirmware(*link, file, error, &manual));
    EXPECT_EQ(error, kLinkCancelled);
    // A cancel must not look like an answer from the unit: no text about it, no transfer window,
    // nothing stored.
    EXPECT_TRUE(manual.info.isEmpty()) << manual.info.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(manual.transferShown);
    EXPECT_TRUE(u.storedFirmware().isEmpty());
    EXPECT_FALSE(link->IsCommPortOpen());
    // The line settings have to be put back on this way out too, not only after a finished update.
    EXPECT_EQ(link->port().lineSettings(), LineSettings::Baud57600);
}

}  // namespace
}  // namespace vx
