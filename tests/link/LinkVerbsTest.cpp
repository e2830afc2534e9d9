// The command-line verbs of the device link, run as the real program against the
// virtual unit, with a settings file on disk and a private ports folder.

#include "tests/support/LinkTestSupport.h"
#include "tests/support/VirtualUnit.h"
#include "tests/support/CliRunner.h"
#include "tests/support/ScriptedOperator.h"
#include "config/SettingsFile.h"
#include "link/FirmwareReports.h"

#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace vx {
namespace {

using test::PortsFolder;
using test::ScriptedOperator;
using test::VirtualUnit;

using test::CliRun;

// Runs the command-line tool as a separate process and judges it from outside: by its exit code,
// by its two output streams and by what the virtual unit holds afterwards. A typical test starts a
// unit, maps a COM number to the unit's device path through the ports folder, runs a verb with
// cli() and then compares the text and the unit's state. Tests on missing or malformed ports start
// no unit. The unit must be started and mapped before cli() is called, because the tool looks for
// the port while it runs. The temporary folder is shared: it holds the settings and firmware files
// and is the tool's working directory.
class LinkVerbs : public ::testing::Test {
protected:
    // The tool runs inside the temporary folder, so a relative output such as "Filter.bin" lands
    // where the tests read it back. The input bytes become its standard input, which is how a test
    // answers a question.
    CliRun cli(const QStringList& args, const QByteArray& input = {})
    {
        return test::runCli(args, {work.path(), input});
    }
    // Replaces any unit started earlier, so a returned reference is valid until the next call or
    // the end of the test.
    VirtualUnit& startUnit(const QStringList& flags = {}, int port = 1)
    {
        unit = std::make_unique<VirtualUnit>(flags);
        // A failed start is recorded with EXPECT, since the ASSERT macros cannot be used in a
        // function that returns a value; the test carries on and fails here.
        EXPECT_TRUE(unit->start()) << unit->standardError().toStdString();
        ports.point(port, unit->devicePath());
        return *unit;
    }
    // A settings file for port `port` with the panel locked at "C", levels 150/230.
    QString settingsFile(int port)
    {
        Model model = test::unitReadyModel();
        model.settings.iCommPort = int16_t(port);
        // Lock 2 means that both the mode switch and the level controls are locked. The tests look
        // for this same number in the unit's state after programming.
        model.settings.PanelLock = 2;
        model.settings.ModeSwitch = 6;
        model.settings.InputLevel = {150, 230};
        const QString path = work.filePath(QStringLiteral("session.vrx"));
        ScriptedOperator op;
        EXPECT_TRUE(WriteSettingsFile(model, path, op));
        return path;
    }

