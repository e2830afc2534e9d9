// Tapscope's session against the virtual unit on a pseudo-terminal, through the real
// QSerialPort, with a short tick: start-up, readings and the faults of the cycle.

#include "tests/support/TapscopeTestSupport.h"

#include "tapscope/FirmwareCheck.h"
#include "tapscope/TapscopeTexts.h"

#include <QElapsedTimer>
#include <QSignalSpy>

namespace vx::tapscope {
namespace {

using namespace vx::test;

// Runs a session against a simulated unit and checks the requests, readings and messages that
// result. A test starts the unit with switches that pick a mode or a fault, loads the session,
// lets ticks pass until a condition holds, and then looks at the outcome. The unit and any
// scripted answers must be ready before loading, because the port search and its messages happen
// during that call. Signals from the session feed a display counter and a history of ticks, from
// which tests work out when a state began or a request went out.
const QString kCommsTitle = QStringLiteral("Communications Error!");
// Header failures during the cycle show exactly this text; the failed port search at start-up
// shows it with a further hint appended.
const QString kCommsText = QStringLiteral(
    "Error Finding Vorantix.  Please make sure the Vorantix is turned ON, the COM Port is set correctly, and the "
    "serial cable is not damaged.");

class OnUnit : public TapscopeOnUnit {
protected:
    // Returns void because ASSERT_TRUE can only be used in such a function. The port is the COM
    // number on which the session will find the unit.
    void startUnit(QStringList args, int port = 1)
    {
        unit = vx::test::startUnit(ports, port, std::move(args));
        ASSERT_TRUE(unit->isRunning());
    }

    // Writes a session file with a good signature first; tests that need another file, or none,
    // call loadAsIs() directly.
    bool load(const QByteArray& portItem = "1")
    {
        writeSession(folder.path(), "\"Vorantix IV\"", portItem);
        return loadAsIs();
    }
    bool loadAsIs()
    {
        // The signals are connected before load(), so that changes made during start-up reach the
        // history and the counter too.
        session = std::make_unique<TapscopeSession>(op, kTestTickMs);
        QObject::connect(session.get(), &TapscopeSession::displayRequested, [this] { ++displays; });
        QObject::connect(session.get(), &TapscopeSession::statusChanged, [this] {
            const int state = session->cycle().readState();
            history.push_back({session->ticks(), state, session->requestsSent()});
        });
        return session->load(folder.path());
    }
    // Filters are numbered from 1, as on the display, while the readings are indexed from 0.
    const FilterReading& shown(int filter) const { return session->cycle().displayReadings()[filter - 1]; }
    // Tick at which the cycle first entered `state` after `afterTick`.
    qint64 tickEntering(int state, qint64 afterTick = 0) const
    {
        // The previous state is tracked through rows up to afterTick as well, so a state already
        // held at that point is not taken for a new entry. With state 3 at ticks 10 and 11 and
        // state 0 at tick 12, asking for 0 after 10 gives 12, and asking for 3 after 10 gives -1.
        int previous = -1;
        for (const Tick& t : history) {
            if (t.tick > afterTick && t.state == state && previous != state)
                return t.tick;
            previous = t.state;
        }
        return -1;
    }
    // Ticks at which a request went out.
    QList<qint64> requestTicks() const
    {
        // The history holds running totals, so a request shows as a rise: totals 0, 1, 1, 2 at
        // ticks 3, 4, 5, 6 give ticks 4 and 6.
        QList<qint64> ticks;
        int sent = 0;
        for (const Tick& t : history) {
            if (t.requests > sent)
                ticks << t.tick;
            sent = t.requests;
        }
        return ticks;
    }
    // Counts what reached the unit, from its own log, independently of the session's counter. The
    // test that relies on it starts the unit with --verbose.
    int unitRequests() const { return int(unit->standardError().count(QStringLiteral("command ?VRX"))); }

    struct Tick {
        qint64 tick;
        int state;
        int requests;
    };

