// The virtual unit's logic without a pty: protocol state machine, XMODEM receiver,
// image checks, options and the adaptive filter, with time passed in.

#include "sim/FilterImage.h"
#include "sim/FirmwareImage.h"
#include "tests/support/SimTestSupport.h"
#include "sim/UnitOptions.h"
#include "sim/UnitProtocol.h"
#include "sim/UnitState.h"
#include "sim/XmodemReceiver.h"

#include <QFile>

#include <gtest/gtest.h>

namespace vx::sim {

using vx::test::makeTestImage;
using vx::test::xmodemBlock;

namespace {

// Drives a UnitProtocol with an explicit clock.
struct Harness {
    // The parameter has been moved from by the time protocol is built, so this->options names the
    // member. The body runs after all members are initialised and can use now.
    explicit Harness(UnitOptions options = {}) : options(std::move(options)), protocol(this->options, state)
    {
        protocol.start(now);
        protocol.setLineBaud(57600, now);
    }
    QByteArray send(const QByteArray& bytes)
    {
        // Receives, ticks and collects at one moment without moving the clock. Replies that fall
        // due later are not in the result; they come out of advance().
        protocol.receive(bytes, now);
        protocol.tick(now);
        return protocol.takeOutput(now);
    }
    // Advances the clock in 10 ms ticks and collects what the unit sends.
    QByteArray advance(qint64 ms)
    {
        QByteArray out;
        // Time moves in whole steps of 10 ms, so advance(25) moves it by 30. The output of all
        // steps is joined in order.
        for (qint64 t = 0; t < ms; t += 10) {
            now += 10;
            // The baud rate is passed on in each step, so a change of lineBaud reaches the unit
            // with the next advance() and not with send().
            protocol.setLineBaud(lineBaud, now);
            protocol.tick(now);
            out += protocol.takeOutput(now);
        }
        return out;
    }
    // The order of members matters: options and state must exist before protocol, which is built
    // from them. Tests change state directly and the unit sees it.
    UnitOptions options;
    UnitState state;
    UnitProtocol protocol;
    qint64 now = 1000000;
    int lineBaud = 57600;
};

// The program's reading of the "?FWU" answer.
QString programVersionReading(const QByteArray& answer)
{
    // indexOf gives -1 for a missing label, which becomes 0 in this 1-based count.
    const int pos = answer.toUpper().indexOf("FIRMWARE VERSION:") + 1; // 1-based
    if (pos == 0)
        return {};
    // Steps over the 17 characters of the label and one separator. With the label at index 0, pos
    // is 1 and the version starts at index 18.
    const QByteArray at = answer.mid(pos + 18 - 1);
    if (at.startsWith("00"))
        return QString::fromLatin1(at.left(9));
    // The short form is cut as "01." and "02" and gets two zeros before each half: "01.02" gives
    // "0001.0002".
    return QStringLiteral("00") + QString::fromLatin1(at.left(3)) + QStringLiteral("00") + QString::fromLatin1(at.mid(3, 2));
}

// The program's reading of the firmware checksum report.
QString programChecksumReading(const QByteArray& answer)
{
    const int pos = answer.indexOf(" is:") + 1;
    if (pos == 0)
        return {};
    // Fills a four-character field whose digits stand on the left: "12  " gives "0012" and "123 "
    // gives "0123". Two spaces must be tested first, because "12  " also ends with one space and
    // would otherwise become "012 ".
    auto widen = [](QByteArray w) {
        if (w.size() == 4 && w.endsWith("  "))
            return "00" + w.left(2);
        if (w.size() == 4 && w.endsWith(" "))
            return "0" + w.left(3);
        return w;
    };
    // pos + 5 is the 1-based place after " is:" and one space. "MSW:" there means the split form;
    // otherwise the ten characters there are the "0x" and eight digits.
    if (answer.mid(pos + 5 - 1, 4) == "MSW:") {
        const QByteArray high = answer.mid(pos + 10 - 1, 4);
        const int lsw = answer.indexOf("LSW:");
        if (lsw < 0)
            return {};
        // Takes four characters after "LSW: ". This relies on the unit padding a short value with
        // spaces, since otherwise the line end would fall into the field.
        const QByteArray low = answer.mid(lsw + 5, 4);
        return QStringLiteral("0x") + QString::fromLatin1(widen(high) + widen(low));
    }
    return QString::fromLatin1(answer.mid(pos + 5 - 1, 10));
}

// Runs "?FDL", "y", "y" and a full transfer of `data`; returns everything after EOT.
QByteArray uploadFilter(Harness& h, const QByteArray& data)
{
    h.send("?FDL");
    h.send("y");
    h.send("y");
    // Lets the receiver's first NAK come out and drops it, so it does not mix with the replies to
    // the blocks.
    h.advance(1000);
    // Blocks are numbered from 1 and only full ones are sent, so data should be a multiple of 128
    // bytes. Their answers are not looked at.
    for (int j = 1; j <= int(data.size() / 128); ++j)
        h.send(xmodemBlock(j, data.mid((j - 1) * 128, 128)));
    QByteArray out = h.send(QByteArray(1, kEot));
    // The result starts with the answer to the EOT. The 600 ms are long enough for the checksum
    // report, which comes half a second after it.
    return out + h.advance(600);
}

} // namespace

// --- command exchanges ---

TEST(UnitProtocol, ReadLockRepliesExactlySevenBytesWithThePanelWhenUnlocked)
{
    UnitOptions options;
    options.modeSwitch = 2;
    Harness h(options);
    h.state.panelModeSwitch = 2;
    // The bytes after "!PL" are the lock, the mode-switch code and the two levels. Position 2 has
    // code 6. The length is given because the lock byte is 0 and would end the literal.
    EXPECT_EQ(h.send("?PLR"), QByteArray("!PL\x00\x06\xBF\xBF", 7));
}

TEST(UnitProtocol, StoredLockSettingsAreReportedWhileLocked)
{
    Harness h;
    // Lock 2, code 8 for position 5, and levels 200 and 180. Storing gets no reply, so the only
    // proof is the read that follows.
    EXPECT_TRUE(h.send(QByteArray("?PLS\x02\x08\xC8\xB4", 8)).isEmpty());
    EXPECT_EQ(h.send("?PLR"), QByteArray("!PL\x02\x08\xC8\xB4", 7));
    EXPECT_EQ(h.state.runningConfiguration(), 4); // position 5 "B" runs configuration 4
    EXPECT_TRUE(h.protocol.takeStateChanged());
}

TEST(UnitProtocol, LockOneReportsStoredPositionAndPanelLevels)
{
    Harness h;
    h.send(QByteArray("?PLS\x01\x0E\x80\x80", 8));
    // With lock 1 the stored code 0x0E comes back, but the levels are the panel's 0xBF and not the
    // 0x80 just sent.
    EXPECT_EQ(h.send("?PLR"), QByteArray("!PL\x01\x0E\xBF\xBF", 7));
}

TEST(UnitProtocol, UnknownModeSwitchCodeIsStoredAsPositionSeven)
{
    Harness h;
    // 3 is none of the eight codes. It is stored as position 7 and not refused.
    h.send(QByteArray("?PLS\x01\x03\xBF\xBF", 8));
    EXPECT_EQ(h.state.storedModeSwitch, 7);
}

class NotAccepted : public ::testing::TestWithParam<const char*> {};

TEST_P(NotAccepted, AnswersBad)
{
    Harness h;
    EXPECT_EQ(h.send(GetParam()), QByteArray("!BD"));
}

// Each row gets exactly one "!BD", however many characters it has. "y" and "n" mean something only
// at a prompt, so an idle unit refuses them too.
INSTANTIATE_TEST_SUITE_P(UnitProtocol, NotAccepted, ::testing::Values("X", " ", "n", "y", "?PX", "Z", "?VRY"));

TEST(UnitProtocol, AStalledPartialCommandIsDroppedWithBadAfterOneSecond)
{
    Harness h;
    EXPECT_TRUE(h.send("?PL").isEmpty());
    EXPECT_TRUE(h.advance(900).isEmpty());
    // 1100 ms after the last byte, past the limit of one second. The next command shows that
    // nothing of "?PL" was left in the buffer.
    EXPECT_EQ(h.advance(200), QByteArray("!BD"));
    EXPECT_EQ(h.send("?PLR").left(3), QByteArray("!PL"));
}

TEST(UnitProtocol, ABrokenCommandFollowedByAQuestionMarkStartsAfresh)
{
    Harness h;
    // The second "?" ends "?P" with "!BD" and is itself the start of the next command. The reply
    // to that is 7 bytes, which makes 10. Its mode-switch code 0 is position 4, where the panel
    // stands by default.
    EXPECT_EQ(h.send("?P?PLR"), QByteArray("!BD!PL\x00\x00\xBF\xBF", 10));
}

TEST(UnitProtocol, BytesOneAtATimeGiveTheSameRepliesAsAllAtOnce)
{
    static const char raw[] = "?PLRX?PLS\x01\x0A\x90\xA0?PLR?FWUn?VRX\x01\x05";
    // The size comes from the array, less the closing zero. The script mixes reads, an unknown
    // letter, a store, a prompt answered in the same stream and a coefficient request.
    const QByteArray script(raw, sizeof raw - 1);
    Harness whole;
    const QByteArray all = whole.send(script);
    Harness single;
    QByteArray pieces;
    for (char c : script)
        pieces += single.send(QByteArray(1, c));
    EXPECT_EQ(all, pieces);
    // Without this check two units that both said nothing would pass as equal.
    EXPECT_FALSE(all.isEmpty());
}

// --- firmware question ---

struct BannerCase {
    const char* flag;
    const char* reported;
    const char* widened;
};

// Found by the test library when it prints a parameter, so a failure shows the version and not the
// raw bytes of the struct.
void PrintTo(const BannerCase& c, std::ostream* os) { *os << c.flag; }

class FirmwareBanner : public ::testing::TestWithParam<BannerCase> {};

TEST_P(FirmwareBanner, Is125CharsWithTheVersionWhereTheProgramLooks)
{
    const BannerCase c = GetParam();
    UnitState state;
    state.firmwareVersion = QString::fromLatin1(c.widened);
    // Five characters, as in "01.02", choose the short form. The state keeps the long form in both
    // cases, and reportedVersion() shortens it.
    state.shortVersionForm = QByteArray(c.flag).size() == 5;
    EXPECT_EQ(state.reportedVersion(), QString::fromLatin1(c.reported));
    const QByteArray banner = UnitProtocol::firmwareQueryBanner(state.reportedVersion());
    EXPECT_EQ(banner.size(), 125);
    EXPECT_TRUE(banner.endsWith("Do you want to update the firmware? <y/n>"));
    // Reads the banner back with the program's own rule. This ties the position of the version in
    // the text to what the reader expects, in both forms.
    EXPECT_EQ(programVersionReading(banner), QString::fromLatin1(c.widened));
}

INSTANTIATE_TEST_SUITE_P(UnitProtocol, FirmwareBanner,
                         ::testing::Values(BannerCase {"0001.0003", "0001.0003", "0001.0003"},
                                           BannerCase {"01.02", "01.02", "0001.0002"},
                                           BannerCase {"12.34", "12.34", "0012.0034"}));

TEST(UnitProtocol, FirmwareQuestionAnsweredNoDeclinesWithThe33CharText)
{
    Harness h;
    h.send("?FWU");
    const QByteArray reply = h.send("n");
    EXPECT_EQ(reply, QByteArray("You have elected not to download."));
    EXPECT_EQ(reply.size(), 33);
    EXPECT_EQ(h.protocol.mode(), UnitProtocol::Mode::Idle);
}

TEST(UnitProtocol, FirmwareYesYesGivesConfirmThen166CharStandbyThenNaks)
{
    Harness h;
    h.send("?FWU");
    EXPECT_EQ(h.send("y"), QByteArray("Are you sure you want to update the firmware? <y/n>"));
    const QByteArray standby = h.send("y");
    // The text before a firmware transfer is 166 characters long and only ends with the phrase.
    // The filter's is the 34 characters of the phrase alone.
    EXPECT_EQ(standby.size(), 166);
    EXPECT_TRUE(standby.endsWith("Standing by to receive transfer..."));
    // The NAKs fall at 1000 and 2000 ms after the second "y". The three steps end at 900, 1100 and
    // 2100 ms and so see none, one and one.
    EXPECT_TRUE(h.advance(900).isEmpty());
    EXPECT_EQ(h.advance(200), QByteArray(1, kNak));
    EXPECT_EQ(h.advance(1000), QByteArray(1, kNak));
}

// --- filter upload ---

TEST(UnitProtocol, FilterPromptsAreTheExactPhrases)
{
    Harness h;
    EXPECT_EQ(h.send("?FDL"), QByteArray("Do you want to update the filters? <y/n>"));
    const QByteArray confirm = h.send("y");
    EXPECT_EQ(confirm, QByteArray("Are you sure you want to update the filters? <y/n>"));
    EXPECT_EQ(confirm.size(), 50);
    EXPECT_EQ(h.send("y"), QByteArray("Standing by to receive transfer..."));
}

TEST(UnitProtocol, AcceptedImageIsStoredAndItsSumReportedHalfASecondAfterEot)
{
    Harness h;
    const QByteArray image = makeTestImage();
    h.send("?FDL");
    h.send("y");
    h.send("y");
    h.advance(1000);
    // 1792 blocks of 128 bytes are the 229376 bytes of the image. Each must be acknowledged, and
    // the loop stops at the first that is not.
    for (int j = 1; j <= 1792; ++j)
        ASSERT_EQ(h.send(xmodemBlock(j, image.mid((j - 1) * 128, 128))), QByteArray(1, kAck)) << "block " << j;
    EXPECT_EQ(h.send(QByteArray(1, kEot)), QByteArray(1, kAck));
    EXPECT_TRUE(h.advance(400).isEmpty());
    const QByteArray report = h.advance(200);
    // The sum of all image bytes in capital hex digits, filled with zeros to eight.
    const QByteArray expected = "The filter CheckSum is: 0x"
        + QByteArray::number(vx::test::byteSum(image), 16).toUpper().rightJustified(8, '0');
    EXPECT_EQ(report, expected + "\r\n");
    // Holds only if the report has at least 34 characters: 26 up to and including "0x", and 8
    // digits.
    EXPECT_EQ(report.left(34).size(), 34);
    EXPECT_EQ(h.state.filterImage, image);
    EXPECT_TRUE(h.protocol.takeStateChanged());
}

TEST(UnitProtocol, AnImageThatFailsTheCheckIsNotKeptAndItsSumIsNotConfirmed)
{
    Harness h;
    QByteArray image = makeTestImage();
    // The image is made of blocks of 32768 bytes that each begin with their magic, so this changes
    // the first byte of block 3. The transfer itself goes well; the refusal comes from the check
    // after it.
    image[32768 * 3] = 'X'; // block 3 loses its magic
    const QByteArray report = uploadFilter(h, image);
    // The report gives the sum of what the unit holds: nothing, so not the image's sum.
    EXPECT_EQ(report, QByteArray(1, kAck) + "The filter CheckSum is: 0x00000000\r\n");  // the EOT's ACK first
    EXPECT_TRUE(h.state.filterImage.isEmpty());
    EXPECT_TRUE(h.protocol.takeLog().join('\n').contains(QStringLiteral("refused")));
}

TEST(UnitProtocol, CorruptFilterChecksumFlagReportsTheSumPlusOne)
{
    UnitOptions options;
    options.faults.corruptFilterChecksum = true;
    Harness h(options);
    const QByteArray image = makeTestImage();
    const QByteArray report = uploadFilter(h, image);
    const QByteArray expected = QByteArray::number(vx::test::byteSum(image) + 1, 16).toUpper().rightJustified(8, '0');
    // Searched for and not compared whole, because the result of the upload starts with the ACK
    // for the EOT.
    EXPECT_TRUE(report.contains("0x" + expected)) << report.constData();
}

TEST(UnitProtocol, NoChecksumReportFlagKeepsTheImageAndSaysNothing)
{
    UnitOptions options;
    options.faults.noChecksumReport = true;
    Harness h(options);
    const QByteArray image = makeTestImage();
    const QByteArray after = uploadFilter(h, image);
    EXPECT_TRUE(after.contains(kAck)) << "the EOT is acknowledged";
    EXPECT_FALSE(after.contains("CheckSum")) << after.constData();
    // The fault holds back only the report. A program that hears nothing cannot conclude that the
    // image was not stored.
    EXPECT_EQ(h.state.filterImage, image);
    EXPECT_TRUE(h.protocol.takeLog().join('\n').contains(QStringLiteral("checksum report withheld")));
}

// The number of "y" answers given first: 0 leaves the unit at the first prompt, 1 at the second
// and 2 waiting for blocks.
class AbandonAt : public ::testing::TestWithParam<int> {};

TEST_P(AbandonAt, NnnAbandonsThePendingUpdateAndTheUnitServesAgain)
{
    Harness h;
    h.send("?FDL");
    for (int i = 0; i < GetParam(); ++i)
        h.send("y");
    // At a prompt the first "n" is enough and the other two reach an idle unit, which refuses
    // them. That output and any late one is dropped by the calls here, so the last check sees only
    // the reply to "X".
    h.send("nnn");
    h.advance(1500);
    EXPECT_EQ(h.protocol.mode(), UnitProtocol::Mode::Idle);
    EXPECT_EQ(h.send("X"), QByteArray("!BD"));
}

INSTANTIATE_TEST_SUITE_P(UnitProtocol, AbandonAt, ::testing::Values(0, 1, 2));

TEST(UnitProtocol, AQuestionMarkAtAPromptEndsItAndStartsTheCommand)
{
    Harness h;
    h.send("?FDL");
    EXPECT_EQ(h.send("?PLR").left(3), QByteArray("!PL"));
}

TEST(UnitProtocol, ACommandWhereABlockShouldBeginEndsTheTransferAndIsServed)
{
    Harness h;
    const QByteArray image = makeTestImage();
    h.send("?FDL");
    h.send("y");
    h.send("y");
    h.advance(1000);
    // Puts the transfer under way with one good block. The "?" that follows stands where a block's
    // first byte should be, so it ends the transfer and is not lost as noise.
    h.send(xmodemBlock(1, image.left(128)));
    EXPECT_EQ(h.send("?PLR").left(3), QByteArray("!PL"));
    EXPECT_EQ(h.protocol.mode(), UnitProtocol::Mode::Idle);
    // The block already accepted is dropped with the transfer, so no partial image is stored.
    EXPECT_TRUE(h.state.filterImage.isEmpty());
}

TEST(UnitProtocol, APromptWaitsAMinuteForItsAnswer)
{
    Harness h;
    h.send("?FDL");
    // 50 seconds is still inside the wait, so the "y" counts as the answer to the prompt and is
    // not refused as an unknown command.
    h.advance(50000);
    EXPECT_EQ(h.send("y"), QByteArray("Are you sure you want to update the filters? <y/n>"));
}

// --- firmware transfer and reports ---

QByteArray committedFirmwareFile()
{
    QFile file(QStringLiteral(VX_SOURCE_DIR "/data/vorantix.fwr"));
    // Gives an empty array when the file cannot be opened. The size check in the layout test then
    // fails before anything is read from it.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(UnitProtocol, CommittedFirmwareFileHasTheLayoutAndAChecksumTheUnitReports)
{
    const QByteArray file = committedFirmwareFile();
    // 9 characters of version and 10 of checksum come first, then at least one block. Without
    // whole blocks after the header the last one would need padding, and the sums would be of
    // different data lengths.
    ASSERT_GE(file.size(), 19 + 128);
    EXPECT_EQ((file.size() - 19) % 128, 0);
    EXPECT_TRUE(isLongVersion(QString::fromLatin1(file.left(9))));
    const QByteArray image = file.mid(19);
    const FirmwareCheck check = checkFirmwareImage(image);
    EXPECT_TRUE(check.ok) << qPrintable(check.error);
    // The version stands both in the header and inside the image, and the two must agree.
    EXPECT_EQ(check.version, QString::fromLatin1(file.left(9)));
    const QByteArray report = UnitProtocol::firmwareChecksumReport(byteSum(image), ChecksumForm::Plain);
    // The header's checksum must equal the byte sum of the image after it. Both sides are put in
    // capitals, so the case of the digits and of the "x" does not matter.
    EXPECT_EQ(programChecksumReading(report).toUpper(), QString::fromLatin1(file.mid(9, 10)).toUpper());
    const QByteArray msw = UnitProtocol::firmwareChecksumReport(byteSum(image), ChecksumForm::MswLsw);
    EXPECT_EQ(programChecksumReading(msw).toUpper(), QString::fromLatin1(file.mid(9, 10)).toUpper());
}

struct ChecksumCase {
    quint32 sum;
    const char* plain;
    const char* msw;
};

void PrintTo(const ChecksumCase& c, std::ostream* os) { *os << c.plain; }

class ChecksumReport : public ::testing::TestWithParam<ChecksumCase> {};

TEST_P(ChecksumReport, FitsTheProgramsParserInBothForms)
{
    const ChecksumCase c = GetParam();
    const QByteArray plain = UnitProtocol::firmwareChecksumReport(c.sum, ChecksumForm::Plain);
    EXPECT_EQ(plain, QByteArray("The firmware CheckSum is: ") + c.plain + "\r\n");
    const QByteArray msw = UnitProtocol::firmwareChecksumReport(c.sum, ChecksumForm::MswLsw);
    EXPECT_EQ(msw, QByteArray("The firmware CheckSum is: ") + c.msw + "\r\n");
    // Both forms must read back as the same text, so the program gets one answer whichever form a
    // unit uses.
    EXPECT_EQ(programChecksumReading(plain), QString::fromLatin1(c.plain));
    EXPECT_EQ(programChecksumReading(msw), QString::fromLatin1(c.plain));
}

// In the split form leading zeros are dropped and spaces fill up to four places: 0x0012 is "12  "
// and 0x00EF is "EF  ". The trailing spaces belong to the format, since the reader takes fixed
// fields of four.
INSTANTIATE_TEST_SUITE_P(UnitProtocol, ChecksumReport,
                         ::testing::Values(ChecksumCase {0x00120123, "0x00120123", "MSW: 12   LSW: 123 "},
                                           ChecksumCase {0x001F8024, "0x001F8024", "MSW: 1F   LSW: 8024"},
                                           ChecksumCase {0xABCD00EF, "0xABCD00EF", "MSW: ABCD LSW: EF  "}));

TEST(UnitProtocol, ReceivedFirmwareIsInstalledAndItsVersionReported)
{
    Harness h;
    const QByteArray file = committedFirmwareFile();
    QByteArray image = file.mid(19);
    // The new version replaces nine characters from offset 8 of the image. It changes the byte
    // sum, so the expected report is worked out from the changed image and not taken from the
    // file's header.
    image.replace(8, 9, "0002.0001"); // version text is outside the CRC
    h.send("?FWU");
    h.send("y");
    h.send("y");
    h.advance(1000);
    for (int j = 1; j <= int(image.size() / 128); ++j)
        ASSERT_EQ(h.send(xmodemBlock(j, image.mid((j - 1) * 128, 128))), QByteArray(1, kAck));
    // The ACK is dropped here, which leaves only the checksum report in the output of advance().
    h.send(QByteArray(1, kEot));
    const QByteArray report = h.advance(600);
    EXPECT_EQ(programChecksumReading(report),
              QStringLiteral("0x") + QString::number(byteSum(image), 16).toUpper().rightJustified(8, QLatin1Char('0')));
    EXPECT_EQ(h.state.firmwareVersion, QStringLiteral("0002.0001"));
    EXPECT_EQ(h.state.firmwareImage, image);
    EXPECT_TRUE(h.send("?FWU").contains("FIRMWARE VERSION: 0002.0001"));
}

TEST(UnitProtocol, FirmwareWithABadCrcIsNotInstalled)
{
    QByteArray image = committedFirmwareFile().mid(19);
    // XOR with a value other than 0 changes the byte whatever the file holds there.
    image[100] = char(image[100] ^ 0x55);
    EXPECT_FALSE(checkFirmwareImage(image).ok);
}

// --- CLEAR held ---

TEST(UnitProtocol, ClearHeldSendsThePromptAfterTheDelayOnceTheLineIsAt9600)
{
    UnitOptions options;
    options.clearHeld = true;
    options.clearDelayMs = 2000;
    Harness h(options);
    h.lineBaud = 38400;
    // 3000 ms is longer than the delay of 2000, yet no prompt comes, because the line is not at
    // 9600.
    EXPECT_TRUE(h.advance(3000).isEmpty());
    EXPECT_EQ(h.protocol.expectedBaud(), 9600);
    h.lineBaud = 9600;
    // The delay counts from the moment the line reaches 9600. The prompt is still missing after
    // 1900 ms and is there after 2100. The time spent at 38400 does not count.
    EXPECT_TRUE(h.advance(1900).isEmpty());
    EXPECT_EQ(h.advance(200), QByteArray("Do you want to update the firmware? <y/n>"));
    EXPECT_EQ(h.send("y"), QByteArray("Are you sure you want to update the firmware? <y/n>"));
    EXPECT_EQ(h.send("y").size(), 166);
}

TEST(UnitProtocol, ClearHeldDeclinedStartsNormallyAt57600)
{
    UnitOptions options;
    options.clearHeld = true;
    options.clearDelayMs = 100;
    Harness h(options);
    h.lineBaud = 9600;
    h.advance(200);
    EXPECT_EQ(h.send("n"), QByteArray("You have elected not to download."));
    // Declining ends the special start: the unit goes back to expecting its normal baud rate.
    EXPECT_EQ(h.protocol.expectedBaud(), 57600);
}

// --- silent, garbage, slow ---

TEST(UnitProtocol, SilentAnswersNothing)
{
    UnitOptions options;
    options.faults.silent = true;
    Harness h(options);
    EXPECT_TRUE(h.send("?PLR").isEmpty());
    EXPECT_TRUE(h.send("X").isEmpty());
    h.send("?FDL");
    // Three seconds is long enough for a late reply to show.
    EXPECT_TRUE(h.advance(3000).isEmpty());
}

TEST(UnitProtocol, GarbageComesBeforeEachTextReply)
{
    UnitOptions options;
    options.faults.garbageBeforeReply = true;
    options.faults.garbageLength = 4;
    Harness h(options);
    const QByteArray reply = h.send("?PLR");
    // 4 bytes of garbage before the 7 of the reply. The reply itself is complete and starts at
    // index 4.
    EXPECT_EQ(reply.size(), 11);
    EXPECT_EQ(reply.indexOf("!PL"), 4);
}

TEST(UnitProtocol, SlowRepliesLeaveLate)
{
    UnitOptions options;
    options.faults.slowRepliesMs = 300;
    Harness h(options);
    EXPECT_TRUE(h.send("?PLR").isEmpty());
    // The reply is due 300 ms after the request: none at 250 ms, and there at 350.
    EXPECT_TRUE(h.advance(250).isEmpty());
    EXPECT_EQ(h.advance(100).left(3), QByteArray("!PL"));
}

// --- coefficient reply ---

struct ByteCase {
    double coefficient;
    int zoom;
    int expected;
};

void PrintTo(const ByteCase& c, std::ostream* os) { *os << c.coefficient << " x zoom " << c.zoom; }

class CoefficientByte : public ::testing::TestWithParam<ByteCase> {};

TEST_P(CoefficientByte, ScalesByZoomRoundsHalfToEvenAndSaturates)
{
    const ByteCase c = GetParam();
    // The byte is read back as a signed number, since values of 128 and above stand for negative
    // coefficients.
    EXPECT_EQ(int(qint8(UnitProtocol::coefficientByte(c.coefficient, c.zoom))), c.expected);
}

// The value is coefficient * zoom * 128, rounded and held within -128 to 127. 0.004 * 200 * 128 =
// 102.4 gives 102, and 0.01 * 200 * 128 = 256 stops at 127. The exact halves 0.5 and 1.5 go to 0
// and 2.
INSTANTIATE_TEST_SUITE_P(UnitProtocol, CoefficientByte,
                         ::testing::Values(ByteCase {0.5, 1, 64}, ByteCase {1.0, 1, 127}, ByteCase {-1.0, 1, -128},
                                           ByteCase {0.5 / 128, 1, 0}, ByteCase {1.5 / 128, 1, 2},
                                           ByteCase {0.004, 200, 102}, ByteCase {0.01, 200, 127},
                                           ByteCase {-0.25, 2, -64}, ByteCase {0.0, 200, 0}));

struct ParsedReply {
    // True only if the reply was read to its end with no byte left over. The parts read before an
    // early end stay filled in.
    bool ok = false;
    int stageCount = 0;
    std::vector<int> headerWords, tapWords;
    std::vector<QByteArray> data;
    // Both start as true and are cleared by the first wrong sum, so for a part that never arrived
    // they say nothing.
    bool headerChecksumsGood = true, dataChecksumsGood = true;
};

// Parses a "!CD" reply as Tapscope does.
ParsedReply parseReply(const QByteArray& r)
{
    ParsedReply p;
    // 9 bytes is the smallest start of a reply: the tag of 3, the stage count, two words and their
    // checksum.
    if (!r.startsWith("!CD") || r.size() < 9)
        return p;
    p.stageCount = quint8(r[3]);
    int at = 4;
    for (int s = 0; s < p.stageCount; ++s) {
        // The first header's checksum also covers the stage count, while later headers sum only
        // their own four bytes. All sums wrap at 256.
        quint8 sum = s == 0 ? quint8(r[3]) : 0;
        if (at + 5 > r.size())
            return p;
        for (int i = 0; i < 4; ++i)
            sum = quint8(sum + quint8(r[at + i]));
        p.headerWords.push_back(quint8(r[at]) * 256 + quint8(r[at + 1]));
        p.tapWords.push_back(quint8(r[at + 2]) * 256 + quint8(r[at + 3]));
        p.headerChecksumsGood = p.headerChecksumsGood && sum == quint8(r[at + 4]);
        at += 5;
        // The top bit marks an adaptive stage and the low 15 bits are the count: 0x8000 | 1800 is
        // read as 1800 taps.
        const int taps = p.tapWords.back() & 0x7FFF;
        // One byte beyond the taps is needed for the data checksum. A reply cut after its header
        // leaves here with ok still false, but with the header's words and checksum judged.
        if (at + taps + 1 > r.size())
            return p;
        const QByteArray data = r.mid(at, taps);
        p.data.push_back(data);
        p.dataChecksumsGood = p.dataChecksumsGood && quint8(vx::test::byteSum(data)) == quint8(r[at + taps]);
        at += taps + 1;
    }
    p.ok = at == r.size();
    return p;
}

Harness& withImage(Harness& h, int position)
{
    h.state.filterImage = makeTestImage();
    h.state.panelModeSwitch = position;
    // Starts the unit again so that it takes up the image and the switch position just set.
    // Position 0 is bypass, and position n runs configuration n - 1.
    h.protocol.start(h.now);
    return h;
}

TEST(UnitProtocol, BypassReportsOneStageOfNoTaps)
{
    Harness h;
    h.state.panelModeSwitch = 0;
    // One stage, two zero words, then the header checksum 1, which is the stage count alone, and 0
    // as the checksum of no data. The lengths are given because the reply contains zero bytes.
    EXPECT_EQ(h.send(QByteArray("?VRX\x01\x01", 6)), QByteArray("!CD\x01\x00\x00\x00\x00\x01\x00", 10));
}

TEST(UnitProtocol, NoImageStoredReportsLikeBypass)
{
    Harness h;
    // The panel stands at position 4 by default, which would run configuration 3. Without an image
    // there is nothing to run, and the reply is the same as for bypass.
    EXPECT_EQ(h.send(QByteArray("?VRX\x01\x01", 6)), QByteArray("!CD\x01\x00\x00\x00\x00\x01\x00", 10));
}

TEST(UnitProtocol, FixedStageReportsItsStoredCoefficientsScaledByZoom)
{
    Harness h;
    withImage(h, 4); // configuration 3: fixed 3600 taps, c[k] = ±0.5^(k+1)
    // The request is "?VRX", the selector 1 and the zoom, here 2, so each coefficient is
    // multiplied by 2 * 128 = 256.
    const ParsedReply p = parseReply(h.send(QByteArray("?VRX\x01\x02", 6)));
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.stageCount, 1);
    EXPECT_EQ(p.tapWords[0], 3600);
    EXPECT_EQ(p.headerWords[0], 0x0301);
    EXPECT_TRUE(p.headerChecksumsGood);
    EXPECT_TRUE(p.dataChecksumsGood);
    EXPECT_EQ(int(qint8(p.data[0][0])), 127);  // 0.5 * 256 = 128 saturates
    EXPECT_EQ(int(qint8(p.data[0][1])), -64);  // -0.25 * 256
    EXPECT_EQ(int(qint8(p.data[0][2])), 32);
    // 0.5^101 * 256 is far below a half and rounds to 0.
    EXPECT_EQ(int(qint8(p.data[0][100])), 0);
}

TEST(UnitProtocol, SeriesConfigurationReportsTwoStagesWithAFiveByteSecondHeader)
{
    Harness h;
    withImage(h, 5); // configuration 4: 1000 + 2600 fixed
    const QByteArray reply = h.send(QByteArray("?VRX\x01\x01", 6));
    const ParsedReply p = parseReply(reply);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.stageCount, 2);
    EXPECT_EQ(p.tapWords[0], 1000);
    EXPECT_EQ(p.tapWords[1], 2600);
    // 9 bytes of tag, count and first header, then 1000 taps and their checksum, then 5 bytes of
    // second header and 2600 taps with theirs: 3616 in all. The tag and the count are not repeated
    // for the second stage.
    EXPECT_EQ(reply.size(), 9 + 1000 + 1 + 5 + 2600 + 1);
    EXPECT_EQ(int(qint8(p.data[1][0])), 127);
}

