// The session file's two items and the firmware version comparison, on real files.

#include "tapscope/FirmwareCheck.h"
#include "tapscope/SessionFile.h"
#include "ports/UserFolder.h"
#include "tests/support/VersionReplyCases.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace vx::tapscope {
namespace {

// Checks how the starting port is read from a session file and how a unit's version reply is
// weighed against the head of a firmware file. Tests write a real file into a temporary folder,
// call the function under test and compare its result with the expected values of their table row.
// The last tests cover the user's own work folder and the text form of versions. The work folder
// test changes HOME and the current directory, which the whole process shares, so it saves both
// first and puts them back.
struct SessionRow {
    const char* name;
    const char* content;  // nullptr: no file at all
    // 0 goes with a file that is not valid; a file that is missing, empty or has an unusable port
    // item gives 1 instead.
    int port;
    bool notValid;
};

class SessionPortRule : public ::testing::TestWithParam<SessionRow> {};

TEST_P(SessionPortRule, GivesThePortToTryFirst)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Last Session.vrx"));
    // The file object lives only inside this block, so its destructor has flushed and closed the
    // file before ReadSessionPort opens it.
    if (GetParam().content) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(GetParam().content);
    }
    const SessionPort p = ReadSessionPort(path);
    EXPECT_EQ(p.port, GetParam().port);
    EXPECT_EQ(p.notValidFile, GetParam().notValid);
}

// An item outside the accepted ports falls back to 1 without making the file invalid. 65540 is
// 65536 + 4, so cutting it to 16 bits would give the acceptable port 4; expecting 1 shows that the
// range is judged on the whole number. The ELF literal is split because E is a hex digit and would
// otherwise be taken into the \x7f escape.
INSTANTIATE_TEST_SUITE_P(
    SessionFile, SessionPortRule,
    ::testing::Values(SessionRow{"NoFileIsCom1", nullptr, 1, false},
                      SessionRow{"PortItemIsTaken", "\"Vorantix IV\"\r\n4\r\n191\r\n", 4, false},
                      SessionRow{"Port9IsTaken", "\"Vorantix IV\"\r\n9\r\n", 9, false},
                      SessionRow{"Port12IsCom1", "\"Vorantix IV\"\r\n12\r\n", 1, false},
                      SessionRow{"Port0IsCom1", "\"Vorantix IV\"\r\n0\r\n", 1, false},
                      SessionRow{"NegativePortIsCom1", "\"Vorantix IV\"\r\n-3\r\n", 1, false},
                      SessionRow{"PortNotANumberIsCom1", "\"Vorantix IV\"\r\nCOM4\r\n", 1, false},
                      SessionRow{"PortBeyond16BitsIsCom1", "\"Vorantix IV\"\r\n65540\r\n", 1, false},
                      SessionRow{"SignatureAloneIsCom1", "\"Vorantix IV\"\r\n", 1, false},
                      SessionRow{"EmptyFileIsCom1", "", 1, false},
                      SessionRow{"LfLineEndsAreRead", "\"Vorantix IV\"\n3\n", 3, false},
                      SessionRow{"OtherSignatureIsNotValid", "\"Vorantix III\"\r\n4\r\n", 0, true},
                      SessionRow{"BinaryFileIsNotValid", "\x7f" "ELF\x02\x01\x01", 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SessionFile, AFolderWhereTheFileShouldBeIsCom1)
{
    // The path exists here but cannot be read as a file, a different case from a missing one, and
    // it must still lead to port 1.
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Last Session.vrx")));
    EXPECT_EQ(ReadSessionPort(dir.filePath(QStringLiteral("Last Session.vrx"))).port, 1);
}

// --- firmware version comparison ---

struct VersionRow {
    const char* name;
    const char* fileHead;  // nullptr: no firmware file
    const char* reply;
    // False both for older firmware and for a failed comparison; errorType tells the two apart.
    bool current;
    int16_t errorType;
};

class FirmwareVersion : public ::testing::TestWithParam<VersionRow> {};

TEST_P(FirmwareVersion, IsComparedWithTheFilesHead)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vorantix.fwr"));
    if (GetParam().fileHead) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The version is only the start of the file; the text and bytes after it check that the
        // comparison does not depend on the file ending there.
        f.write(QByteArray(GetParam().fileHead) + "0x00001234" + QByteArray(256, '\xAA'));
    }
    // Starting at -1 makes a row fail if the function leaves errorType unset, even where success
    // (0) is expected.
    int16_t errorType = -1;
    EXPECT_EQ(IsFirmwareCurrent(path, GetParam().reply, errorType), GetParam().current);
    EXPECT_EQ(errorType, GetParam().errorType);
}

const char kBanner[] = "\r\nVorantix IV Digital Audio Filter\r\nFIRMWARE VERSION: ";