    // One row for each statusChanged signal, in order of arrival; both searches above depend on
    // that order.
    std::vector<Tick> history;
};

// --- start-up ---

TEST_F(OnUnit, OneStageReadingArrivesAndIsShown)
{
    startUnit({QStringLiteral("--mode-switch"), QString::number(kOneStageFixed)});
    ASSERT_TRUE(load());
    EXPECT_TRUE(session->firmwareOk());
    ASSERT_TRUE(runToDisplays(1));
    const FilterReading& r = shown(1);
    EXPECT_EQ(r.StageCount, 1);
    EXPECT_EQ(r.TapCount, 3600);
    EXPECT_EQ(r.HeaderWord, 0x0301);
    EXPECT_EQ(r.ZoomFactor, 1);
    // 0.5, -0.25, 0.125, ... at zoom 1 are bytes 64, -32, 16, ...
    EXPECT_EQ(std::vector<int>(r.Taps.begin(), r.Taps.begin() + 7), (std::vector<int>{64, -32, 16, -8, 4, -2, 1}));
    // A value halved at every tap would be 128 / 2^21 here, far below one step of a byte, so it
    // has to come out as zero.
    EXPECT_EQ(r.Taps[20], 0);
    EXPECT_TRUE(op.messages.isEmpty());
}

TEST_F(OnUnit, TwoStageReadingFillsBothFilters)
{
    startUnit({QStringLiteral("--mode-switch"), QString::number(kTwoStageFixed)});
    ASSERT_TRUE(load());
    // One display is enough for both filters, because a single request brings the two stages
    // together: 1000 and 2600 taps.
    ASSERT_TRUE(runToDisplays(1));
    EXPECT_EQ(shown(1).StageCount, 2);
    EXPECT_EQ(shown(1).TapCount, 1000);
    EXPECT_EQ(shown(1).Taps[0], 64);
    EXPECT_EQ(shown(2).StageCount, 2);
    EXPECT_EQ(shown(2).TapCount, 2600);
    EXPECT_EQ(shown(2).Taps[0], 127);  // pass-through 1.0 saturates
    EXPECT_EQ(shown(2).Taps[1], 0);
}

struct PortRuleCase {
    const char* name;
    const char* sessionFile;  // nullptr: none
    int unitPort;
    // The expected search order: the session file's port first, then the others upwards from 1
    // without repeating it. With port 2 in the file and the unit on 4, that is 2, 1, 3, 4.
    QList<int> tried;
    int iCommPort;
    bool notValidMessage;
};

class PortRule : public OnUnit, public ::testing::WithParamInterface<PortRuleCase> {};

TEST_P(PortRule, DecidesWhereTheSearchBegins)
{
    const PortRuleCase& c = GetParam();
    startUnit({}, c.unitPort);
    if (c.sessionFile) {
        QFile f(folder.filePath(QStringLiteral("Last Session.vrx")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.sessionFile);
    }
    // Loading succeeds even when the session file is not valid: the operator is told, and the
    // search goes on from port 1.
    ASSERT_TRUE(loadAsIs());
    EXPECT_EQ(session->triedPorts(), c.tried);
    EXPECT_EQ(session->iCommPort(), c.iCommPort);
    EXPECT_EQ(session->portNumber(), c.unitPort);
    if (c.notValidMessage) {
        ASSERT_EQ(op.messages.size(), 1);
        EXPECT_EQ(op.messages[0].text,
                  QDir::toNativeSeparators(folder.filePath(QStringLiteral("Last Session.vrx"))) + " is not valid file.");
        EXPECT_EQ(op.messages[0].title, QStringLiteral("File Open Error"));
        EXPECT_EQ(op.messages[0].icon, Icon::Critical);
        EXPECT_TRUE(op.messages[0].beepedBefore);
    } else {
        EXPECT_TRUE(op.messages.isEmpty());
    }
    // Nothing is written back: the session file is the configuration program's.
    if (c.sessionFile) {
        QFile f(folder.filePath(QStringLiteral("Last Session.vrx")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray(c.sessionFile));
    }
}

// In the last row the 5 under the foreign signature is ignored: the search begins at 1 and reaches
// the unit on 3.
INSTANTIATE_TEST_SUITE_P(
    TapscopeSession, PortRule,
    ::testing::Values(
        PortRuleCase{"NoSessionFileStartsAtCom1", nullptr, 1, {1}, 1, false},
        PortRuleCase{"Port12StartsAtCom1", "\"Vorantix IV\"\r\n12\r\n", 1, {1}, 1, false},
        PortRuleCase{"UnitOnCom4SessionCom2", "\"Vorantix IV\"\r\n2\r\n", 4, {2, 1, 3, 4}, 4, false},
        PortRuleCase{"NotASettingsFileSearchesFromCom1", "\"Something\"\r\n5\r\n", 3, {1, 2, 3}, 3, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OnUnit, NoUnitAnywhereAsksRetryOrCancelAndCancelEndsTheProgram)
{
    // The answers are used in order and must be set before load(), which asks its questions before
    // it returns: Retry starts a second search, Cancel ends it.
    op.answers = {Answer::Retry, Answer::Cancel};
    EXPECT_FALSE(load("1"));
    ASSERT_EQ(op.messages.size(), 2);
    const ScriptedTapscopeOperator::Shown& m = op.messages[0];
    EXPECT_EQ(m.text, kCommsText + " \rFilter coefficients may be in the process of downloading from the Filter "
                                   "DownloadUtility.  If so, please wait for it to finish then retry.");
    EXPECT_EQ(m.title, kCommsTitle);
    EXPECT_EQ(m.buttons, Buttons::RetryCancel);
    // Why each port was refused is there for the operator to unfold.
    EXPECT_TRUE(m.details.contains(QStringLiteral("COM4: %1 does not exist").arg(ports.absentDevice(4))))
        << m.details.toStdString();
    EXPECT_EQ(session->triedPorts().size(), 18);  // Retry searched all nine again
    // A start-up that failed must not leave the tick running, since there is no unit to read.
    EXPECT_FALSE(session->timerRunning());
}

TEST_F(OnUnit, OlderFirmwareThanTheFileEndsTheStartUp)
{
    // The version is chosen to be lower than that of the firmware file the session finds; no file
    // is written here, so the test depends on the one in the data folder.
    startUnit({QStringLiteral("--firmware-version"), QStringLiteral("0001.0002")});
    EXPECT_FALSE(load());
    ASSERT_EQ(op.messages.size(), 1);
    EXPECT_EQ(op.messages[0].text,
              QStringLiteral("This is not the most current version of firmware. To upgrade the firmware, close the "
                             "Tapscope program, start the Ridive Dorovevo Radurer, and program the filters.  Firmware "
                             "will be updated during this process"));
    EXPECT_EQ(op.messages[0].title, QStringLiteral("Vorantix IV Tapscope - Old Firmware"));
    EXPECT_EQ(op.messages[0].icon, Icon::Exclamation);
    EXPECT_FALSE(session->timerRunning());
}

// The firmware file is looked for in the current directory first, then in the data
// folder: one in the current directory wins, and a malformed one is a read error.
struct FirmwareFileCase {
    const char* name;
    QByteArray head;
    const char* message;
};

class FirmwareFileLookup : public OnUnit, public ::testing::WithParamInterface<FirmwareFileCase> {};

TEST_P(FirmwareFileLookup, TheCurrentDirectoryComesFirst)
{
    startUnit({});
    // The current directory belongs to the whole process. It is put back right after load() and
    // before the results are checked, so a failed check cannot leave later tests in a temporary
    // folder that is about to be deleted.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    {
        QFile f(folder.filePath(QStringLiteral("vorantix.fwr")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(GetParam().head + "0x00000000");
    }
    EXPECT_EQ(FindFirmwareFile(), folder.filePath(QStringLiteral("vorantix.fwr")));
    const bool loaded = load();
    QDir::setCurrent(previous);
    EXPECT_FALSE(loaded);
    ASSERT_EQ(op.messages.size(), 1);
    // Both rows make load() fail, so only the start of the message tells old firmware from an
    // unreadable file.
    EXPECT_TRUE(op.messages[0].text.startsWith(QString::fromLatin1(GetParam().message)));
}

INSTANTIATE_TEST_SUITE_P(TapscopeSession, FirmwareFileLookup,
                         ::testing::Values(FirmwareFileCase{"NewerFileMakesTheUnitOld", "0002.0000",
                                                            "This is not the most current version"},
                                           FirmwareFileCase{"MalformedFileIsAReadError", "2.0", "File Read Error"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OnUnit, WithoutAFileInTheCurrentDirectoryTheDataFolderHasIt)
{
    // Holds only while the directory the tests run in has no vorantix.fwr of its own, because that
    // one would be found first.
    EXPECT_EQ(FindFirmwareFile(), QDir(DataFolder()).absoluteFilePath(QStringLiteral("vorantix.fwr")));
    EXPECT_TRUE(QFileInfo(FindFirmwareFile()).isFile());
}

// --- the reading cycle's faults ---

struct UnitTimeoutCase {
    int taps;
    // The wait grows with the announced count: 1 tick for 75 taps, 3 for 225.
    int ticks;  // from the tick that read the header to the data failure
};

class DataTimeoutOnUnit : public OnUnit, public ::testing::WithParamInterface<UnitTimeoutCase> {};

TEST_P(DataTimeoutOnUnit, FollowsTheTapCountRounded)
{
    // With --vrx-header-only the announced taps never arrive, so the reading can only end by its
    // timeout.
    startUnit({QStringLiteral("--mode-switch"), QString::number(kOneStageFixed), QStringLiteral("--vrx-header-only"),
               QStringLiteral("--vrx-taps"), QString::number(GetParam().taps)});
    ASSERT_TRUE(load());
    ASSERT_TRUE(runTicks(*session, [&] { return session->cycle().dataFailures() >= 1; }, 40));
    const qint64 header = tickEntering(3);
    // The search for state 0 starts after the header, because an earlier stay in that state would
    // otherwise be taken for the failure.
    const qint64 failure = tickEntering(0, header);
    EXPECT_EQ(failure - header, GetParam().ticks);
    EXPECT_EQ(displays, 0);
}

INSTANTIATE_TEST_SUITE_P(TapscopeSession, DataTimeoutOnUnit,
                         ::testing::Values(UnitTimeoutCase{75, 1}, UnitTimeoutCase{225, 3}),
                         [](const auto& info) { return "Taps" + std::to_string(info.param.taps); });

TEST_F(OnUnit, WrongHeaderChecksumHoldsTheNextRequestFor38Ticks)
{
    startUnit({QStringLiteral("--mode-switch"), QString::number(kOneStageFixed),
               QStringLiteral("--vrx-bad-header-checksum")});
    ASSERT_TRUE(load());
    ASSERT_TRUE(runTicks(*session, [&] { return requestTicks().size() >= 2; }, 60));
    // State 5 is entered when the bad header is noticed, and the wait is counted from there:
    // entered at tick 4, it would put the second request at tick 42.
    const qint64 header = tickEntering(5);
    EXPECT_EQ(requestTicks()[1] - header, 38);
    EXPECT_EQ(displays, 0);
    EXPECT_TRUE(op.messages.isEmpty());
}

TEST_F(OnUnit, WrongDataChecksumAfterGoodReadingsKeepsTheLastGoodPlot)
{
    // The first two replies are good and later ones carry a wrong data checksum; 500 taps keep
    // each reading short.
    startUnit({QStringLiteral("--mode-switch"), QString::number(kTwoStageFixed), QStringLiteral("--vrx-good"),
               QStringLiteral("2"), QStringLiteral("--vrx-bad-data-checksum"), QStringLiteral("--vrx-taps"),
               QStringLiteral("500")});
    ASSERT_TRUE(load());
    ASSERT_TRUE(runToDisplays(2));
    // A copy rather than a reference, so that it keeps the last good values while the session runs
    // on.
    const FilterReading before = shown(1);
    bool rereadShown = false;
    QObject::connect(session.get(), &TapscopeSession::statusChanged, [&] {
        // The caption may be replaced by a later one, so having seen it once is remembered instead
        // of looking only at the end.
        rereadShown = rereadShown || session->cycle().lampCaption() == QStringLiteral("Reread  Data");
    });
    // Five requests are the two good ones plus at least two completed bad readings, enough to show
    // that repeated failures leave the plot alone.
    ASSERT_TRUE(runTicks(*session, [&] { return session->requestsSent() >= 5; }, 200));
    EXPECT_TRUE(rereadShown);
    EXPECT_EQ(displays, 2);
    EXPECT_EQ(session->cycle().readingsDisplayed(), 2);
    EXPECT_EQ(shown(1).TapCount, 500);
    EXPECT_EQ(shown(1).Taps, before.Taps);
    EXPECT_TRUE(op.messages.isEmpty());
}

TEST_F(OnUnit, SevenSilentHeadersGiveExactlyOneMessage)
{
    startUnit({QStringLiteral("--vrx-silent")});
    ASSERT_TRUE(load());
    ASSERT_TRUE(runTicks(*session, [&] { return !op.messages.isEmpty(); }, 120));
    EXPECT_EQ(op.messages.size(), 1);
    EXPECT_EQ(op.messages[0].text, kCommsText);
    EXPECT_EQ(op.messages[0].title, kCommsTitle);
    // The seventh failure raises the message, and none of the six before it does.
    EXPECT_EQ(session->requestsSent(), 7);
    EXPECT_EQ(session->cycle().commPicture(), ReadingCycle::kNoCommPicture);
    // The count starts again: six more silent requests stay quiet.
    ASSERT_TRUE(runTicks(*session, [&] { return session->requestsSent() >= 13; }, 120));
    // Requests 8 to 13 are only six failures of the new count; the next message would be due with
    // request 14.
    EXPECT_EQ(op.messages.size(), 1);
}

TEST_F(OnUnit, AMessageOpenForTenTicksIsShownOnceAndNoRequestGoesOutMeanwhile)
{
    startUnit({QStringLiteral("--vrx-silent"), QStringLiteral("--verbose")});
    ASSERT_TRUE(load());
    // The -1 marks that the handler has not run, so the checks for 0 below cannot pass by
    // accident.
    int requestsWhileOpen = -1;
    int unitRequestsWhileOpen = -1;
    qint64 ticksWhileOpen = 0;
    op.onMessage = [&](const ScriptedTapscopeOperator::Shown&) {
        const qint64 opened = session->ticks();
        const int requests = session->requestsSent();
        const int atUnit = unitRequests();
        // Waiting here keeps the message open while the event loop goes on running, so the
        // session's timer keeps firing as it would behind a real dialog.
        EXPECT_TRUE(QTest::qWaitFor([&] { return session->ticks() >= opened + 10; }, 10000));
        ticksWhileOpen = session->ticks() - opened;
        requestsWhileOpen = session->requestsSent() - requests;
        unitRequestsWhileOpen = unitRequests() - atUnit;
    };
    ASSERT_TRUE(runTicks(*session, [&] { return !op.messages.isEmpty(); }, 120));
    EXPECT_EQ(ticksWhileOpen, 10);  // ticks went on arriving
    EXPECT_EQ(op.messages.size(), 1);
    EXPECT_EQ(requestsWhileOpen, 0);
    EXPECT_EQ(unitRequestsWhileOpen, 0);
    EXPECT_FALSE(session->messageOpen());
}

// The values sit just above the 3600 taps a filter can hold and at the largest signed 16-bit
// number.
class OversizedTapCountOnUnit : public OnUnit, public ::testing::WithParamInterface<int> {};

TEST_P(OversizedTapCountOnUnit, IsRefusedAndNothingIsShown)
{
    startUnit({QStringLiteral("--mode-switch"), QString::number(kOneStageFixed), QStringLiteral("--vrx-taps"),
               QString::number(GetParam())});
    ASSERT_TRUE(load());
    // Waiting for a second failure shows that the cycle asks again after a refusal and refuses the
    // next reply as well.
    ASSERT_TRUE(runTicks(*session, [&] { return session->cycle().dataFailures() >= 2; }, 120));
    EXPECT_EQ(displays, 0);
    EXPECT_EQ(session->cycle().readingsDisplayed(), 0);
    EXPECT_EQ(shown(1).TapCount, 0);
}

INSTANTIATE_TEST_SUITE_P(TapscopeSession, OversizedTapCountOnUnit, ::testing::Values(3601, 32767));

TEST_F(OnUnit, AZoomChosenWhileAReadingIsInFlightShowsThatReadingAtItsOwnZoom)
{
    startUnit({QStringLiteral("--mode-switch"), QString::number(kOneStageFixed)});
    ASSERT_TRUE(load());
    ASSERT_TRUE(runToDisplays(1));
    const int sent = session->requestsSent();
    // The zoom has to change between a request and its reply, so the test first waits for a new
    // request to leave.
    ASSERT_TRUE(runTicks(*session, [&] { return session->requestsSent() > sent; }, 10));
    session->chooseZoom(5);  // the request with zoom 1 is out
    EXPECT_TRUE(session->zoomLocked());
    ASSERT_TRUE(runToDisplays(2));
    EXPECT_EQ(shown(1).ZoomFactor, 1);
    EXPECT_EQ(shown(1).Taps[0], 64);
    // The choice is still pending after this display, because only the next request can carry it
    // to the unit.
    EXPECT_TRUE(session->cycle().zoomPending());
    ASSERT_TRUE(runToDisplays(3));
    EXPECT_EQ(shown(1).ZoomFactor, 5);
    // 0.5 x 5 x 128 is 320, which is cut to 127; tap 2 stays within range and shows the exact
    // scale.
    EXPECT_EQ(shown(1).Taps[0], 127);  // 0.5 x 5 saturates
    EXPECT_EQ(shown(1).Taps[2], 80);   // 0.125 x 5 x 128
    EXPECT_FALSE(session->cycle().zoomPending());
}

TEST_F(OnUnit, TwoStageReadingFollowedByAFilterSwitchKeepsEachReadingsZoom)
{
    startUnit({QStringLiteral("--mode-switch"), QString::number(kTwoStageFixed)});
    ASSERT_TRUE(load());
    session->chooseZoom(5);  // filter 1 on display
    ASSERT_TRUE(runToDisplays(1));
    EXPECT_EQ(shown(1).ZoomFactor, 5);
    // A request carries one zoom for the whole reading, so filter 2 comes at 5 as well although
    // its own choice is 1.
    EXPECT_EQ(shown(2).ZoomFactor, 5);  // read with the same request
    EXPECT_EQ(shown(2).Taps[0], 127);
    session->setDisplayedFilter(2);     // filter 2's own choice is zoom 1
    ASSERT_TRUE(runToDisplays(2));
    EXPECT_EQ(shown(2).ZoomFactor, 1);
    // A coefficient of 1.0 saturates at either zoom, so this byte cannot tell them apart; the zoom
    // factor and the 64 in filter 1 do.
    EXPECT_EQ(shown(2).Taps[0], 127);
    EXPECT_EQ(shown(1).ZoomFactor, 1);
    EXPECT_EQ(shown(1).Taps[0], 64);
}

// The unit's link goes when the unit stops (an adapter's does when it is pulled). COM1
// then falls back on a serial port of the machine, here a device of the test's own with
// a unit of its own on it: a run must never open it, only find its unit again.
TEST_F(OnUnit, ALostPortIsReportedOnceNeverReopensAnotherDeviceAndResumesWhenTheUnitIsBack)
{
    startUnit({QStringLiteral("--mode-switch"), QString::number(kOneStageFixed)});
    ASSERT_TRUE(load());
    ASSERT_TRUE(runToDisplays(1));
    // Started only once the session is already reading from its own unit, so that this device is
    // there to be found when COM1 loses its link.
    vx::test::VirtualUnit other({QStringLiteral("--verbose")}, ports.fallback(0));
    ASSERT_TRUE(other.start()) << other.standardError().toStdString();
    ASSERT_TRUE(QFileInfo(ports.fallback(0)).isSymLink());

    unit->stop();  // the line hangs up and the link goes with the device
    // The link must really be gone; otherwise COM1 would not fall back and the test would prove
    // nothing.
    ASSERT_FALSE(QFileInfo(ports.link(1)).isSymLink());
    ASSERT_TRUE(runTicks(*session, [&] { return !op.messages.isEmpty(); }, 40));
    const qint64 reported = session->ticks();
    // Forty more ticks give a repeated message time to appear before the count is checked.
    ASSERT_TRUE(runTicks(*session, [&] { return session->ticks() >= reported + 40; }, 45));
    ASSERT_EQ(op.messages.size(), 1);
    EXPECT_EQ(op.messages[0].title, kCommsTitle);
    EXPECT_TRUE(op.messages[0].details.contains(ports.link(1))) << op.messages[0].details.toStdString();
    EXPECT_EQ(session->cycle().readState(), 0);
    // This unit logs the commands it receives, so a log without one shows that the session sent it
    // nothing.
    EXPECT_FALSE(other.standardError().contains(QStringLiteral("command"))) << other.standardError().toStdString();

    ASSERT_TRUE(unit->start());  // back on its link, with another device behind it
    // The counter still holds the display from before the loss, so 2 means one new reading through
    // the restored link.
    ASSERT_TRUE(runToDisplays(2, 80));
    EXPECT_EQ(op.messages.size(), 1);
    EXPECT_FALSE(other.standardError().contains(QStringLiteral("command"))) << other.standardError().toStdString();
}

// At cable speed the rest of a refused reply is still arriving when the cycle is ready
// to ask again: it is let through first, so it is never read as headers (which would
// end in "Communications Error!") and no second reply queues behind it.
TEST_F(OnUnit, ARefusedTapCountAtCableSpeedDrainsAndEndsInRetrieveDataError)
{
    startUnit({QStringLiteral("--mode-switch"), QString::number(kOneStageFixed), QStringLiteral("--pace"),
               QStringLiteral("--vrx-taps"), QStringLiteral("32767"), QStringLiteral("--verbose")});
    ASSERT_TRUE(load());
    QElapsedTimer clock;
    clock.start();
    QList<qint64> sentAtMs;
    int headerFailures = 0;
    QObject::connect(session.get(), &TapscopeSession::statusChanged, [&] {
        // One time is noted whenever the request total passes the number already noted, so entry i
        // belongs to request i + 1.
        if (session->requestsSent() > sentAtMs.size())
            sentAtMs << clock.elapsed();
        // The largest value is kept because the failure count can return to zero before the test
        // looks at it.
        headerFailures = std::max(headerFailures, session->cycle().headerFailures());
    });
    // A limit in real time rather than ticks: six paced replies of about 5.7 s each already take
    // some 34 s.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !op.messages.isEmpty(); }, 100000));

    ASSERT_EQ(op.messages.size(), 1);
    EXPECT_EQ(op.messages[0].text, QStringLiteral("Retrieve Data Error"));
    EXPECT_EQ(op.messages[0].title, QStringLiteral("Error"));
    EXPECT_EQ(op.messages[0].details,
              QStringLiteral("The unit announced 32767 taps for filter 1; a filter holds at most 3600."));
    EXPECT_EQ(headerFailures, 0);
    EXPECT_EQ(session->requestsSent(), 6);
    // A reply of 32777 bytes takes 5.7 s at 57600 baud; no request goes out before it is in.
    ASSERT_EQ(sentAtMs.size(), 6);
    // The reply is the 32767 taps plus ten more bytes; at ten bits a byte that is 327770 / 57600,
    // about 5.69 s. The limit of 5000 ms leaves room because the times are taken when the status
    // signal arrives, not when the line goes quiet.
    for (int i = 1; i < sentAtMs.size(); ++i)
        EXPECT_GE(sentAtMs[i] - sentAtMs[i - 1], 5000) << "request " << i + 1;
    EXPECT_EQ(displays, 0);
}

// A stage count other than 1 or 2 is a failed reading: the sixth says so, and what the
// unit sent, instead of a cycle that asks for ever and tells nothing.
class StageCountOnUnit : public OnUnit, public ::testing::WithParamInterface<int> {};

TEST_P(StageCountOnUnit, OtherThanOneOrTwoIsAFailedReadingThatIsReported)
{
    startUnit({QStringLiteral("--mode-switch"), QString::number(kOneStageFixed), QStringLiteral("--vrx-stages"),
               QString::number(GetParam()), QStringLiteral("--verbose")});
    ASSERT_TRUE(load());
    ASSERT_TRUE(runTicks(*session, [&] { return !op.messages.isEmpty(); }, 400));
    ASSERT_EQ(op.messages.size(), 1);
    EXPECT_EQ(op.messages[0].text, QStringLiteral("Retrieve Data Error"));
    EXPECT_EQ(op.messages[0].details,
              QStringLiteral("The unit announced %1 filter stages; a reading holds 1 or 2.").arg(GetParam()));
    // As with a refused tap count, the sixth failed reading is the one that raises the message.
    EXPECT_EQ(session->requestsSent(), 6);
    EXPECT_EQ(displays, 0);
    EXPECT_EQ(session->cycle().readingsDisplayed(), 0);
}

// 0 and 3 are the neighbours of the two accepted counts, and 255 is the largest value of a byte.
INSTANTIATE_TEST_SUITE_P(TapscopeSession, StageCountOnUnit, ::testing::Values(0, 3, 255));

}  // namespace
}  // namespace vx::tapscope