TEST(UnitProtocol, LockedPositionOverridesThePanelSwitch)
{
    Harness h;
    withImage(h, 4);
    // The panel stays at 4, whose configuration has one stage, while the lock selects position 5
    // with two. The stage count therefore shows which of them was used.
    h.send(QByteArray("?PLS\x01\x08\xBF\xBF", 8)); // lock at position 5
    const ParsedReply p = parseReply(h.send(QByteArray("?VRX\x01\x01", 6)));
    EXPECT_EQ(p.stageCount, 2);
}

TEST(UnitProtocol, AdaptiveStageReportsItsTapsFlaggedAndMovingCoefficients)
{
    Harness h;
    withImage(h, 2); // configuration 1: 2-channel, 1800 taps, delay 100
    const ParsedReply first = parseReply(h.send(QByteArray("?VRX\x01\x01", 6)));
    ASSERT_TRUE(first.ok);
    EXPECT_EQ(first.tapWords[0], 0x8000 | 1800);
    // Moves the clock without ticking. The filter has to make up for the two seconds by the time
    // the next request is answered.
    h.now += 2000;
    const ParsedReply second = parseReply(h.send(QByteArray("?VRX\x01\x01", 6)));
    ASSERT_TRUE(second.ok);
    EXPECT_NE(first.data[0], second.data[0]);
    // The echo path's first tap (gain 0.6) sits at the delay: 0.6 * 128 = 77 when converged.
    EXPECT_GT(int(qint8(second.data[0][100])), 30);
}