    // Members are destroyed in reverse order, so the unit goes first, while the ports folder and
    // the temporary folder still exist.
    PortsFolder ports;
    QTemporaryDir work;
    std::unique_ptr<VirtualUnit> unit;
};

TEST_F(LinkVerbs, ProgramRunsTheWholeSequenceAndExitsZeroOnSuccess)
{
    // The unit sits on COM 3 and the settings file names port 3, so the run cannot pass by finding
    // a unit on port 1.
    VirtualUnit& u = startUnit({}, 3);
    // With --yes the question needs no answer on standard input; compare the test that leaves it
    // out and types "n".
    const CliRun r = cli({"program", settingsFile(3), "--yes"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("Success!: Vorantix IV Updated.")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("] 1792/1792 blocks"));
    // A byte-for-byte comparison with the file the run left behind shows that no block was lost,
    // repeated or reordered on the way.
    EXPECT_EQ(u.storedFilterImage(), test::readFile(work.filePath("Filter.bin")));
    const QJsonObject state = u.unitState();
    EXPECT_EQ(state.value("lock").toInt(), 2);
    EXPECT_EQ(state.value("modeSwitch").toInt(), 6);
    EXPECT_EQ(state.value("leftLevel").toInt(), 150);
}

TEST_F(LinkVerbs, ProgramWhoseChecksumReportDisagreesFailsAndSaysSo)
{
    // The unit took the image but did not confirm it: the tool must not end silently.
    startUnit({"--corrupt-filter-checksum"});
    const CliRun r = cli({"program", settingsFile(1), "--yes"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(r.err.contains("Success!"));
    // A message is printed as its title, a colon and its text. The same text has carriage returns
    // between its sentences in ProgrammingSequenceTest.cpp; on the terminal they appear as
    // newlines.
    EXPECT_TRUE(r.err.contains("Filter Checksum Error: The Vorantix IV did not confirm the coefficients it "
                               "received: its filter checksum does not match the data sent.\nThe filters stored "
                               "in the Vorantix IV may not be valid.\nProgram the Vorantix IV again.\n"))
        << r.err.toStdString();
}

TEST_F(LinkVerbs, ProgramAnsweredNoOnTheTerminalChangesNothing)
{
    VirtualUnit& u = startUnit();
    const CliRun r = cli({"program", settingsFile(1)}, "n\n");
    // Declining counts as a failure for the shell: the exit code is 1 although no error occurred.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Program All Filters?"));
    EXPECT_TRUE(u.storedFilterImage().isEmpty());
    // The session asks for lock 2, so a lock still at 0 shows that the settings were not sent
    // ahead of the answer.
    EXPECT_EQ(u.unitState().value("lock").toInt(), 0);
}

// One way for the port to fail. The name becomes the test's suffix, the arguments are appended to
// the command line, and the explanation is a piece of text that must appear on stderr.
struct RefusedPortCase {
    const char* name;
    QStringList portArgs;
    const char* explanation;
};

class LinkVerbsWithoutUnit : public LinkVerbs, public ::testing::WithParamInterface<RefusedPortCase> {};

TEST_P(LinkVerbsWithoutUnit, SayWhichPortFailedAndHowToFixIt)
{
    QStringList args{"program", settingsFile(1), "--yes"};
    // An empty list appends nothing, which leaves the tool without --port and with the COM ports
    // to try; no unit has been mapped to one.
    args << GetParam().portArgs;
    const CliRun r = cli(args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Communications Error!")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QString::fromLatin1(GetParam().explanation))) << r.err.toStdString();
}

// A path given by hand that does not exist earns a hint to make a link, while a search that finds
// nothing gets the general programming error. Both share the title checked in the test body.
INSTANTIATE_TEST_SUITE_P(
    Ports, LinkVerbsWithoutUnit,
    ::testing::Values(RefusedPortCase{"MissingDevice", {"--port", "/nonexistent/ttyUSB9"}, "ln -s /dev/ttyUSB0"},
                      RefusedPortCase{"NoUnitOnAnyComPort", {}, "Error Programming Vorantix."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinkVerbs, BusyPortIsExplained)
{
    startUnit();
    SerialPortFacility holder;  // another program holds the port
    holder.setDeviceOverride(unit->devicePath());
    // The port stays open in this process for the whole run of the tool. ASSERT is used because
    // without a holder the rest of the test would prove nothing.
    ASSERT_TRUE(holder.open());
    const CliRun r = cli({"lock-settings", "--port", unit->devicePath()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("in use by another program")) << r.err.toStdString();
}

TEST_F(LinkVerbs, LockAllThenLockSettingsShowsTheUnitsLock)
{
    // The switch position and levels are set on the unit itself, so the values printed later must
    // have been read from it; there is no settings file in this test.
    VirtualUnit& u = startUnit({"--mode-switch", "5", "--levels", "140,200"}, 2);
    CliRun r = cli({"lock", "all", "--port", "COM2"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The confirmation of a lock goes to stderr, while the report asked for with lock-settings
    // goes to stdout.
    EXPECT_TRUE(r.err.contains("The Vorantix panel mode switch and level controls are locked."));
    EXPECT_EQ(u.unitState().value("lock").toInt(), 2);
    r = cli({"lock-settings", "--port", "COM2"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.outText().contains("lock: 2 (Mode Switch and Level Controls Locked)")) << r.outText().toStdString();
    EXPECT_TRUE(r.outText().contains("mode switch: 5 (B)"));
    // Both printed levels fit half a decibel per step with 191 as 0 dB: (140 - 191) / 2 = -25.5
    // and (200 - 191) / 2 = 4.5.
    EXPECT_TRUE(r.outText().contains("left level: 140 (-25.5 dB)"));
    EXPECT_TRUE(r.outText().contains("right level: 200 (4.5 dB)"));
    // The device path is used here where "COM2" was used before, so both ways of naming a port are
    // shown to reach the same unit.
    r = cli({"lock", "unlock", "--port", u.devicePath()});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(u.unitState().value("lock").toInt(), 0);
}

TEST_F(LinkVerbs, FirmwareVersionPrintsTheLongForm)
{
    startUnit({"--firmware-version", "02.11"});
    const CliRun r = cli({"firmware-version"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Each half of the version is padded to four digits, so "02.11" becomes "0002.0011". The
    // comparison covers the whole of stdout, apart from surrounding white space.
    EXPECT_EQ(r.outText().trimmed(), QStringLiteral("0002.0011"));
}

TEST_F(LinkVerbs, PortSearchShowsEachPortAndAttemptOnOneLineOfStderr)
{
    // This unit is kept in a local variable because the fixture holds one unit at a time and
    // startUnit() below needs that place for the one that answers.
    VirtualUnit silent({"--silent"});
    ASSERT_TRUE(silent.start()) << silent.standardError().toStdString();
    ports.point(1, silent.devicePath());
    startUnit({"--firmware-version", "02.11"}, 2);
    const CliRun r = cli({"firmware-version"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Attempts 1 and 3 on COM 1 show that a port without an answer is tried to the end, and the
    // COM 2 step shows that the search then moves on. The leading carriage return makes each step
    // overwrite the one before it.
    for (const char* step : {"\rLooking for the Vorantix IV on COM 1 (port 1 of 9, attempt 1 of 3)",
                             "\rLooking for the Vorantix IV on COM 1 (port 1 of 9, attempt 3 of 3)",
                             "\rLooking for the Vorantix IV on COM 2 (port 2 of 9, attempt 1 of 3)"})
        EXPECT_TRUE(r.err.contains(QString::fromLatin1(step))) << step << "\n" << r.err.toStdString();
    // The line is ended before anything else is written.
    EXPECT_TRUE(r.err.endsWith("\n")) << r.err.toStdString();
    // The version must be the first thing on stdout, which proves that the search's progress stays
    // out of output that a script may read.
    EXPECT_TRUE(r.outText().startsWith("0002.0011")) << r.outText().toStdString();
}

TEST_F(LinkVerbs, MalformedPortIsAUsageError)
{
    // COM numbers have one digit, 1 to 9, so "COM12" is refused as an argument; no unit is needed
    // for this.
    const CliRun r = cli({"lock-settings", "--port", "COM12"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("--port needs COM1..COM9"));
}

// ---------------------------------------------------------------- update-firmware

// A firmware file of 0001.0003 whose image has the byte sum `sum` (0: the generator's own).
QString firmwareWithSum(const QString& folder, int imageSize, quint32 sum)
{
    // The sum is written into the file name in hexadecimal, so 0x0003ABCD gives
    // "vorantix-3abcd.fwr" and 0 gives "vorantix-0.fwr".
    return test::makeFirmwareFile(folder, QStringLiteral("0001.0003"), imageSize,
                                  QStringLiteral("vorantix-%1.fwr").arg(sum, 0, 16), sum);
}

struct AutomaticUpdateCase {
    const char* name;
    QStringList unitFlags;
    int imageSize;
    quint32 sum;  // of the file's image; 0: the generator's own
    bool transfers;
};

class UpdateFirmwareVerb : public LinkVerbs, public ::testing::WithParamInterface<AutomaticUpdateCase> {};

// The file is 0001.0003; the unit's version decides whether it is sent. The "MSW:"
// form's words are written left-aligned, so a small sum gives one-digit words.
TEST_P(UpdateFirmwareVerb, SendsTheFileOnlyToAnOlderUnitAndAcceptsItsChecksumReport)
{
    const AutomaticUpdateCase& c = GetParam();
    VirtualUnit& u = startUnit(c.unitFlags);
    const QString file = firmwareWithSum(work.path(), c.imageSize, c.sum);
    ASSERT_FALSE(file.isEmpty());
    // The version is noted before the run so that the cases without a transfer can check that it
    // did not change, in whatever form the unit reports it.
    const QString versionBefore = u.unitState().value("firmwareVersion").toString();
    const CliRun r = cli({"update-firmware", file, "--port", "COM1"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString() << u.standardError().toStdString();
    if (c.transfers) {
        // The header is for the tool and is not sent: the unit must hold the file's bytes from
        // kFirmwareHeaderLength onwards.
        EXPECT_EQ(u.storedFirmware(), test::readFile(file).mid(kFirmwareHeaderLength));
        EXPECT_EQ(u.unitState().value("firmwareVersion").toString(), QStringLiteral("0001.0003"));
        EXPECT_TRUE(r.outText().startsWith("firmware updated from")) << r.outText().toStdString();
        EXPECT_TRUE(r.err.contains("Confirming Checksum...")) << r.err.toStdString();
    } else {
        EXPECT_TRUE(u.storedFirmware().isEmpty());
        EXPECT_EQ(u.unitState().value("firmwareVersion").toString(), versionBefore);
        EXPECT_TRUE(r.outText().startsWith("firmware is current; nothing sent")) << r.outText().toStdString();
        EXPECT_FALSE(r.err.contains("Confirming Checksum")) << "nothing was sent, so there is no checksum";
    }
}

// The sums are chosen by their 16-bit halves: 0x0003ABCD has the high word 3 and 0x001E0005 the
// low word 5. The image must be large enough to reach its sum at 255 per byte: 2048 bytes reach at
// most 522240, enough for 0x0003ABCD (240589), but 0x001E0005 (1966085) needs the 16384-byte
// image.
INSTANTIATE_TEST_SUITE_P(
    Versions, UpdateFirmwareVerb,
    ::testing::Values(
        AutomaticUpdateCase{"EqualUnitGetsNothing", {"--firmware-version", "0001.0003"}, 1024, 0, false},
        AutomaticUpdateCase{"NewerUnitGetsNothing", {"--firmware-version", "02.00"}, 1024, 0, false},
        AutomaticUpdateCase{"OlderUnitPlainReport", {"--firmware-version", "0001.0002"}, 1024, 0, true},
        AutomaticUpdateCase{"OlderUnitOneDigitHighWord",
                            {"--firmware-version", "0001.0001", "--checksum-form", "msw"}, 2048, 0x0003ABCD, true},
        AutomaticUpdateCase{"OlderUnitOneDigitLowWord",
                            {"--firmware-version", "0001.0001", "--checksum-form", "msw"}, 16384, 0x001E0005,
                            true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinkVerbs, UpdateFirmwareWithAWrongChecksumTextFailsWithTheChecksumMessage)
{
    VirtualUnit& u = startUnit({"--firmware-version", "0001.0001"});
    const QString file = firmwareWithSum(work.path(), 1024, 0);
    ASSERT_FALSE(file.isEmpty());
    QByteArray bytes = test::readFile(file);
    // The checksum text follows the version text in the header and is ten characters long, as is
    // its replacement, so the image keeps its offset in the file.
    bytes.replace(kFirmwareVersionLength, 10, "0xDEADBEEF");  // the image stays intact
    ASSERT_TRUE(test::writeFile(file, bytes));
    const CliRun r = cli({"update-firmware", file});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Firmware Download Error!: Firmware checksum error.  Please use the Manual Update "
                               "Firmware option from the Utilities menu before attempting to program the "
                               "Vorantix IV again\n"))
        << r.err.toStdString();
    // Nothing on stdout means that no line claiming an update was printed, although the transfer
    // itself went through.
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_EQ(u.storedFirmware(), bytes.mid(kFirmwareHeaderLength));  // the unit took it; the file disagreed
}

// A unit that did not take the image must never count as updated: one that refused it
// (its own check failed) and one that confirmed it but still runs the old firmware.
struct UntakenFirmwareCase {
    const char* name;
    QStringList unitFlags;
    // Passed on to the file generator, which then makes an image that fails the unit's own check.
    bool badImage;
};

class UpdateFirmwareNotTaken : public LinkVerbs, public ::testing::WithParamInterface<UntakenFirmwareCase> {};

TEST_P(UpdateFirmwareNotTaken, FailsWithTheFirmwareMessage)
{
    // The unit starts at 0001.0001, older than the file's 0001.0003; otherwise the tool would find
    // it current and send nothing.
    QStringList flags{"--firmware-version", "0001.0001"};
    flags << GetParam().unitFlags;
    VirtualUnit& u = startUnit(flags);
    const QString file = test::makeFirmwareFile(work.path(), QStringLiteral("0001.0003"), 1024,
                                                QStringLiteral("vorantix.fwr"), 0, GetParam().badImage);
    ASSERT_FALSE(file.isEmpty());
    const CliRun r = cli({"update-firmware", file, "--port", "COM1"});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("Firmware Download Error!: Firmware checksum error.  Please use the Manual Update "
                               "Firmware option from the Utilities menu before attempting to program the "
                               "Vorantix IV again\n"))
        << r.err.toStdString();
    EXPECT_FALSE(r.outText().contains("firmware updated")) << r.outText().toStdString();
    // The unit's own version is the final evidence. In the second case the image was confirmed, so
    // a matching checksum alone must not count as success.
    EXPECT_EQ(u.unitState().value("firmwareVersion").toString(), QStringLiteral("0001.0001"));
}

INSTANTIATE_TEST_SUITE_P(Units, UpdateFirmwareNotTaken,
                         ::testing::Values(UntakenFirmwareCase{"ImageRefusedByTheUnit", {}, true},
                                           UntakenFirmwareCase{"ImageConfirmedButNotRun", {"--keep-old-firmware"}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The progress bar is rewritten in place; a message after it starts on a line of its own.
TEST_F(LinkVerbs, AMessageAfterTheProgressBarStartsOnALineOfItsOwn)
{
    startUnit({"--hangup-after-block", "18"});
    const CliRun r = cli({"program", settingsFile(1), "--yes"});
    EXPECT_EQ(r.exitCode, 1);
    // The count stops at 18, where the unit hangs up, and the newline between the bar and the
    // message is the point of this test.
    EXPECT_TRUE(r.err.contains("] 18/1792 blocks\nAborted Download: Programming Aborted!")) << r.err.toStdString();
    // Splitting at newlines leaves all rewrites of the bar in one piece, as they are parted by
    // carriage returns. That piece must end in "blocks", so text glued to the last rewrite is
    // caught.
    for (const QString& line : r.err.split(QLatin1Char('\n')))
        EXPECT_TRUE(!line.contains("blocks") || line.trimmed().endsWith("blocks")) << line.toStdString();
}

// Refused for lack of permission, the tool names a group to join only when it is one
// for devices; a device of root's gets its owner named and a device rule suggested.
struct PermissionHintCase {
    const char* name;
    const char* group;
    const char* says;
    const char* neverSays;
};

class PermissionHint : public LinkVerbs, public ::testing::WithParamInterface<PermissionHintCase> {};

TEST_P(PermissionHint, NamesOnlyADeviceGroup)
{
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    // Only root can give a file to another group at will and start the tool under another user id,
    // so the test is skipped elsewhere instead of failing.
    if (::geteuid() != 0 || setpriv.isEmpty())
        GTEST_SKIP() << "needs root and setpriv, to make a device of root's and run the tool as another user";
    const group* g = ::getgrnam(GetParam().group);
    if (!g)
        GTEST_SKIP() << "no group " << GetParam().group << " on this machine";
    // A device node the unprivileged user may not open: owner root, the case's group.
    ASSERT_EQ(::chmod(QFile::encodeName(work.path()).constData(), 0755), 0);
    const QString device = work.filePath(QStringLiteral("ttyUSB0"));
    ASSERT_TRUE(test::writeFile(device, QByteArray()));
    ASSERT_EQ(::chown(QFile::encodeName(device).constData(), 0, g->gr_gid), 0);
    // Mode 0660 lets in the owner and the group and no one else, so the group decides whether
    // joining it would help.
    ASSERT_EQ(::chmod(QFile::encodeName(device).constData(), 0660), 0);

    // The supplementary groups are cleared because those inherited from root could include the
    // case's group, and the device would then open.
    const QStringList asNobody{setpriv, QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                               QStringLiteral("--clear-groups")};
    test::CliOptions options;
    options.workingDirectory = work.path();
    const CliRun r = test::runCli({"lock-settings", "--port", device}, options, asNobody);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QString::fromLatin1(GetParam().says))) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(QString::fromLatin1(GetParam().neverSays))) << r.err.toStdString();
}

// The two cases mirror each other: dialout leads to the usermod advice and no word of udev, while
// the root group leads to the owner being named and no usermod advice.
INSTANTIATE_TEST_SUITE_P(
    Devices, PermissionHint,
    ::testing::Values(PermissionHintCase{"OfGroupDialout", "dialout", "sudo usermod -aG dialout $USER", "udev"},
                      PermissionHintCase{"OfGroupRoot", "root", "belongs to root:root, which gives you no access",
                                         "usermod"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinkVerbs, UpdateFirmwareWithoutAUnitSaysSoAndFails)
{
    const QString file = firmwareWithSum(work.path(), 1024, 0);
    // The update verb has its own wording for an absent unit, unlike the "Communications Error!"
    // that the program verb gives for the same path.
    const CliRun r = cli({"update-firmware", file, "--port", "/nonexistent/ttyUSB9"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("no Vorantix IV answered")) << r.err.toStdString();
}

// Switched on with CLEAR held, the unit prompts by itself at 9600 baud; both words of
// its "MSW:" report have one digit.
TEST_F(LinkVerbs, ManualUpdateWaitsForThePowerOnPromptCountingDownOnStderr)
{
    VirtualUnit& u = startUnit({"--clear-held", "--clear-delay", "300", "--firmware-version", "0001.0001",
                                "--checksum-form", "msw"});
    // The sum 0x00010007 splits into the words 1 and 7. It is 65543 in decimal, within reach of
    // 1024 bytes.
    const QString file = firmwareWithSum(work.path(), 1024, 0x00010007);
    ASSERT_FALSE(file.isEmpty());
    const CliRun r = cli({"update-firmware", file, "--manual", "--port", "COM1"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString() << u.standardError().toStdString();
    EXPECT_TRUE(r.err.contains("at 9600 baud")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("4. Now press and hold the CLEAR button")) << r.err.toStdString();
    // The countdown starts from 40 seconds, and the prompt must arrive before it runs out.
    EXPECT_TRUE(r.err.contains("Seconds left: 40")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("Vorantix IV is ready to receive firmware.\nFirmware Update will begin.  You may "
                               "release the CLEAR button.\n"));
    EXPECT_TRUE(r.err.contains("Update Successful: Firmware Update Successful!  Power the Vorantix IV OFF and "
                               "back ON to begin using the new enhancements.\n"))
        << r.err.toStdString();
    EXPECT_EQ(u.storedFirmware(), test::readFile(file).mid(kFirmwareHeaderLength));
    EXPECT_EQ(u.unitState().value("firmwareVersion").toString(), QStringLiteral("0001.0003"));
}

}  // namespace
}  // namespace vx