// The short form 12.34 has to equal 0012.0034, so its parts are compared as if padded to four
// digits. Newer than the file also counts as current. The malformed head 12.34.567 has nine
// characters, like a good one, so its length alone cannot give it away.
INSTANTIATE_TEST_SUITE_P(
    SessionFile, FirmwareVersion,
    ::testing::Values(
        VersionRow{"ShortFormEqualIsCurrent", "0012.0034", "\r\nFIRMWARE VERSION: 12.34\r\nDo you want", true, 0},
        VersionRow{"ShortFormOlderIsOld", "0012.0034", "\r\nFIRMWARE VERSION: 12.33\r\nDo you want", false, 0},
        VersionRow{"LongFormNewerIsCurrent", "0001.0003", "FIRMWARE VERSION: 0001.0004\r\n", true, 0},
        VersionRow{"LongFormOlderIsOld", "0001.0003", "FIRMWARE VERSION: 0001.0002\r\n", false, 0},
        VersionRow{"PhraseIsFoundIgnoringCase", "0001.0003", "firmware version: 0001.0003", true, 0},
        VersionRow{"NoPhraseIsError6", "0001.0003", "Do you want to update the firmware? <y/n>", false, 6},
        VersionRow{"NoFileIsError2", nullptr, "FIRMWARE VERSION: 0001.0003", false, 2},
        VersionRow{"MalformedHeadIsError2", "12.34.567", "FIRMWARE VERSION: 0001.0003", false, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// The table the configuration program's link runs too (tests/link/ProtocolStateMachineTest.cpp).
class SharedVersionReply : public ::testing::TestWithParam<vx::test::VersionReplyCase> {};

TEST_P(SharedVersionReply, IsReadAsTheConfigurationProgramReadsIt)
{
    const vx::test::VersionReplyCase& c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vorantix.fwr"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(vx::test::kVersionCaseFileVersion) + "0x00001234" + QByteArray(256, '\xAA'));
    }
    // Cases without a version text skip this check and are judged by the decision alone.
    if (c.version) {
        EXPECT_EQ(UnitFirmwareVersion(c.reply), QByteArray(c.version));
    }
    int16_t errorType = -1;
    const bool current = IsFirmwareCurrent(path, c.reply, errorType);
    EXPECT_EQ(current, c.decision == vx::test::VersionDecision::Current);
    // Older firmware is a valid answer, not an error: only a reply in which no version is found
    // sets an error type.
    EXPECT_EQ(errorType, c.decision == vx::test::VersionDecision::NoVersion ? kErrorNoVersion : kErrorNone);
}

INSTANTIATE_TEST_SUITE_P(Table, SharedVersionReply, ::testing::ValuesIn(vx::test::kVersionReplyCases),
                         [](const auto& info) { return vx::test::versionCaseName(info.param); });

// Started from the desktop entry of an installation for every user (--user-folder),
// the programs read and write their session in a folder of the user's own.
TEST(UserFolder, IsMadeAndEnteredOnlyWhenAskedFor)
{
    QTemporaryDir home;
    const QByteArray previousHome = qgetenv("HOME");
    const QString previousFolder = QDir::currentPath();
    qputenv("HOME", home.path().toLocal8Bit());
    const QString folder = home.filePath(QStringLiteral("Vorantix IV"));

    // Without the option the call succeeds and does nothing, so neither the directory nor the home
    // folder may change.
    EXPECT_TRUE(vx::enterUserWorkFolder({QStringLiteral("tapscope")}));
    EXPECT_EQ(QDir::currentPath(), previousFolder);
    EXPECT_FALSE(QFileInfo::exists(folder));

    EXPECT_TRUE(vx::enterUserWorkFolder({QStringLiteral("tapscope"), QStringLiteral("--user-folder")}));
    // The current directory is reported with symbolic links resolved, so the expected path is made
    // canonical too, in case the temporary folder lies behind a link.
    EXPECT_EQ(QDir::currentPath(), QFileInfo(folder).canonicalFilePath());

    // A home where nothing can be made: the program stays where it is and says why.
    ASSERT_TRUE(QDir::setCurrent(previousFolder));
    // Nobody can create folders under /proc, not even root, so this failure does not depend on who
    // runs the test.
    qputenv("HOME", "/proc/no-such-home");
    QString error;
    EXPECT_FALSE(vx::enterUserWorkFolder({QStringLiteral("tapscope"), QStringLiteral("--user-folder")}, &error));
    EXPECT_EQ(error, QStringLiteral("cannot create the folder /proc/no-such-home/Vorantix IV"));
    EXPECT_EQ(QDir::currentPath(), previousFolder);
    qputenv("HOME", previousHome);
}

TEST(SessionFile, UnitVersionTextIsTakenInItsLongForm)
{
    // Both forms come out in the long one, and the text stops at the line end: the dashes after it
    // are not taken. An empty result means that no version was found.
    EXPECT_EQ(UnitFirmwareVersion(QByteArray(kBanner) + "12.34\r\n"), QByteArray("0012.0034"));
    EXPECT_EQ(UnitFirmwareVersion(QByteArray(kBanner) + "0001.0003\r\n---"), QByteArray("0001.0003"));
    EXPECT_TRUE(UnitFirmwareVersion("no version here").isEmpty());
}

}  // namespace
}  // namespace vx::tapscope