// Selector 2, zoom 0 and zoom 201 are each refused with "!BD" and no data. The zero needs the
// explicit length to be sent at all.
TEST(UnitProtocol, CoefficientRequestWithABadSelectorOrZoomIsRefused)
{
    Harness h;
    EXPECT_EQ(h.send(QByteArray("?VRX\x02\x01", 6)), QByteArray("!BD"));
    EXPECT_EQ(h.send(QByteArray("?VRX\x01\x00", 6)), QByteArray("!BD"));
    EXPECT_EQ(h.send(QByteArray("?VRX\x01\xC9", 6)), QByteArray("!BD"));
}

TEST(UnitProtocol, VrxChecksumFaultsSpoilTheChosenChecksum)
{
    UnitOptions header;
    header.faults.vrxBadHeaderChecksum = true;
    Harness h1(header);
    withImage(h1, 4);
    const ParsedReply p1 = parseReply(h1.send(QByteArray("?VRX\x01\x01", 6)));
    EXPECT_FALSE(p1.headerChecksumsGood);
    // A wrong checksum does not change the lengths, so the rest of the reply can still be read and
    // the other checksum be judged by itself.
    EXPECT_TRUE(p1.dataChecksumsGood);

    UnitOptions data;
    data.faults.vrxBadDataChecksum = true;
    Harness h2(data);
    withImage(h2, 4);
    const ParsedReply p2 = parseReply(h2.send(QByteArray("?VRX\x01\x01", 6)));
    EXPECT_TRUE(p2.headerChecksumsGood);
    EXPECT_FALSE(p2.dataChecksumsGood);
}

