// vorantix-unit as a program, driven over its pseudo-terminal from the test side with
// plain POSIX I/O, the way a program at the other end of the cable would talk to it.

#include "tests/support/SimTestSupport.h"
#include "tests/support/VirtualUnit.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using vx::test::VirtualUnit;
using namespace vx::test;

namespace {

// The length is given explicitly, so the array holds the four-character tag and two binary bytes.
// Replies to it, as the tests below read them, start with a 9-byte header: byte 3 is the stage
// count and byte 8 the 8-bit sum of bytes 3 to 7. A stage's data is followed by one checksum byte,
// and a second stage has 5 more bytes in front of its data.
const QByteArray kVrxZoom1("?VRX\x01\x01", 6);

// The tests cut this file at fixed places: characters 0 to 8 are the version, 9 to 18 the checksum
// text ("0x" and eight digits), and the image sent over the line starts at 19. A file that cannot
// be opened gives an empty array.
QByteArray firmwareFile()
{
    QFile file(QStringLiteral(VX_SOURCE_DIR "/data/vorantix.fwr"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Blocks for up to 30 seconds while the script runs, then reads back what it wrote. The script's
// exit status is not looked at, so a failed run shows up only as an empty result when no file was
// left at the path.
QByteArray makeFirmwareFile(const QString& version, const QString& out, bool badCrc = false)
{
    QStringList args = {QStringLiteral(VX_SOURCE_DIR "/scripts/make_firmware.py"), QStringLiteral("--version"), version,
                        QStringLiteral("--out"), out};
    if (badCrc)
        args << QStringLiteral("--bad-crc");
    QProcess p;
    p.start(QStringLiteral("python3"), args);
    p.waitForFinished(30000);
    QFile file(out);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Starts a unit and opens the line to it.
struct Bench {
    explicit Bench(QStringList args = {}) : unit(std::move(args)) {}
    // The unit has to start first, because its device path is needed to open the line, and &&
    // skips the open when the start fails. Tests call this a second time after unit.stop() to
    // restart the same unit with the same arguments.
    bool start(speed_t speed = B57600)
    {
        return unit.start() && line.open(unit.devicePath(), speed);
    }
    // Old input is dropped first, so bytes left from an earlier exchange cannot be counted as this
    // reply. When fewer than count bytes arrive in time, the caller gets what there is. Tests use
    // that by asking for more than they expect, to show that nothing follows the reply.
    QByteArray ask(const QByteArray& command, int count, int timeoutMs = 2000)
    {
        line.discardInput();
        line.write(command);
        return line.readCount(count, timeoutMs);
    }
    // Declared before the line, so the line is destroyed first and the unit at its other end after
    // it.
    VirtualUnit unit;
    Line line;
};

// Eight upper-case digits with leading zeros, as the unit prints a sum: 0x1BF20 becomes
// "0001BF20".
QByteArray sumText(quint32 sum)
{
    return QByteArray::number(sum, 16).toUpper().rightJustified(8, '0');
}

// "?FDL", "y", "y" as the programming run does it, then the transfer; returns the checksum report.
QByteArray uploadFilter(Bench& b, const QByteArray& image, SendLog* logOut = nullptr)
{
    // The count is far above the prompt's 40 characters, so this reads until the 500 ms are over.
    // The early returns here are short texts without "CheckSum", so a caller that looks for the
    // report fails, and one that compares texts shows which step went wrong.
    if (!b.ask("?FDL", 1000, 500).contains("Do you want to update the filters? <y/n>"))
        return "no prompt";
    // This confirmation is exactly 50 characters long, so the read can end as soon as it is
    // complete, and the text is compared whole.
    if (b.ask("y", 50, 3000) != "Are you sure you want to update the filters? <y/n>")
        return "no confirm";
    b.line.write("y");
    if (!b.line.readPhrase("Standing by to receive transfer...", 5000).contains("Standing by"))
        return "no standby";
    const SendLog log = xmodemSend(b.line, image);
    // Copied before the result is checked, so the caller also gets the send count and answers of a
    // transfer that failed. The hang-up test depends on this.
    if (logOut)
        *logOut = log;
    if (!log.ok)
        return "transfer failed";
    return b.line.readPhrase("\r\n", 7000);
}

// The count follows the three-character tag. A reply of three bytes or fewer gives -1, which
// cannot be mistaken for a count, and the cast keeps values from 128 up from turning negative.
int vrxStageCount(const QByteArray& reply) { return reply.size() > 3 ? quint8(reply[3]) : -1; }

} // namespace

// --- start, link, stop ---

TEST(VirtualUnitProgram, PrintsReadyAndLinksTheSlaveThenRemovesTheLinkWhenStopped)
{
    VirtualUnit unit;
    ASSERT_TRUE(unit.start());
    EXPECT_TRUE(unit.devicePath().startsWith(QStringLiteral("/dev/pts/")));
    EXPECT_EQ(QFileInfo(unit.linkPath()).symLinkTarget(), unit.devicePath());
    EXPECT_TRUE(unit.isRunning());
    // This test passes no --firmware-version, so this is the version a new unit starts with. The
    // bad-CRC test relies on the same value.
    EXPECT_EQ(unit.unitState().value(QStringLiteral("firmwareVersion")).toString(), QStringLiteral("0001.0003"));
    unit.stop();
    EXPECT_FALSE(unit.isRunning());
    // exists() follows links and is also false for a link whose target is gone. Only the
    // isSymLink() check after it shows that the link itself was removed.
    EXPECT_FALSE(QFileInfo::exists(unit.linkPath()));
    EXPECT_FALSE(QFileInfo(unit.linkPath()).isSymLink());
}

TEST(VirtualUnitProgram, LinkPathIsCreatedWhereAsked)
{
    QTemporaryDir dir;
    // Neither folder in this path exists in the new temporary directory, so they have to be made
    // during the start. The line is then opened through the link, not the device path, which shows
    // that the link leads to the unit.
    const QString link = dir.filePath(QStringLiteral("vorantix/ports/COM3"));
    VirtualUnit unit({}, link);
    ASSERT_TRUE(unit.start());
    Line line(link);
    ASSERT_TRUE(line.isOpen());
    line.write("?PLR");
    EXPECT_EQ(line.readCount(7, 2000).left(3), QByteArray("!PL"));
}

// What already stands at --link PATH may be the operator's own mapping (an adapter, a
// unit they run): the unit leaves it alone and says so, unless told --replace; a link
// to a pseudo-terminal that is gone is what a killed unit left, and is taken over.
struct LinkPathCase {
    // Becomes the last part of the test's name, so it must be unique among the cases and made of
    // letters, digits or underscores.
    const char* name;
    const char* existing;  // "file", "link" (to a device that exists), "stale" (to a gone pty)
    bool replace;
    // False means the program must exit with a non-zero status, name --replace in its message and
    // leave what stood at the path unchanged.
    bool starts;
};

class ExistingLinkPath : public ::testing::TestWithParam<LinkPathCase> {};

TEST_P(ExistingLinkPath, IsLeftAloneUnlessItIsAStaleLinkOrReplaceIsGiven)
{
    const LinkPathCase& c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ports/COM1"));
    const QString adapter = dir.filePath(QStringLiteral("ttyUSB0"));
    // The folder has to exist before the unit runs, because the test itself puts a file or link
    // into it.
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("ports"))));
    {
        QFile f(QString::fromLatin1(c.existing) == QLatin1String("file") ? path : adapter);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the operator's");
    }
    if (QString::fromLatin1(c.existing) == QLatin1String("link")) {
        ASSERT_TRUE(QFile::link(adapter, path));
    }
    if (QString::fromLatin1(c.existing) == QLatin1String("stale")) {
        // A link may be made to a target that does not exist. The case counts on no
        // pseudo-terminal having this number.
        ASSERT_TRUE(QFile::link(QStringLiteral("/dev/pts/987654"), path));
    }

    QProcess unit;
    QStringList args{QStringLiteral("--link"), path};
    if (c.replace)
        args << QStringLiteral("--replace");
    // The program is run directly, without VirtualUnit, so that the test can read the exit status
    // and error output of a start that is refused.
    unit.start(VirtualUnit::unitBinary(), args);
    ASSERT_TRUE(unit.waitForStarted());
    if (!c.starts) {
        ASSERT_TRUE(unit.waitForFinished(10000));
        EXPECT_NE(unit.exitCode(), 0);
        const QByteArray err = unit.readAllStandardError();
        EXPECT_TRUE(err.contains("is not a link this unit made")) << err.constData();
        EXPECT_TRUE(err.contains("--replace")) << err.constData();
        if (QString::fromLatin1(c.existing) == QLatin1String("link")) {
            EXPECT_EQ(QFileInfo(path).symLinkTarget(), adapter);
        } else {
            // "the operator's" is 14 characters, so an unchanged size shows that the file was
            // neither emptied nor replaced.
            EXPECT_EQ(QFileInfo(path).size(), 14);
        }
        return;
    }
    ASSERT_TRUE(unit.waitForReadyRead(10000));
    const QByteArray ready = unit.readLine().trimmed();
    ASSERT_TRUE(ready.startsWith("ready /dev/pts/")) << ready.constData();
    // "ready " is six characters, so mid(6) leaves the device path: "ready /dev/pts/7" gives
    // "/dev/pts/7". The link must point to that same device, whatever stood there before.
    EXPECT_EQ(QFileInfo(path).symLinkTarget(), QString::fromLatin1(ready.mid(6)));
    unit.terminate();
    ASSERT_TRUE(unit.waitForFinished(10000));
    EXPECT_FALSE(QFileInfo(path).isSymLink() || QFileInfo::exists(path));  // its own link goes
}

INSTANTIATE_TEST_SUITE_P(VirtualUnitProgram, ExistingLinkPath,
                         ::testing::Values(LinkPathCase{"FileIsRefused", "file", false, false},
                                           LinkPathCase{"LinkToAnAdapterIsRefused", "link", false, false},
                                           LinkPathCase{"StaleLinkIsTakenOver", "stale", false, true},
                                           LinkPathCase{"ReplaceTakesALinkOver", "link", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Whatever the operator puts at the path while the unit runs is theirs: the unit's
// exit removes only the link it made.
TEST(VirtualUnitProgram, ExitRemovesOnlyTheLinkTheUnitMade)
{
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("COM1"));
    VirtualUnit unit({}, link);
    ASSERT_TRUE(unit.start());
    // The swap happens while the unit is running, so at exit the path holds a link with another
    // target than the one the unit made. The new target need not exist, since only the link's own
    // text is read back.
    ASSERT_TRUE(QFile::remove(link));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/ttyUSB0"), link));
    unit.stop();
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), QStringLiteral("/dev/ttyUSB0"));
}

TEST(VirtualUnitProgram, UnknownFlagIsAnErrorWithStatus2)
{
    QProcess p;
    p.start(VirtualUnit::unitBinary(), {QStringLiteral("--no-such-flag")});
    ASSERT_TRUE(p.waitForFinished(5000));
    EXPECT_EQ(p.exitCode(), 2);
    EXPECT_TRUE(p.readAllStandardError().contains("unknown option"));
}

TEST(VirtualUnitProgram, HelpListsEveryFaultFlag)
{
    QProcess p;
    p.start(VirtualUnit::unitBinary(), {QStringLiteral("--help")});
    ASSERT_TRUE(p.waitForFinished(5000));
    const QByteArray help = p.readAllStandardOutput();
    // The list is kept by hand: a new fault flag is covered here only once it is added.
    for (const char* flag : {"--silent", "--nak-block", "--drop-ack", "--corrupt-filter-checksum", "--no-checksum-report",
                             "--garbage-before-reply", "--hangup-after-block", "--vrx-bad-header-checksum",
                             "--vrx-bad-data-checksum", "--vrx-silent", "--vrx-header-only", "--vrx-good", "--vrx-taps",
                             "--slow-replies"})
        EXPECT_TRUE(help.contains(flag)) << flag;
}

TEST(VirtualUnitProgram, ThePortCanBeOpenedAndClosedManyTimes)
{
    Bench b;
    ASSERT_TRUE(b.start());
    // Together with the open in start() the port is opened six times. Each round makes a full
    // exchange, since an open that succeeds does not yet show that the unit still answers.
    for (int i = 0; i < 5; ++i) {
        b.line.close();
        ASSERT_TRUE(b.line.open(b.unit.devicePath()));
        EXPECT_EQ(b.ask("?PLR", 7).left(3), QByteArray("!PL")) << "open " << i;
    }
}

// --- lock exchanges ---

TEST(VirtualUnitProgram, LockSettingsAreStoredReadBackAndPersisted)
{
    Bench b({QStringLiteral("--mode-switch"), QStringLiteral("3")});
    ASSERT_TRUE(b.start());
    // The explicit length is needed because of the zero byte after the tag. Without it the
    // expected array would end at "!PL".
    EXPECT_EQ(b.ask("?PLR", 7), QByteArray("!PL\x00\x0E\xBF\xBF", 7));
    EXPECT_TRUE(b.ask(QByteArray("?PLS\x02\x0C\x90\xA0", 8), 1, 1000).isEmpty()); // "?PLS" has no reply
    EXPECT_EQ(b.ask("?PLR", 7), QByteArray("!PL\x02\x0C\x90\xA0", 7));
    const QJsonObject state = b.unit.unitState();
    EXPECT_EQ(state.value(QStringLiteral("lock")).toInt(), 2);
    EXPECT_EQ(state.value(QStringLiteral("modeSwitch")).toInt(), 7);
    EXPECT_EQ(state.value(QStringLiteral("leftLevel")).toInt(), 0x90);
    EXPECT_EQ(state.value(QStringLiteral("rightLevel")).toInt(), 0xA0);
    b.line.close();
    b.unit.stop();
    // The restart passes --mode-switch 3 again, yet the reply must still hold the bytes sent with
    // "?PLS". Stored settings therefore win over the flag.
    ASSERT_TRUE(b.start());
    EXPECT_EQ(b.ask("?PLR", 7), QByteArray("!PL\x02\x0C\x90\xA0", 7));
}

TEST(VirtualUnitProgram, FlushCharacterAndStalledCommandGetBad)
{
    Bench b;
    ASSERT_TRUE(b.start());
    EXPECT_EQ(b.ask("X", 3), QByteArray("!BD"));
    QElapsedTimer t;
    t.start();
    // "?PL" is an unfinished command, so the unit first waits for the rest and then gives up. The
    // 3-second limit leaves room for that wait, and the check after it requires at least 900 ms,
    // which an immediate refusal would not meet.
    EXPECT_EQ(b.ask("?PL", 3, 3000), QByteArray("!BD"));
    EXPECT_GE(t.elapsed(), 900);
}

// --- firmware ---

TEST(VirtualUnitProgram, FirmwareQueryIs125CharsAndNoDeclines)
{
    Bench b({QStringLiteral("--firmware-version"), QStringLiteral("00.07")});
    ASSERT_TRUE(b.start());
    // 200 characters are asked for though 125 are expected, so the read goes on to its time limit
    // and the size check also catches extra output.
    const QByteArray banner = b.ask("?FWU", 200, 1000);
    EXPECT_EQ(banner.size(), 125);
    EXPECT_TRUE(banner.contains("FIRMWARE VERSION: 00.07"));
    EXPECT_TRUE(banner.endsWith("Do you want to update the firmware? <y/n>"));
    EXPECT_EQ(b.ask("n", 33), QByteArray("You have elected not to download."));
}

struct FirmwareCase {
    const char* name;
    const char* form; // --checksum-form
};

// GoogleTest finds this function by the argument's type and uses it to print a case. Without it,
// the struct would be printed as raw bytes.
void PrintTo(const FirmwareCase& c, std::ostream* os) { *os << c.name; }

class FirmwareTransfer : public ::testing::TestWithParam<FirmwareCase> {};

TEST_P(FirmwareTransfer, InstallsTheFileAndReportsItsChecksumText)
{
    QTemporaryDir dir;
    const QByteArray file = makeFirmwareFile(QStringLiteral("0002.0005"), dir.filePath(QStringLiteral("new.fwr")));
    // The image after the 19-character header must fill whole 128-byte blocks. The check also
    // stops the test when the script produced nothing: (0 - 19) % 128 is -19, not 0.
    ASSERT_EQ((file.size() - 19) % 128, 0);
    Bench b({QStringLiteral("--firmware-version"), QStringLiteral("0001.0003"), QStringLiteral("--checksum-form"),
             QString::fromLatin1(GetParam().form)});
    ASSERT_TRUE(b.start());
    EXPECT_TRUE(b.ask("?FWU", 125).contains("0001.0003"));
    EXPECT_EQ(b.ask("y", 51, 3000), QByteArray("Are you sure you want to update the firmware? <y/n>"));
    const QByteArray standby = b.ask("y", 166, 7000);
    EXPECT_EQ(standby.size(), 166);
    EXPECT_TRUE(standby.endsWith("Standing by to receive transfer..."));
    const QByteArray image = file.mid(19);
    ASSERT_TRUE(xmodemSend(b.line, image).ok);
    const QByteArray report = b.line.readPhrase("\r\n", 3000);
    const QByteArray sum = sumText(byteSum(image));
    if (QByteArray(GetParam().form) == "msw") {
        // The two halves are printed without leading zeros and filled up with spaces on the right.
        // A sum of 0x0001BF20 gives "1   " and "BF20", while a low half of 0x00A5 would give "A5
        // ".
        const QByteArray high = QByteArray::number(byteSum(image) >> 16, 16).toUpper().leftJustified(4, ' ');
        const QByteArray low = QByteArray::number(byteSum(image) & 0xFFFF, 16).toUpper().leftJustified(4, ' ');
        EXPECT_EQ(report, "The firmware CheckSum is: MSW: " + high + " LSW: " + low + "\r\n");
    } else {
        EXPECT_EQ(report, "The firmware CheckSum is: 0x" + sum + "\r\n");
    }
    EXPECT_EQ(file.mid(9, 10), "0x" + sum); // the file's checksum text is what the unit reports
    EXPECT_EQ(b.unit.storedFirmware(), image);
    EXPECT_EQ(b.unit.unitState().value(QStringLiteral("firmwareVersion")).toString(), QStringLiteral("0002.0005"));
    EXPECT_TRUE(b.ask("?FWU", 125).contains("FIRMWARE VERSION: 0002.0005"));
}

INSTANTIATE_TEST_SUITE_P(VirtualUnitProgram, FirmwareTransfer,
                         ::testing::Values(FirmwareCase {"PlainReport", "plain"}, FirmwareCase {"MswLswReport", "msw"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VirtualUnitProgram, CommittedFirmwareFileIsAcceptedAsIs)
{
    const QByteArray file = firmwareFile();
    Bench b({QStringLiteral("--firmware-version"), QStringLiteral("00.01")});
    ASSERT_TRUE(b.start());
    // These three calls only walk through the dialogue. Each waits for the full length of its
    // answer, so the next "y" is not sent before the unit has asked for it.
    b.ask("?FWU", 125);
    b.ask("y", 51);
    b.ask("y", 166, 7000);
    ASSERT_TRUE(xmodemSend(b.line, file.mid(19)).ok);
    const QByteArray report = b.line.readPhrase("\r\n", 3000);
    EXPECT_TRUE(report.contains("The firmware CheckSum is: " + file.mid(9, 10))) << report.constData();
    EXPECT_EQ(b.unit.unitState().value(QStringLiteral("firmwareVersion")).toString(), QString::fromLatin1(file.left(9)));
}

// A refused image gets the sum of the firmware the unit still runs (none yet: zero),
// never the sum the file states, so no program can take it for a confirmation.
TEST(VirtualUnitProgram, FirmwareWithABadCrcIsNotInstalledNorConfirmed)
{
    QTemporaryDir dir;
    const QByteArray file = makeFirmwareFile(QStringLiteral("0009.0000"), dir.filePath(QStringLiteral("bad.fwr")), true);
    Bench b;
    ASSERT_TRUE(b.start());
    b.ask("?FWU", 125);
    b.ask("y", 51);
    b.ask("y", 166, 7000);
    // The transfer itself must succeed: every block arrives intact, and the unit refuses the image
    // only afterwards. The refusal therefore shows in the report, the stored firmware and the
    // version, not in the sender's result.
    ASSERT_TRUE(xmodemSend(b.line, file.mid(19)).ok);
    const QByteArray report = b.line.readPhrase("\r\n", 3000);
    EXPECT_EQ(report, QByteArray("The firmware CheckSum is: 0x00000000\r\n"));
    EXPECT_FALSE(report.contains(file.mid(9, 10)));
    EXPECT_TRUE(b.unit.storedFirmware().isEmpty());
    EXPECT_EQ(b.unit.unitState().value(QStringLiteral("firmwareVersion")).toString(), QStringLiteral("0001.0003"));
    EXPECT_TRUE(b.unit.standardError().contains(QStringLiteral("refused")));
}

TEST(VirtualUnitProgram, ClearHeldUnitPromptsAt9600AndTakesFirmwareThenServesAt57600)
{
    const QByteArray file = firmwareFile();
    Bench b({QStringLiteral("--clear-held"), QStringLiteral("--clear-delay"), QStringLiteral("300"),
             QStringLiteral("--firmware-version"), QStringLiteral("0000.0001")});
    ASSERT_TRUE(b.start(B9600));
    // No command is sent first, since a unit held this way prompts by itself once the line is at
    // 9600 baud.
    const QByteArray prompt = b.line.readPhrase("Do you want to update the firmware? <y/n>", 5000);
    EXPECT_TRUE(prompt.contains("Do you want to update the firmware? <y/n>"));
    b.line.write("y");
    EXPECT_EQ(b.line.readCount(51, 3000), QByteArray("Are you sure you want to update the firmware? <y/n>"));
    b.line.write("y");
    EXPECT_EQ(b.line.readCount(166, 7000).size(), 166);
    ASSERT_TRUE(xmodemSend(b.line, file.mid(19)).ok);
    EXPECT_TRUE(b.line.readPhrase("\r\n", 3000).contains("The firmware CheckSum is: " + file.mid(9, 10)));
    // The line stays open and only its speed changes: after taking the firmware, the unit serves
    // at 57600 baud.
    b.line.setSpeed(B57600);
    EXPECT_TRUE(b.ask("?FWU", 125).contains(file.left(9)));
}

TEST(VirtualUnitProgram, ClearHeldUnitSendsNothingBeforeTheLineIsAt9600)
{
    Bench b({QStringLiteral("--clear-held"), QStringLiteral("--clear-delay"), QStringLiteral("200")});
    ASSERT_TRUE(b.start(B57600));
    // The 800 ms of silence is well past the 200 ms clear delay, so it is the line speed that
    // holds the prompt back and not the delay. The same open line gets the prompt once it is set
    // to 9600.
    EXPECT_TRUE(b.line.readFor(800).isEmpty());
    b.line.setSpeed(B9600);
    EXPECT_TRUE(b.line.readPhrase("<y/n>", 3000).contains("Do you want to update the firmware? <y/n>"));
}

// --- line speed and pacing ---

TEST(VirtualUnitProgram, AProgramAtTheWrongSpeedGetsGarbage)
{
    Bench b;
    ASSERT_TRUE(b.start(B9600));
    const QByteArray reply = b.ask("?PLR", 7, 1500);
    EXPECT_FALSE(reply.contains("!PL"));
    EXPECT_FALSE(reply.isEmpty()); // the unit answered, but what arrives is noise
    // Changing the speed is enough, with no reopening. Noise still waiting from the first try is
    // dropped by the next ask().
    b.line.setSpeed(B57600);
    EXPECT_EQ(b.ask("?PLR", 7).left(3), QByteArray("!PL"));
}

TEST(VirtualUnitProgram, PaceMakesRepliesTakeTheLineTime)
{
    QTemporaryDir dir;
    Bench b({QStringLiteral("--pace"), QStringLiteral("--mode-switch"), QStringLiteral("4")});
    {
        // The image is placed in the state folder before the unit starts, which gives it filters
        // to run without an upload of 1792 blocks.
        QFile f(b.unit.stateDir() + QStringLiteral("/filter.bin"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(makeTestImage());
    }
    ASSERT_TRUE(b.start());
    QElapsedTimer t;
    t.start();
    // 9 header bytes, 3600 data bytes and one data checksum byte. The limit checked below leaves
    // 68 ms of slack under the computed 628 ms.
    const QByteArray reply = b.ask(kVrxZoom1, 9 + 3600 + 1, 5000);
    const qint64 elapsed = t.elapsed();
    EXPECT_EQ(reply.size(), 3610);
    // (6 + 3610) bytes * 10 bits / 57600 baud = 628 ms at least; how close to it the
    // unit keeps is measured in bench/sim.
    EXPECT_GE(elapsed, 560);
}

// --- filter upload and what the unit then runs ---

TEST(VirtualUnitProgram, FilterUploadStoresTheImageAndReportsItsSum)
{
    Bench b;
    ASSERT_TRUE(b.start());
    const QByteArray image = makeTestImage();
    const QByteArray report = uploadFilter(b, image);
    EXPECT_EQ(report, "The filter CheckSum is: 0x" + sumText(byteSum(image)) + "\r\n");
    EXPECT_EQ(b.unit.storedFilterImage(), image);
    // 1792 blocks of 128 bytes.
    EXPECT_EQ(b.unit.unitState().value(QStringLiteral("filterImageBytes")).toInt(), 229376);
}

TEST(VirtualUnitProgram, StoredImageSurvivesARestartAndRunsTheSwitchedConfiguration)
{
    Bench b({QStringLiteral("--mode-switch"), QStringLiteral("5")});
    ASSERT_TRUE(b.start());
    EXPECT_EQ(vrxStageCount(b.ask(kVrxZoom1, 10)), 1); // nothing stored: like Bypass
    ASSERT_TRUE(uploadFilter(b, makeTestImage()).contains("CheckSum"));
    // The line is closed before its unit stops, and start() opens a new one, since the restarted
    // unit may get another device path.
    b.line.close();
    b.unit.stop();
    ASSERT_TRUE(b.start());
    // Two stages this time: 9 + 1000 + 1 bytes for the header and first stage, then 5 + 2600 + 1
    // for the second, 3616 in all. Before the upload, the same request gave one stage and only 10
    // bytes.
    const QByteArray reply = b.ask(kVrxZoom1, 9 + 1000 + 1 + 5 + 2600 + 1, 3000);
    EXPECT_EQ(vrxStageCount(reply), 2);
    EXPECT_EQ(reply.size(), 9 + 1000 + 1 + 5 + 2600 + 1);
}

TEST(VirtualUnitProgram, AdaptiveConfigurationCoefficientsMoveBetweenRequests)
{
    Bench b({QStringLiteral("--mode-switch"), QStringLiteral("2")});
    {
        QFile f(b.unit.stateDir() + QStringLiteral("/filter.bin"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(makeTestImage());
    }
    ASSERT_TRUE(b.start());
    // Every request runs the filters on by at least 600 samples, however soon it comes.
    const QByteArray first = b.ask(kVrxZoom1, 1810, 3000);
    const QByteArray second = b.ask(kVrxZoom1, 1810, 3000);
    ASSERT_EQ(first.size(), 1810);
    ASSERT_EQ(second.size(), 1810);
    EXPECT_EQ(quint8(first[6]) & 0x80, 0x80); // flag: adaptive
    // The top bit of byte 6 is the adaptive flag, so it is masked off before the two bytes are
    // joined, high byte first. For 1800 they are 0x87 and 0x08: 7 * 256 + 8.
    EXPECT_EQ((quint8(first[6]) & 0x7F) * 256 + quint8(first[7]), 1800);
    // Only the data is compared, without the header and the checksum byte, so the difference must
    // lie in the coefficients.
    EXPECT_NE(first.mid(9, 1800), second.mid(9, 1800));
}

TEST(VirtualUnitProgram, NnnAbandonsAPendingFilterUpdate)
{
    Bench b;
    ASSERT_TRUE(b.start());
    b.ask("?FDL", 40);
    b.ask("y", 50);
    b.line.write("y");
    b.line.readPhrase("Standing by", 3000);
    b.line.write("nnn");
    // Waiting for this message makes sure the unit has left the transfer before the next command
    // is sent. "X" must then be answered as a bad command and not be taken as part of a block.
    EXPECT_TRUE(b.unit.waitForStandardError(QStringLiteral("transfer abandoned"))) << b.unit.standardError().toStdString();
    EXPECT_EQ(b.ask("X", 3), QByteArray("!BD"));
    EXPECT_EQ(b.ask("?PLR", 7).left(3), QByteArray("!PL"));
    EXPECT_TRUE(b.unit.storedFilterImage().isEmpty());
}

// --- fault flags ---

TEST(VirtualUnitFaults, SilentAnswersNothing)
{
    Bench b({QStringLiteral("--silent")});
    ASSERT_TRUE(b.start());
    EXPECT_TRUE(b.ask("?PLR", 7, 1200).isEmpty());
    EXPECT_TRUE(b.ask("X", 3, 600).isEmpty());
}

TEST(VirtualUnitFaults, NakBlockRefusesThatBlockCountTimes)
{
    Bench b({QStringLiteral("--nak-block"), QStringLiteral("3:2")});
    ASSERT_TRUE(b.start());
    SendLog log;
    const QByteArray image = makeTestImage();
    EXPECT_TRUE(uploadFilter(b, image, &log).contains("0x" + sumText(byteSum(image))));
    // Block 3 is refused twice, so it is sent three times, and the 1792 blocks take 1794 sends.
    // The answers count from 0: entries 0 and 1 belong to blocks 1 and 2, entries 2 and 3 are the
    // refusals, and entry 4 is the acceptance.
    EXPECT_EQ(log.sends, 1792 + 2);
    EXPECT_EQ(log.answers[2], QByteArray(1, kNak));
    EXPECT_EQ(log.answers[3], QByteArray(1, kNak));
    EXPECT_EQ(log.answers[4], QByteArray(1, kAck));
    EXPECT_EQ(b.unit.storedFilterImage(), image);
}

TEST(VirtualUnitFaults, DropAckLeavesTheSenderWaitingAndTheRepeatIsAcknowledged)
{
    Bench b({QStringLiteral("--drop-ack"), QStringLiteral("2")});
    ASSERT_TRUE(b.start());
    b.ask("?FDL", 40);
    b.ask("y", 50);
    b.line.write("y");
    b.line.readPhrase("Standing by", 3000);
    // The NAK that invites the first block has to be read here, or the one-byte read after block 1
    // could return it in place of the ACK.
    ASSERT_TRUE(b.line.readPhrase(QByteArray(1, kNak), 3000).contains(kNak));
    const QByteArray image = makeTestImage();
    b.line.write(xmodemBlock(1, image.left(128)));
    EXPECT_EQ(b.line.readCount(1, 2000), QByteArray(1, kAck));
    b.line.write(xmodemBlock(2, image.mid(128, 128)));
    EXPECT_TRUE(b.line.readCount(1, 1500).isEmpty()); // the ACK was "lost"
    // The repeat carries the same block number and data. The unit must acknowledge it, or a sender
    // that lost an ACK could never go on.
    b.line.write(xmodemBlock(2, image.mid(128, 128)));
    EXPECT_EQ(b.line.readCount(1, 2000), QByteArray(1, kAck));
    b.line.write("nnn"); // abandon the rest
}

TEST(VirtualUnitFaults, CorruptFilterChecksumReportsAnotherSum)
{
    Bench b({QStringLiteral("--corrupt-filter-checksum")});
    ASSERT_TRUE(b.start());
    const QByteArray image = makeTestImage();
    const QByteArray report = uploadFilter(b, image);
    EXPECT_TRUE(report.startsWith("The filter CheckSum is: 0x"));
    EXPECT_FALSE(report.contains(sumText(byteSum(image))));
    // The reported sum is exactly one too high, so the report keeps its normal form and only a
    // comparison of the sums shows the fault.
    EXPECT_TRUE(report.contains(sumText(byteSum(image) + 1)));
}

TEST(VirtualUnitFaults, GarbageBeforeReplyPrecedesTheText)
{
    Bench b({QStringLiteral("--garbage-before-reply"), QStringLiteral("--garbage-length"), QStringLiteral("6")});
    ASSERT_TRUE(b.start());
    // Six bytes of noise and the seven-byte reply make 13. The tag at index 6 shows that all the
    // noise comes before it.
    const QByteArray reply = b.ask("?PLR", 13);
    EXPECT_EQ(reply.indexOf("!PL"), 6);
    // A 7-character window holds the noise and only the tag's first character.
    const QByteArray window = b.ask("?PLR", 7).left(7);
    ASSERT_EQ(window.size(), 7);
    EXPECT_EQ(window.indexOf('!'), 6) << window.toHex().constData();
}

TEST(VirtualUnitFaults, HangupAfterBlockClosesTheLineAndExits)
{
    Bench b({QStringLiteral("--hangup-after-block"), QStringLiteral("4")});
    ASSERT_TRUE(b.start());
    SendLog log;
    // The returned text is not needed, because the log is filled in even though the transfer
    // fails.
    uploadFilter(b, makeTestImage(), &log);
    EXPECT_FALSE(log.ok);
    EXPECT_EQ(log.sends, 5); // blocks 1-4 acknowledged, block 5 meets a dead line
    EXPECT_TRUE(b.unit.waitForExit(3000));
    EXPECT_TRUE(b.unit.standardError().contains(QStringLiteral("hung up")));
    EXPECT_FALSE(QFileInfo(b.unit.linkPath()).isSymLink());
}

TEST(VirtualUnitFaults, VrxBadHeaderChecksum)
{
    Bench b({QStringLiteral("--vrx-bad-header-checksum"), QStringLiteral("--mode-switch"), QStringLiteral("0")});
    ASSERT_TRUE(b.start());
    // The fault changes only the checksum value. The reply still has its full 10 bytes, a 9-byte
    // header and one more.
    const QByteArray reply = b.ask(kVrxZoom1, 10);
    ASSERT_EQ(reply.size(), 10);
    EXPECT_NE(quint8(reply[8]), quint8(1)); // N=1, words 0: the right checksum would be 1
}

TEST(VirtualUnitFaults, VrxBadDataChecksum)
{
    Bench b({QStringLiteral("--vrx-bad-data-checksum"), QStringLiteral("--mode-switch"), QStringLiteral("4")});
    {
        QFile f(b.unit.stateDir() + QStringLiteral("/filter.bin"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(makeTestImage());
    }
    ASSERT_TRUE(b.start());
    const QByteArray reply = b.ask(kVrxZoom1, 3610);
    ASSERT_EQ(reply.size(), 3610);
    // The header sum is worked out and must match, which shows that this fault spoils only the
    // data checksum. That one is the low 8 bits of the sum over the 3600 data bytes, sent as the
    // last byte, at index 3609.
    quint8 header = 0;
    for (int i = 3; i < 8; ++i)
        header = quint8(header + quint8(reply[i]));
    EXPECT_EQ(header, quint8(reply[8]));
    EXPECT_NE(quint8(byteSum(reply.mid(9, 3600))), quint8(reply[3609]));
}

TEST(VirtualUnitFaults, SlowRepliesArriveLate)
{
    Bench b({QStringLiteral("--slow-replies"), QStringLiteral("500")});
    ASSERT_TRUE(b.start());
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(b.ask("?PLR", 7, 3000).left(3), QByteArray("!PL"));
    // The timer starts before the command is sent, and the limit sits 20 ms below the requested
    // 500 ms delay.
    EXPECT_GE(t.elapsed(), 480);
}
