// The link's byte-level logic without a port: read windows, XMODEM blocks and the
// sender's answers, the unit's reports and the mode-switch codes.

#include "link/CommLink.h"
#include "link/FirmwareReports.h"
#include "link/ReadWindow.h"
#include "link/XModemSender.h"
#include "tests/support/VersionReplyCases.h"

#include <QTemporaryDir>
#include <QFile>

#include <gtest/gtest.h>

namespace vx {
namespace {

// ---------------------------------------------------------------- read window

struct WindowCase {
    const char* name;
    QByteArray expected;
    // Characters that end the window by count. With 7 the seventh character closes it, whether or
    // not the phrase was seen. The rows with 0 and 2 stay open until the time-out unless a bad
    // reply ends them.
    int responseSize;
    QByteArray input;
    bool expired;  // state of the time-out when the window is judged
    ReadOutcome outcome;
    bool finishedEarly;  // ends before the time-out
};

// The fixture holds no state. Both tests below take the same rows, so a new row is checked for
// input fed whole and for input fed byte by byte.
class ReadWindowOutcome : public ::testing::TestWithParam<WindowCase> {};

TEST_P(ReadWindowOutcome, IsJudgedInTheLinksOrder)
{
    const WindowCase& c = GetParam();
    ReadWindow w(c.expected, c.responseSize);
    w.feed(c.input);
    // Passing false asks whether the bytes alone end the window while the time-out is still
    // running. That is why finishedEarly is a separate column from expired, which is used only for
    // the judgement on the next line.
    EXPECT_EQ(w.finished(false), c.finishedEarly);
    EXPECT_EQ(w.outcome(c.expired), c.outcome);
}

TEST_P(ReadWindowOutcome, IsTheSameWhenBytesArriveOneByOne)
{
    const WindowCase& c = GetParam();
    ReadWindow whole(c.expected, c.responseSize);
    whole.feed(c.input);
    ReadWindow single(c.expected, c.responseSize);
    for (char b : c.input) {
        // The window is asked before each byte, as a reader would do, so nothing is fed to a
        // window that has already ended. A bad reply or the full count can end it.
        if (single.finished(false))
            break;
        // The view points at the loop's own copy of the byte, so it is valid only during this
        // turn.
        single.feed(QByteArrayView(&b, 1));
    }
    // The comparison is with the window fed whole and not with the row's outcome. This test
    // therefore shows only that the split of the input does not matter; the test above pins the
    // value itself.
    EXPECT_EQ(single.outcome(c.expired), whole.outcome(c.expired));
}

// Three letters and four raw bytes make the seven characters that the size of 7 waits for. The
// byte 10 is also a line feed, so the row shows that a line end inside the reply does not cut it
// short.
const QByteArray kLockReply = QByteArray("!PL") + char(1) + char(10) + char(191) + char(200);

// With a size given, finding the phrase is not enough: "!PL\x01" has it but holds 4 of 7
// characters, so the time-out yields Timeout. With size 0 the phrase is judged when the time runs
// out, and an empty phrase then succeeds. A bad reply beats both, in upper or lower case, and ends
// the window at once.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadWindowOutcome,
    ::testing::Values(
        WindowCase{"LockReplyEndsAtSeventhCharacter", "!PL", 7, kLockReply, false, ReadOutcome::Success, true},
        WindowCase{"BadReplyFailsAtOnce", "!PL", 7, "!BD", false, ReadOutcome::BadResponse, true},
        WindowCase{"BadReplyInLowerCaseFailsAtOnce", "!PL", 7, "xx!bd", false, ReadOutcome::BadResponse, true},
        WindowCase{"BadReplyWinsOverTheExpectedPhrase", "!PL", 0, "!PL....!Bd", true, ReadOutcome::BadResponse, true},
        WindowCase{"EmptyPhraseSucceedsWhenTheWindowRunsOut", "", 0, "", true, ReadOutcome::Success, false},
        WindowCase{"ShortReplyTimesOut", "!PL", 7, "!PL\x01", true, ReadOutcome::Timeout, false},
        WindowCase{"SizeBelowThreeNeverEndsEarly", "ok", 2, "okokok", true, ReadOutcome::Timeout, false},
        WindowCase{"PhraseIsFoundIgnoringCase", "Standing by to receive transfer...", 0,
                   "\r\nSTANDING BY TO RECEIVE TRANSFER...\r\n", true, ReadOutcome::Success, false},
        WindowCase{"OtherTextIsAnIncorrectResponse", "!PL", 7, "hello!!", false,
                   ReadOutcome::IncorrectResponse, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- XMODEM blocks

struct BlockCountCase {
    int64_t bytes;
    int blocks;
};

class XModemBlockCountFor : public ::testing::TestWithParam<BlockCountCase> {};

TEST_P(XModemBlockCountFor, RoundsHalvesToEven)
{
    EXPECT_EQ(XModemBlockCount(GetParam().bytes), GetParam().blocks);
}

INSTANTIATE_TEST_SUITE_P(Sizes, XModemBlockCountFor,
                         ::testing::Values(BlockCountCase{229376, 1792},     // the coefficient image
                                           BlockCountCase{19 + 128 * 8, 8},  // firmware from position 20
                                           BlockCountCase{64, 0},            // half of one: even is 0
                                           BlockCountCase{192, 2},           // 1.5: even is 2
                                           BlockCountCase{320, 2},           // 2.5: even is 2
                                           BlockCountCase{65, 1}, BlockCountCase{0, 0}));

TEST(XModemBlock, CarriesNumberComplementDataAndSum)
{
    QByteArray data;
    for (int i = 0; i < 128; ++i)
        data.append(char(i));
    // The number 259 does not fit in a byte, so its low byte 3 is sent, followed by the complement
    // 255 - 3 = 252.
    const QByteArray block = MakeXModemBlock(256 + 3, data);
    // 3 header bytes, 128 data bytes and 1 sum byte. The check is an ASSERT because the lines
    // below index into the block.
    ASSERT_EQ(block.size(), 132);
    EXPECT_EQ(uint8_t(block[0]), 0x01);
    EXPECT_EQ(uint8_t(block[1]), 3);
    EXPECT_EQ(uint8_t(block[2]), 252);
    EXPECT_EQ(block.mid(3, 128), data);
    // 8128 is 31 * 256 + 192, so the sum byte is 192.
    EXPECT_EQ(uint8_t(block[131]), (127 * 128 / 2) % 256);  // 0 + 1 + ... + 127 = 8128
}

// A sender over blocks whose bytes are all `j`, so each block is recognisable.
XModemSender senderOf(int blocks)
{
    // The source gets the block number, which starts at 1, and replaces the whole buffer.
    // Returning true means that the block could be read, so a sender made here cannot fail for
    // lack of data.
    return XModemSender(blocks, [](int j, QByteArray& d) {
        d = QByteArray(128, char(j & 0xFF));
        return true;
    });
}

const QByteArray kAck(1, kXModemACK);
const QByteArray kNak(1, kXModemNAK);

TEST(XModemSenderFlow, WaitsForNakThenSendsEveryBlockAndEnds)
{
    // 300 blocks take the one-byte block number past 255: block 256 is sent as 0 and block 257 as
    // 1.
    XModemSender s = senderOf(300);
    EXPECT_TRUE(s.onReceiverInput("C").isEmpty());  // the CRC form is not offered
    // The stray "x" arrives in the same chunk as the NAK. It must be skipped without hiding the
    // NAK, which releases block 1.
    QByteArray out = s.onReceiverInput(QByteArray("x") + kNak);
    uint64_t expectedSum = 0;
    for (int j = 1; j <= 300; ++j) {
        ASSERT_EQ(out.size(), 132);
        EXPECT_EQ(uint8_t(out[1]), j % 256) << "block " << j;
        // The fill is the low byte of j, so block 256 adds 0 and block 257 adds 128. The total is
        // kept apart from the sender to check byteSum() at the end.
        expectedSum += 128u * uint8_t(j & 0xFF);
        // Each ACK returns the next block. The ACK for block 300 returns the EOT instead, which is
        // left in out for the check after the loop.
        out = s.onAnswer(kAck);
    }
    EXPECT_EQ(out, QByteArray(1, kXModemEOT));
    EXPECT_TRUE(s.onAnswer(kAck).isEmpty());
    // Empty output alone does not tell success from failure, since a sender that gives up also
    // returns nothing. The phase makes the difference.
    EXPECT_EQ(s.phase(), XModemSender::Phase::Done);
    EXPECT_EQ(s.byteSum(), expectedSum);
}

TEST(XModemSenderFlow, ResendsANakedBlockAndCountsItsBytesOnce)
{
    XModemSender s = senderOf(2);
    const QByteArray first = s.onReceiverInput(kNak);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(s.onAnswer(kNak), first);
    // One first send and three repeats. It is read before the ACK below, which sends block 2.
    EXPECT_EQ(s.sends(), 4);
    const QByteArray second = s.onAnswer(kAck);
    EXPECT_EQ(uint8_t(second[1]), 2);
    // 128 + 256 = 384. The three repeats of block 1 add nothing, and block 2 is already counted
    // although its ACK has not come.
    EXPECT_EQ(s.byteSum(), 128u * 1 + 128u * 2);
}

struct RefusalCase {
    const char* name;
    int blocks;
    QByteArray answer;  // repeated after the first send
};

class XModemSenderGivesUp : public ::testing::TestWithParam<RefusalCase> {};

// The sender sends an item at most ten times. The tenth refusal gets empty output and the phase
// Failed.
TEST_P(XModemSenderGivesUp, AfterTheTenthRefusedSend)
{
    XModemSender s = senderOf(GetParam().blocks);
    QByteArray out = s.onReceiverInput(kNak);
    // With one block the ACK moves the sender on to the EOT, so the refusals below hit the EOT. It
    // has ten sends of its own; the block's send is not charged to it.
    if (GetParam().blocks == 1)
        out = s.onAnswer(kAck);  // the block is in: now the EOT is refused
    // Starts at 1 because out already holds the first send. Nine refusals bring a repeat each,
    // which makes 10, and the next one ends the loop.
    int sends = 1;
    while (!(out = s.onAnswer(GetParam().answer)).isEmpty())
        ++sends;
    EXPECT_EQ(sends, 10);
    EXPECT_EQ(s.phase(), XModemSender::Phase::Failed);
}

// Two CAN bytes and a "C" count as refusals just like a NAK: the sender repeats the block and does
// not stop at the first cancel.
INSTANTIATE_TEST_SUITE_P(Answers, XModemSenderGivesUp,
                         ::testing::Values(RefusalCase{"BlockNaked", 3, kNak},
                                           RefusalCase{"BlockCancelledByReceiver", 3, "\x18\x18"},
                                           RefusalCase{"CrcRequest", 3, "C"},
                                           RefusalCase{"EndNaked", 1, kNak}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(XModemFileSource, SendsTheBytesAfterTheFirmwareHeaderAndPadsTheLastBlock)
{
    QTemporaryDir dir;
    QByteArray file("0001.00030x00000000");
    // The bytes run from 1 to 200 and skip 0, so the zeros that pad the last block cannot be
    // mistaken for file data.
    for (int i = 0; i < 200; ++i)
        file.append(char(i + 1));
    const QString path = dir.filePath("f.bin");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(file);
    // Closing writes out the buffered bytes before the source opens the same path.
    f.close();
    // 219 bytes: two blocks from position 20, the second 72 real bytes then zeros.
    XModemFileSource src(path, 20, file.size());
    ASSERT_TRUE(src.open());
    QByteArray a, b;
    ASSERT_TRUE(src.readBlock(1, a));
    ASSERT_TRUE(src.readBlock(2, b));
    // Position 20 counts from 1, so block 1 starts at index 19, just after the 9 characters of
    // version and 10 of checksum.
    EXPECT_EQ(a, file.mid(19, 128));
    EXPECT_EQ(b.left(72), file.mid(19 + 128, 72));
    EXPECT_EQ(b.mid(72), QByteArray(56, '\0'));
}

TEST(XModemFileSource, FailsOnAMissingFile)
{
    XModemFileSource src(QStringLiteral("/nonexistent/Filter.bin"), 1, 128);
    EXPECT_FALSE(src.open());
}

// ---------------------------------------------------------------- unit reports

struct VersionCase {
    const char* name;
    QByteArray answer;
    // Empty when the answer has no "FIRMWARE VERSION:" label.
    std::optional<QByteArray> version;
};

class UnitFirmwareVersionFrom : public ::testing::TestWithParam<VersionCase> {};

TEST_P(UnitFirmwareVersionFrom, IsTheWidenedVersion)
{
    EXPECT_EQ(UnitFirmwareVersion(GetParam().answer), GetParam().version);
}

// A short version gets two zeros before each half: "01.02" becomes "0001.0002". Leading zeros do
// not prove the long form, since "00.05" is short and must become "0000.0005". One character after
// the label is skipped, be it a space or the "-" of the lower-case row.
INSTANTIATE_TEST_SUITE_P(
    Answers, UnitFirmwareVersionFrom,
    ::testing::Values(VersionCase{"LongForm", "\r\nFIRMWARE VERSION: 0001.0003\r\nDo you", "0001.0003"},
                      VersionCase{"ShortForm", "Firmware Version: 01.02 ...", "0001.0002"},
                      VersionCase{"LowerCaseLabel", "firmware version:-12.34", "0012.0034"},
                      VersionCase{"ShortFormOfMajorZero", "FIRMWARE VERSION: 00.05\r\nDo you", "0000.0005"},
                      VersionCase{"NoLabel", "VERSION 0001.0003", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// The table Tapscope's reading runs too (tests/tapscope/SessionFileTest.cpp).
class SharedVersionReply : public ::testing::TestWithParam<test::VersionReplyCase> {};

TEST_P(SharedVersionReply, IsReadAsTapscopeReadsIt)
{
    const test::VersionReplyCase& c = GetParam();
    const std::optional<QByteArray> version = UnitFirmwareVersion(c.reply);
    if (c.version) {
        EXPECT_EQ(version, QByteArray(c.version));
    } else {
        // For a row without a version either result will do: no value, or text that IsVersionText
        // turns down. The message reads version only when the check fails, and it can fail only if
        // version holds a value.
        EXPECT_TRUE(!version || !IsVersionText(*version)) << version->constData();
    }
    // The shared table has its own decision type. Whatever is neither Current nor NotCurrent there
    // counts as NoUnitVersion here.
    const FirmwareVersionCheck expected = c.decision == test::VersionDecision::Current ? FirmwareVersionCheck::Current
        : c.decision == test::VersionDecision::NotCurrent                             ? FirmwareVersionCheck::NotCurrent
                                                                                      : FirmwareVersionCheck::NoUnitVersion;
    EXPECT_EQ(CompareFirmwareVersions(c.reply, test::kVersionCaseFileVersion), expected);
}

INSTANTIATE_TEST_SUITE_P(Table, SharedVersionReply, ::testing::ValuesIn(test::kVersionReplyCases),
                         [](const auto& info) { return test::versionCaseName(info.param); });

struct VersionCheckCase {
    const char* name;
    QByteArray answer;
    QByteArray fileHead;
    FirmwareVersionCheck check;
};

class FirmwareVersionsCompared : public ::testing::TestWithParam<VersionCheckCase> {};

TEST_P(FirmwareVersionsCompared, DecideWhetherTheUnitIsCurrent)
{
    EXPECT_EQ(CompareFirmwareVersions(GetParam().answer, GetParam().fileHead), GetParam().check);
}

// Current means the same version or a newer one: "02.00" widens to 0002.0000, which is above
// 0001.0003. "01.02" is one step below and "00.95" is lower by its major part. The first row's
// file head runs on into the checksum, so only its first nine characters are the version.
INSTANTIATE_TEST_SUITE_P(
    Answers, FirmwareVersionsCompared,
    ::testing::Values(
        VersionCheckCase{"SameLongVersion", "FIRMWARE VERSION: 0001.0003\r\n", "0001.00030x0000A1B2",
                         FirmwareVersionCheck::Current},
        VersionCheckCase{"NewerUnit", "FIRMWARE VERSION: 02.00\r\n", "0001.0003", FirmwareVersionCheck::Current},
        VersionCheckCase{"OlderShortVersion", "FIRMWARE VERSION: 01.02\r\n", "0001.0003",
                         FirmwareVersionCheck::NotCurrent},
        VersionCheckCase{"ShortVersionOfMajorZero", "FIRMWARE VERSION: 00.95\r\n", "0001.0003",
                         FirmwareVersionCheck::NotCurrent},
        VersionCheckCase{"GarbledVersion", "FIRMWARE VERSION: zz\r\n", "0001.0003",
                         FirmwareVersionCheck::NoUnitVersion},
        VersionCheckCase{"NoLabel", "VERSION 0001.0003", "0001.0003", FirmwareVersionCheck::NoUnitVersion},
        VersionCheckCase{"MalformedFile", "FIRMWARE VERSION: 0001.0003", "1.3", FirmwareVersionCheck::BadFileVersion}),
    [](const auto& info) { return std::string(info.param.name); });

struct ChecksumReportCase {
    const char* name;
    QByteArray answer;
    std::optional<QByteArray> report;
};

class FirmwareChecksumReportFrom : public ::testing::TestWithParam<ChecksumReportCase> {};

TEST_P(FirmwareChecksumReportFrom, IsZeroXAndEightCharacters)
{
    EXPECT_EQ(FirmwareChecksumReport(GetParam().answer), GetParam().report);
}

// Each MSW or LSW value is filled with zeros on the left to four digits before the two are joined:
// "1F" and "802" give 0x001F0802. A value may end at a space, at the line end or at the end of the
// answer. An MSW without its LSW gives no report at all.
INSTANTIATE_TEST_SUITE_P(
    Answers, FirmwareChecksumReportFrom,
    ::testing::Values(
        ChecksumReportCase{"PlainForm", "The firmware CheckSum is: 0x001F8024\r\n", "0x001F8024"},
        ChecksumReportCase{"MswTwoDigitsLswThreeDigits", "The firmware CheckSum is: MSW: 1F   LSW: 802 \r\n",
                           "0x001F0802"},
        ChecksumReportCase{"MswFourDigits", "CheckSum is: MSW: ABCD LSW: 1234", "0xABCD1234"},
        ChecksumReportCase{"MswOneDigit", "The firmware CheckSum is: MSW: 3    LSW: FC00\r\n", "0x0003FC00"},
        ChecksumReportCase{"LswOneDigit", "The firmware CheckSum is: MSW: 1E   LSW: 5   \r\n", "0x001E0005"},
        ChecksumReportCase{"LswOneDigitAtTheEnd", "The firmware CheckSum is: MSW: 1E   LSW: 5", "0x001E0005"},
        ChecksumReportCase{"LswOneDigitBeforeTheLineEnd", "CheckSum is: MSW: 1    LSW: 7\r\n", "0x00010007"},
        ChecksumReportCase{"LowerCaseTexts", "the firmware checksum IS: msw: 1F   lsw: 802 ", "0x001F0802"},
        ChecksumReportCase{"MswWithoutLsw", "CheckSum is: MSW: ABCD", std::nullopt},
        ChecksumReportCase{"NoIs", "CheckSum 0x001F8024", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct FilterReportCase {
    const char* name;
    QByteArray report;
    uint64_t sum;
    bool matches;
};

class FilterChecksumReport : public ::testing::TestWithParam<FilterReportCase> {};

TEST_P(FilterChecksumReport, MatchesTheByteSum)
{
    EXPECT_EQ(FilterChecksumMatches(GetParam().report, GetParam().sum), GetParam().matches);
}

// The hex digits match in either case, but the "0x" must be there with a small x. A reported sum
// of 0 matches 0, while an empty report does not, so silence is not taken for a zero sum.
INSTANTIATE_TEST_SUITE_P(
    Reports, FilterChecksumReport,
    ::testing::Values(
        FilterReportCase{"UpperCaseDigits", "The filter CheckSum is: 0x00ABCDEF", 0xABCDEF, true},
        FilterReportCase{"LowerCaseDigits", "The filter CheckSum is: 0x00abcdef", 0xABCDEF, true},
        FilterReportCase{"NoiseAround", "\r\n#The filter checksum is: 0x0000A1F0\r\n", 0xA1F0, true},
        FilterReportCase{"OtherSum", "The filter CheckSum is: 0x00ABCDEF", 0xABCDEE, false},
        FilterReportCase{"UpperCaseX", "The filter CheckSum is: 0X00ABCDEF", 0xABCDEF, false},
        FilterReportCase{"NoZeroX", "The filter CheckSum is: 00ABCDEF", 0xABCDEF, false},
        FilterReportCase{"ZeroSumAllZeros", "The filter CheckSum is: 0x00000000", 0, true},
        FilterReportCase{"NoReport", "", 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- mode switch

TEST(ModeSwitchCodes, MapPositionsOneToOneAndOddValuesToD)
{
    // Indexed by position. The eight codes are all different and even, so each can be turned back
    // into its position.
    const int codes[8] = {2, 10, 6, 14, 0, 8, 4, 12};
    for (int position = 0; position < 8; ++position) {
        EXPECT_EQ(ModeSwitchCode(position), codes[position]);
        EXPECT_EQ(ModeSwitchPosition(codes[position]), position);
    }
    // Positions outside 0 to 7 get code 12, the code of position 7, and the codes 3 and 255, which
    // are not in the table, read back as position 7.
    EXPECT_EQ(ModeSwitchCode(-1), 12);
    EXPECT_EQ(ModeSwitchCode(9), 12);
    EXPECT_EQ(ModeSwitchPosition(3), 7);
    EXPECT_EQ(ModeSwitchPosition(255), 7);
}

TEST(ComMenu, KeepsPortsOneToNineAndTurnsOthersIntoOne)
{
    EXPECT_EQ(ComMenuPort(3), 3);
    EXPECT_EQ(ComMenuPort(9), 9);
    EXPECT_EQ(ComMenuPort(0), 1);
    EXPECT_EQ(ComMenuPort(12), 1);
}

}  // namespace
}  // namespace vx