// A "?VRX" fault chosen for the reading cycle's tests: K good replies, then the fault
// on every later request.
struct VrxFaultCase {
    const char* name;
    // Switches on the one fault of the row. Lambdas without captures convert to this plain
    // function pointer.
    void (*arm)(FaultOptions&);
    bool headerGood;   // the faulty reply's header checksum holds
    bool dataArrives;  // the faulty reply carries its data block
    bool dataGood;     // and the data checksum holds
    bool anyReply;     // anything at all comes back
};

class VrxFaultAfterGoodReplies : public ::testing::TestWithParam<VrxFaultCase> {};

TEST_P(VrxFaultAfterGoodReplies, StartsAtTheRequestAfterTheGoodOnes)
{
    UnitOptions options;
    options.faults.vrxGoodReplies = 2;
    // Comes after the count of good replies is set; arm() adds its fault to the same options.
    GetParam().arm(options.faults);
    Harness h(options);
    withImage(h, 4); // configuration 3: one fixed stage of 3600 taps
    for (int good = 0; good < 2; ++good) {
        const ParsedReply p = parseReply(h.send(QByteArray("?VRX\x01\x01", 6)));
        ASSERT_TRUE(p.ok) << "good reply " << good;
        EXPECT_TRUE(p.headerChecksumsGood && p.dataChecksumsGood) << "good reply " << good;
    }
    // Two requests, because the fault must stay on and not strike just once.
    for (int bad = 0; bad < 2; ++bad) {
        const QByteArray reply = h.send(QByteArray("?VRX\x01\x01", 6));
        if (!GetParam().anyReply) {
            EXPECT_TRUE(reply.isEmpty());
            // Silence is for "?VRX" only: the unit still answers the start-up exchanges.
            EXPECT_EQ(h.send("?PLR").left(3), QByteArray("!PL"));
            continue;
        }
        const ParsedReply p = parseReply(reply);
        // Checked for a reply with no data too, since the parser judges the header before it looks
        // for the taps.
        EXPECT_EQ(p.headerChecksumsGood, GetParam().headerGood);
        if (GetParam().dataArrives) {
            ASSERT_TRUE(p.ok);
            EXPECT_EQ(p.dataChecksumsGood, GetParam().dataGood);
        } else {
            EXPECT_EQ(reply.size(), 9); // the header and nothing after it
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    UnitProtocol, VrxFaultAfterGoodReplies,
    ::testing::Values(
        VrxFaultCase {"BadHeaderChecksum", [](FaultOptions& f) { f.vrxBadHeaderChecksum = true; }, false, true, true, true},
        VrxFaultCase {"BadDataChecksum", [](FaultOptions& f) { f.vrxBadDataChecksum = true; }, true, true, false, true},
        VrxFaultCase {"Silence", [](FaultOptions& f) { f.vrxSilent = true; }, true, false, false, false},
        VrxFaultCase {"HeaderOnly", [](FaultOptions& f) { f.vrxHeaderOnly = true; }, true, false, false, true}),
    [](const ::testing::TestParamInfo<VrxFaultCase>& info) { return std::string(info.param.name); });

// --vrx-taps: the count the reading cycle must cope with, odd and oversized ones included.
class VrxForcedTapCount : public ::testing::TestWithParam<int> {};

// The forced count replaces the 1000 and 2600 of the two stages. The values lie below both, one
// above the usual limit of 3600, and at the largest count that 15 bits can carry.
TEST_P(VrxForcedTapCount, EveryStageReportsAndSendsThatManyBytes)
{
    const int taps = GetParam();
    UnitOptions options;
    options.faults.vrxTapCount = taps;
    Harness h(options);
    withImage(h, 5); // configuration 4: fixed 1000 + fixed 2600
    const ParsedReply p = parseReply(h.send(QByteArray("?VRX\x01\x01", 6)));
    ASSERT_TRUE(p.ok);
    ASSERT_EQ(p.stageCount, 2);
    for (int s = 0; s < 2; ++s) {
        EXPECT_EQ(p.tapWords[s], taps);
        EXPECT_EQ(p.data[s].size(), taps);
        EXPECT_TRUE(p.headerChecksumsGood && p.dataChecksumsGood);
    }
    EXPECT_EQ(int(qint8(p.data[0][0])), 64); // the stage's own first tap, 0.5
    // Where the forced count is above the stage's own, the unit must fill with zeros and not run
    // on into other coefficients. For 75 and 225 there is no such rest.
    if (taps > 1000) {
        EXPECT_EQ(p.data[0].mid(1000), QByteArray(taps - 1000, '\0')); // zeros past its own 1000
    }
}

INSTANTIATE_TEST_SUITE_P(UnitProtocol, VrxForcedTapCount, ::testing::Values(75, 225, 3601, 32767),
                         [](const ::testing::TestParamInfo<int>& info) { return "Taps" + std::to_string(info.param); });

// --- XMODEM receiver ---

QByteArray blockOf(int number, char fill) { return xmodemBlock(number, QByteArray(128, fill)); }

TEST(XmodemReceiver, NaksEverySecondUntilTheFirstBlock)
{
    XmodemReceiver r(0, 100);
    r.tick(500);
    EXPECT_TRUE(r.takeOutput().isEmpty());
    r.tick(1000);
    // Nothing is due at 1500 ms. The NAKs belong to 1000 and 2000, so exactly two are waiting when
    // the output is taken.
    r.tick(1500);
    r.tick(2000);
    EXPECT_EQ(r.takeOutput(), QByteArray(2, kNak));
}

TEST(XmodemReceiver, GivesUpAfterAMinuteWithoutABlock)
{
    XmodemReceiver r(0, 100);
    // One jump over the whole minute. The limit depends on the time passed and not on the number
    // of ticks.
    r.tick(60000);
    EXPECT_EQ(r.status(), XmodemReceiver::Status::Aborted);
}

TEST(XmodemReceiver, NaksABadChecksumAndABadComplement)
{
    XmodemReceiver r(0, 100);
    QByteArray bad = blockOf(1, 'a');
    // Index 131 is the sum byte, so number, complement and data stay correct.
    bad[131] = char(bad[131] + 1);
    for (char c : bad)
        r.receive(c, 10);
    EXPECT_EQ(r.takeOutput(), QByteArray(1, kNak));
    QByteArray badComplement = blockOf(1, 'a');
    // The complement of 1 is 254. The number and the data are right, and the block must still be
    // refused.
    badComplement[2] = 0;
    for (char c : badComplement)
        r.receive(c, 20);
    EXPECT_EQ(r.takeOutput(), QByteArray(1, kNak));
    EXPECT_EQ(r.blocksAccepted(), 0);
}

TEST(XmodemReceiver, ReacknowledgesADuplicateAndKeepsItsDataOnce)
{
    XmodemReceiver r(0, 100);
    for (const QByteArray& b : {blockOf(1, 'a'), blockOf(1, 'a'), blockOf(2, 'b')})
        for (char c : b)
            r.receive(c, 10);
    r.receive(kEot, 20);
    // Three blocks and the EOT are acknowledged, the repeated block 1 among them. Its sender would
    // otherwise go on repeating it.
    EXPECT_EQ(r.takeOutput(), QByteArray(4, kAck));
    EXPECT_EQ(r.data(), QByteArray(128, 'a') + QByteArray(128, 'b'));
    EXPECT_EQ(r.status(), XmodemReceiver::Status::Complete);
}

TEST(XmodemReceiver, BlockNumbersWrapFrom255ToZero)
{
    XmodemReceiver r(0, 300);
    // Block 256 is sent as number 0 and block 257 as number 1 again. The receiver must take both
    // as new blocks and not as repeats or as out of order.
    for (int j = 1; j <= 257; ++j)
        for (char c : blockOf(j, char(j)))
            r.receive(c, 10);
    EXPECT_EQ(r.blocksAccepted(), 257);
    EXPECT_EQ(r.takeOutput(), QByteArray(257, kAck));
}

TEST(XmodemReceiver, AStalledBlockIsPurgedAndNaked)
{
    XmodemReceiver r(0, 100);
    const QByteArray b = blockOf(1, 'a');
    for (int i = 0; i < 50; ++i)
        r.receive(b[i], 10);
    // 490 ms of quiet is not a stall yet. At 1100 ms it has lasted 1090, over a second.
    r.tick(500);
    EXPECT_TRUE(r.takeOutput().isEmpty());
    r.tick(1100);
    EXPECT_EQ(r.takeOutput(), QByteArray(1, kNak));
    // The block is sent again from its first byte. If the 50 old bytes were still held it would be
    // read out of step and refused.
    for (char c : b)
        r.receive(c, 1200);
    EXPECT_EQ(r.takeOutput(), QByteArray(1, kAck));
}

TEST(XmodemReceiver, NakBlockFaultRefusesAGoodBlockCountTimes)
{
    // The four values are the block to refuse and how often, the block whose ACK is dropped, and
    // the block to hang up after. 0 turns a fault off.
    XmodemReceiver r(0, 100, XmodemFaults {2, 3, 0, 0});
    QByteArray out;
    for (char c : blockOf(1, 'a'))
        r.receive(c, 10);
    for (int i = 0; i < 4; ++i)
        for (char c : blockOf(2, 'b'))
            r.receive(c, 10);
    // ACK for block 1, three NAKs for block 2 although it is good, then its ACK on the fourth
    // send.
    EXPECT_EQ(r.takeOutput(), QByteArray("\x06\x15\x15\x15\x06"));
    EXPECT_EQ(r.blocksAccepted(), 2);
}

TEST(XmodemReceiver, DropAckFaultSwallowsOneAckAndTheRepeatIsAcknowledged)
{
    XmodemReceiver r(0, 100, XmodemFaults {0, 0, 1, 0});
    for (char c : blockOf(1, 'a'))
        r.receive(c, 10);
    EXPECT_TRUE(r.takeOutput().isEmpty());
    for (char c : blockOf(1, 'a'))
        r.receive(c, 20);
    EXPECT_EQ(r.takeOutput(), QByteArray(1, kAck));
    // The data was kept when the ACK was swallowed. The repeat is then a duplicate: it is
    // acknowledged but adds nothing to the 128 bytes.
    EXPECT_EQ(r.data().size(), 128);
}

TEST(XmodemReceiver, HangupFaultEndsAfterAcknowledgingTheBlock)
{
    XmodemReceiver r(0, 100, XmodemFaults {0, 0, 0, 2});
    for (int j = 1; j <= 2; ++j)
        for (char c : blockOf(j, 'a'))
            r.receive(c, 10);
    // Block 2 still gets its ACK, so from the sender's side the block is in and the silence starts
    // after it.
    EXPECT_EQ(r.takeOutput(), QByteArray(2, kAck));
    EXPECT_EQ(r.status(), XmodemReceiver::Status::HangUp);
}

TEST(XmodemReceiver, OutOfSequenceBlockCancels)
{
    XmodemReceiver r(0, 100);
    for (char c : blockOf(3, 'a'))
        r.receive(c, 10);
    EXPECT_EQ(r.status(), XmodemReceiver::Status::Aborted);
    // Block 3 comes where block 1 is due. It is neither the next one nor a repeat, so the receiver
    // cancels with two CAN bytes and does not ask again.
    EXPECT_EQ(r.takeOutput(), QByteArray(2, kCan));
}

// --- image checks ---

TEST(FilterImage, TheTestImagePassesTheCheck)
{
    const ImageCheck check = checkFilterImage(makeTestImage());
    EXPECT_TRUE(check.ok) << qPrintable(check.error);
    EXPECT_EQ(check.configurations[2].stages.size(), 2u);
    EXPECT_EQ(check.configurations[1].stages[0].taps, 1800);
    EXPECT_EQ(check.configurations[1].stages[0].predictionSpan, 100);
}

struct Spoil {
    const char* name;
    // Counted from the start of the image; block n begins at n * 32768.
    int offset;
    char value;
};

void PrintTo(const Spoil& c, std::ostream* os) { *os << c.name; }

class SpoiledImage : public ::testing::TestWithParam<Spoil> {};

TEST_P(SpoiledImage, IsRefused)
{
    QByteArray image = makeTestImage();
    // Exactly one byte differs from an image that passes, so the refusal is due to that byte
    // alone.
    image[GetParam().offset] = GetParam().value;
    EXPECT_FALSE(checkFilterImage(image).ok);
}

// In a block the magic fills bytes 0 to 7, the stage record starts at 8 and its coefficients 40
// bytes later. Setting byte 13 of block 3 to 0x0F raises its 3600 taps, 0x0E10, to 0x0F10 = 3856.
// The last row shows that even the final unused byte of a block must be 0.
INSTANTIATE_TEST_SUITE_P(
    FilterImage, SpoiledImage,
    ::testing::Values(Spoil {"MagicOfBlock6", 6 * 32768 + 7, 'Y'}, Spoil {"StageKind4", 8, 4},
                      Spoil {"Algorithm3", 9, 3}, Spoil {"ReservedHeaderByte", 8 + 25, 1},
                      Spoil {"AdaptiveCoefficientNotZero", 8 + 40 + 10, 1},
                      Spoil {"TapsAbove3600", 3 * 32768 + 8 + 5, 0x0F}, Spoil {"FillNotZero", 32767, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Fixed stages carry their record's adaptive fields unjudged: after New on a fresh
// start those are 0, and such an image must be accepted.
TEST(FilterImage, FixedStageWithAnyAdaptAlgorithmByteIsAccepted)
{
    for (char value : {char(0), char(0x07), char(0xF3)}) {
        QByteArray image = makeTestImage();
        // The same byte of a block that "Algorithm3" spoils in block 0. There the stage is
        // adaptive and the value counts; here it is fixed and any value passes.
        image[3 * 32768 + 9] = value;  // configuration A: one fixed stage
        const ImageCheck check = checkFilterImage(image);
        EXPECT_TRUE(check.ok) << int(quint8(value)) << ": " << check.error.toStdString();
    }
}

TEST(FilterImage, WrongSizeIsRefused)
{
    // One XMODEM block short: 229248 bytes.
    EXPECT_FALSE(checkFilterImage(makeTestImage().left(229376 - 128)).ok);
}

// --- options ---

class RejectedOptions : public ::testing::TestWithParam<std::vector<const char*>> {};

TEST_P(RejectedOptions, AreAnError)
{
    QStringList args;
    for (const char* a : GetParam())
        args << QString::fromLatin1(a);
    const ParseResult r = parseUnitOptions(args);
    EXPECT_FALSE(r.options.has_value());
    // A refusal must come with a text as well, so that the user is told what was wrong.
    EXPECT_FALSE(r.error.isEmpty());
}

// The number rows lie just outside the accepted range: position 8 after 7, tap counts 0 and 32768
// around 1 to 32767, and -1 good replies. The others are an unknown flag, a missing count or
// value, a value given to a plain flag, and a version or form that is not known.
INSTANTIATE_TEST_SUITE_P(UnitOptions, RejectedOptions,
                         ::testing::Values(std::vector<const char*> {"--frobnicate"}, std::vector<const char*> {"--mode-switch", "8"},
                                           std::vector<const char*> {"--nak-block", "3"},
                                           std::vector<const char*> {"--firmware-version", "1.3"},
                                           std::vector<const char*> {"--checksum-form", "hex"},
                                           std::vector<const char*> {"--silent=yes"}, std::vector<const char*> {"--link"},
                                           std::vector<const char*> {"--vrx-taps", "0"},
                                           std::vector<const char*> {"--vrx-taps", "32768"},
                                           std::vector<const char*> {"--vrx-good", "-1"}));

TEST(UnitOptions, EveryFlagIsParsed)
{
    // A value may follow its flag as the next argument or after "=", as "--state" shows. Most
    // values differ from one another, so a value stored in the wrong field would be noticed.
    const QStringList args = {QStringLiteral("--link"), QStringLiteral("/tmp/x"), QStringLiteral("--state=/tmp/s"),
                              QStringLiteral("--pace"), QStringLiteral("--mode-switch"), QStringLiteral("6"),
                              QStringLiteral("--levels"), QStringLiteral("150,200"), QStringLiteral("--firmware-version"),
                              QStringLiteral("01.02"), QStringLiteral("--checksum-form"), QStringLiteral("msw"),
                              QStringLiteral("--clear-held"), QStringLiteral("--clear-delay"), QStringLiteral("500"),
                              QStringLiteral("--silent"), QStringLiteral("--nak-block"), QStringLiteral("3:2"),
                              QStringLiteral("--drop-ack"), QStringLiteral("4"), QStringLiteral("--corrupt-filter-checksum"),
                              QStringLiteral("--no-checksum-report"),
                              QStringLiteral("--garbage-before-reply"), QStringLiteral("--garbage-length"), QStringLiteral("7"),
                              QStringLiteral("--hangup-after-block"), QStringLiteral("9"),
                              QStringLiteral("--vrx-bad-header-checksum"), QStringLiteral("--vrx-bad-data-checksum"),
                              QStringLiteral("--vrx-silent"), QStringLiteral("--vrx-header-only"),
                              QStringLiteral("--vrx-good"), QStringLiteral("3"), QStringLiteral("--vrx-taps"),
                              QStringLiteral("3601"), QStringLiteral("--slow-replies"), QStringLiteral("250")};
    const ParseResult r = parseUnitOptions(args);
    ASSERT_TRUE(r.options.has_value()) << qPrintable(r.error);
    const UnitOptions& o = *r.options;
    EXPECT_EQ(o.linkPath, QStringLiteral("/tmp/x"));
    EXPECT_EQ(o.stateDir, QStringLiteral("/tmp/s"));
    EXPECT_TRUE(o.pace);
    EXPECT_EQ(o.modeSwitch, 6);
    EXPECT_EQ(o.panelLeftLevel, 150);
    EXPECT_EQ(o.panelRightLevel, 200);
    // The short version is kept as it was given; parsing does not widen it.
    EXPECT_EQ(o.firmwareVersion, QStringLiteral("01.02"));
    EXPECT_EQ(o.checksumForm, ChecksumForm::MswLsw);
    EXPECT_TRUE(o.clearHeld);
    EXPECT_EQ(o.clearDelayMs, 500);
    EXPECT_TRUE(o.faults.silent);
    EXPECT_EQ(o.faults.nakBlock, 3);
    EXPECT_EQ(o.faults.nakCount, 2);
    EXPECT_EQ(o.faults.dropAckBlock, 4);
    EXPECT_TRUE(o.faults.corruptFilterChecksum);
    EXPECT_TRUE(o.faults.noChecksumReport);
    EXPECT_TRUE(o.faults.garbageBeforeReply);
    EXPECT_EQ(o.faults.garbageLength, 7);
    EXPECT_EQ(o.faults.hangupAfterBlock, 9);
    EXPECT_TRUE(o.faults.vrxBadHeaderChecksum);
    EXPECT_TRUE(o.faults.vrxBadDataChecksum);
    EXPECT_TRUE(o.faults.vrxSilent);
    EXPECT_TRUE(o.faults.vrxHeaderOnly);
    EXPECT_EQ(o.faults.vrxGoodReplies, 3);
    EXPECT_EQ(o.faults.vrxTapCount, 3601);
    EXPECT_EQ(o.faults.slowRepliesMs, 250);
}

// --- mode-switch codes ---

TEST(UnitState, ModeSwitchCodesMapBothWays)
{
    // The same table as in the link's own test. The program and the unit each have their own
    // conversion, and the two must agree for a lock setting to survive the trip.
    const int codes[8] = {2, 10, 6, 14, 0, 8, 4, 12};
    for (int p = 0; p < 8; ++p) {
        EXPECT_EQ(modeSwitchCode(p), codes[p]);
        EXPECT_EQ(modeSwitchPosition(codes[p]), p);
    }
    // A code outside the table reads as position 7, and a position outside 0 to 7 gets that
    // position's code 12.
    EXPECT_EQ(modeSwitchPosition(3), 7);
    EXPECT_EQ(modeSwitchCode(9), 12);
}

// --- adaptive filter ---

TEST(AdaptiveStage, TwoChannelCancellerConvergesToTheEchoPath)
{
    StageSection stage;
    stage.kind = StageKind::TwoChannelAdaptive;
    stage.taps = 200;
    // Delays the echo by 10 taps, so the path's gains of 0.60 and -0.35 are found at taps 10 and
    // 17, and tap 5 before them must stay near 0.
    stage.predictionSpan = 10;
    stage.adaptRate = 16;
    stage.optionFlags = 0x02;
    AdaptiveStage runner(stage, 7);
    runner.advance(1000);
    // Taken after a short run, as the measure for the later error. A filter that did not learn
    // would show no drop.
    const double early = runner.recentError();
    runner.advance(20000);
    EXPECT_LT(runner.recentError(), early);
    EXPECT_NEAR(runner.weights()[10], 0.60, 0.1);
    EXPECT_NEAR(runner.weights()[17], -0.35, 0.1);
    EXPECT_NEAR(runner.weights()[5], 0.0, 0.1);
}

TEST(AdaptiveStage, OneChannelPredictorReducesItsError)
{
    // Each algorithm gets a fresh stage and runner, so the second cannot profit from what the
    // first learned.
    for (int algorithm : {1, 2}) {
        StageSection stage;
        stage.kind = StageKind::OneChannelAdaptive;
        stage.algorithmByte = algorithm;
        stage.taps = 256;
        stage.predictionSpan = 2;
        stage.adaptRate = 32;
        stage.optionFlags = 0x02;
        AdaptiveStage runner(stage, 3);
        runner.advance(500);
        const double early = runner.recentError();
        runner.advance(20000);
        // Halving is asked for, and not just some drop, so that chance variation in the error is
        // less likely to pass.
        EXPECT_LT(runner.recentError(), 0.5 * early) << "algorithm " << algorithm;
    }
}

TEST(AdaptiveStage, FixedModeDoesNotAdapt)
{
    StageSection stage;
    stage.kind = StageKind::OneChannelAdaptive;
    stage.taps = 64;
    stage.predictionSpan = 1;
    stage.adaptRate = 64;
    // The adapt rate of 64 is left on, so the flags alone must hold the filter still.
    stage.optionFlags = 0; // ModeCode "Fixed"
    AdaptiveStage runner(stage, 3);
    runner.advance(5000);
    for (double w : runner.weights())
        EXPECT_EQ(w, 0.0);
}

}  // namespace vx::sim
