// vorantix-cli new and normalise, run as the real program on real files.

#include "tests/support/SettingsFileFixture.h"

#include "tests/support/CliRunner.h"

#include <QStandardPaths>

#include <string>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace vx {
namespace {

using namespace vx::test;

using test::CliRun;

// Runs the program's new and normalise verbs on real files and judges them by exit status,
// messages and the bytes left on disk. A typical test puts an input or an earlier output in place,
// calls run(), then reads the files back. The expected bytes of a normalised file are worked out
// in the test itself, by loading the same input into a Model and serialising it. SaveIdentity
// needs root and prepares one file that normalisation must change; the tests built on it save that
// file, or a copy, over itself and check its owner, mode, links and folder.
class ConfigVerbs : public SettingsFileFixture {
protected:
    static CliRun run(const QStringList& args) { return test::runCli(args); }
};

TEST_F(ConfigVerbs, NewWritesTheNewSettingsWithPort1)
{
    const QString out = path(QStringLiteral("new.vrx"));
    // The output exists beforehand, so the comparison below also proves that new replaces old
    // content instead of adding to it or refusing.
    ASSERT_TRUE(test::writeFile(out, QByteArray("older content")));
    const CliRun r = run({QStringLiteral("new"), out});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(test::readFile(out), newSettingsBytes());
}

TEST_F(ConfigVerbs, NormaliseTakesThePortFromTheFileAndNormalisesEveryRecord)
{
    // Starting from valid bytes and swapping single lines keeps the file readable, so normalise
    // has to repair values rather than reject the input.
    QByteArray bytes = newSettingsBytes();
    bytes = withLine(bytes, 2, "8");
    bytes = withLine(bytes, 5, "9");                                   // PanelLock out of range
    bytes = withLine(bytes, fieldLine(0, 1, kStageTapsLine), "17");    // Mono Single needs 3600
    bytes = withLine(bytes, fieldLine(4, 1, kStageModeLine), "2");     // Stereo Linked...
    bytes = withLine(bytes, fieldLine(4, 1, kFilterTypeLine), "12");   // ...cannot hold a 2-channel stage
    const QString in = path(QStringLiteral("in.vrx"));
    const QString out = path(QStringLiteral("out.vrx"));
    ASSERT_TRUE(test::writeFile(in, bytes));

    const CliRun r = run({QStringLiteral("normalise"), in, out});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();

    auto expected = std::make_unique<Model>();
    // Must load the same input file the tool read, because the final comparison is byte for byte.
    ASSERT_TRUE(OpenSettingsFileWithPort(*expected, in, op));
    // These checks pin single values by hand. The byte comparison alone would pass if the library
    // and the tool shared the same mistake.
    EXPECT_EQ(expected->settings.iCommPort, 8);
    EXPECT_EQ(expected->settings.PanelLock, 0);
    EXPECT_EQ(expected->table.at(0, 1).StageTaps, 3600);
    EXPECT_EQ(expected->table.at(4, 1).FilterType, kPassThru);
    // Stereo Linked makes stage 2 a copy of stage 1, so the repair made in stage 1 has to show up
    // in both records.
    EXPECT_EQ(expected->table.at(4, 2), expected->table.at(4, 1));
    EXPECT_EQ(test::readFile(out), SettingsFileBytes(*expected));
}

struct BadInputCase {
    const char* name;
    QByteArray content;  // empty: the input file does not exist
    // Holds a %1 that the test replaces with the input path before looking for the text in stderr.
    const char* message;
};

// The fixture already derives from a gtest test class, so only the parameter interface is added
// here.
class NormaliseOfBadInput : public ConfigVerbs, public ::testing::WithParamInterface<BadInputCase> {};

TEST_P(NormaliseOfBadInput, FailsWithTheProgramsMessageAndLeavesOutAlone)
{
    const BadInputCase& c = GetParam();
    const QString in = path(QStringLiteral("in.vrx"));
    const QString out = path(QStringLiteral("out.vrx"));
    // ASSERT_TRUE covers the writing only; when the content is empty, in.vrx is never created and
    // the tool meets a path that does not exist.
    if (!c.content.isEmpty()) {
        ASSERT_TRUE(test::writeFile(in, c.content));
    }
    // A result from an earlier run stands at the output path. It survives only if the tool leaves
    // the output untouched until the input has been read successfully.
    const QByteArray earlier("an earlier result that must survive");
    ASSERT_TRUE(test::writeFile(out, earlier));

    const CliRun r = run({QStringLiteral("normalise"), in, out});

    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.err.contains(QString::fromLatin1(c.message).arg(in))) << r.err.toStdString();
    EXPECT_EQ(test::readFile(out), earlier);
}

// The first two inputs fail as not being a settings file at all. The third begins like one but
// ends after three lines, so it has to produce the other message, the one about a read that broke
// off.
INSTANTIATE_TEST_SUITE_P(
    ConfigVerbs, NormaliseOfBadInput,
    ::testing::Values(BadInputCase{"MissingInput", QByteArray(), "%1 is not valid file."},
                      BadInputCase{"ForeignInput", QByteArray("PK\x03\x04"), "%1 is not valid file."},
                      BadInputCase{"TruncatedInput", QByteArray("\"Vorantix IV\"\r\n1\r\n191\r\n"),
                                   "Error reading file %1\n.  File may be corrupted."}),
    [](const auto& info) { return std::string(info.param.name); });

// The tool is expected to report the missing parent folder, not to create it.
TEST_F(ConfigVerbs, NewIntoAMissingFolderSaysItCannotOpenTheFile)
{
    const QString out = path(QStringLiteral("missing/new.vrx"));
    const CliRun r = run({QStringLiteral("new"), out});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Cannot open file %1 for output.").arg(out))) << r.err.toStdString();
}

TEST_F(ConfigVerbs, NewOverAWriteProtectedFileSaysItCannotOpenTheFileAndKeepsIt)
{
    const QString out = path(QStringLiteral("protected.vrx"));
    ASSERT_TRUE(test::writeFile(out, QByteArray("older content")));
    // Read permission stays on, so the test can still read the file back and compare it after the
    // refused save.
    ASSERT_TRUE(QFile::setPermissions(out, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    const CliRun r = run({QStringLiteral("new"), out});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Cannot open file %1 for output.").arg(out))) << r.err.toStdString();
    EXPECT_EQ(test::readFile(out), QByteArray("older content"));
}

TEST_F(ConfigVerbs, WrongArgumentsPrintTheUsage)
{
    // One path is given where the verb needs two, and the usage shown must be that of normalise,
    // not the general verb list.
    const CliRun r = run({QStringLiteral("normalise"), path(QStringLiteral("only-one.vrx"))});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.err.contains(QStringLiteral("usage: vorantix-cli normalise IN.vrx OUT.vrx"))) << r.err.toStdString();
}

// --help answers on stdout with status 0, so scripts can read the verb list; a call
// without a verb is an error and gets the list on stderr.
TEST_F(ConfigVerbs, HelpGoesToStdoutAndAMissingVerbToStderr)
{
    const CliRun help = run({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.outText().contains(QStringLiteral("update-firmware [FILE]"))) << help.out.toStdString();
    EXPECT_TRUE(help.err.isEmpty()) << help.err.toStdString();

    const CliRun none = run({});
    EXPECT_EQ(none.exitCode, 2);
    EXPECT_TRUE(none.out.isEmpty());
    EXPECT_TRUE(none.err.contains(QStringLiteral("usage: vorantix-cli VERB [ARGS]"))) << none.err.toStdString();
}

// --- a save keeps the file's identity, whoever runs it ---

// Another user's ids, as on a machine where an administrator saves an operator's file.
constexpr uid_t kOtherUser = 1234;
// Differs from the user id, so an owner and group passed in the wrong order would be noticed.
constexpr gid_t kOtherGroup = 2345;
// The unprivileged user the tool is run as where a test needs one.
constexpr uid_t kNobody = 65534;

// The struct is zeroed first, so a failed stat gives zeros, which match none of the ids or link
// counts expected below. The word struct is required because the function stat hides the type's
// name.
struct stat statOf(const QString& path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st;
}

QByteArray attribute(const QString& path, const char* name)
{
    char value[256];
    // The value is not null-terminated, so the returned length sets the size of the array. A
    // missing attribute, or one longer than 256 bytes, gives -1 and reads as "(none)", which stays
    // distinct from an attribute that is present but empty.
    const ssize_t n = ::getxattr(QFile::encodeName(path).constData(), name, value, sizeof value);
    return n < 0 ? QByteArray("(none)") : QByteArray(value, int(n));
}

class SaveIdentity : public ConfigVerbs {
protected:
    // Skipping or failing a fatal assertion here keeps gtest from running the test body, so the
    // tests can rely on both members being set.
    void SetUp() override
    {
        ConfigVerbs::SetUp();
        // Giving a file to another user takes root, hence the check before any file is made.
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root: files of another user are made and saved as root";
        file = path(QStringLiteral("Session.vrx"));
        // A file the tool rewrites: port 8 and an out-of-range lock, normalised on the way.
        ASSERT_TRUE(test::writeFile(file, withLine(withLine(newSettingsBytes(), 2, "8"), 5, "9")));
        auto expected = std::make_unique<Model>();
        ASSERT_TRUE(OpenSettingsFileWithPort(*expected, file, op));
        normalised = SettingsFileBytes(*expected);
        // If the input were already in normal form, a tool that wrote nothing would pass every
        // content check.
        ASSERT_NE(normalised, test::readFile(file));
    }
    QString file;
    // What the file must contain after a successful save.
    QByteArray normalised;
};

TEST_F(SaveIdentity, NormaliseAsRootKeepsTheOwnerGroupModeAndAttributesOfAnotherUsersFile)
{
    const QByteArray name = QFile::encodeName(file);
    ASSERT_EQ(::chown(name.constData(), kOtherUser, kOtherGroup), 0);
    ASSERT_EQ(::chmod(name.constData(), 0640), 0);
    // The length 7 counts the characters of "bench 3" without a terminating null; flags of 0
    // create or replace the attribute.
    if (::setxattr(name.constData(), "user.vorantix.note", "bench 3", 7, 0) != 0)
        GTEST_SKIP() << "the temporary folder's file system takes no user attributes";

    const CliRun r = run({QStringLiteral("normalise"), file, file});

    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(test::readFile(file), normalised);
    const struct stat after = statOf(file);
    EXPECT_EQ(after.st_uid, kOtherUser);
    EXPECT_EQ(after.st_gid, kOtherGroup);
    // st_mode also carries the file type, so the mask keeps just the permission, set-id and sticky
    // bits.
    EXPECT_EQ(after.st_mode & 07777, mode_t(0640));
    EXPECT_EQ(attribute(file, "user.vorantix.note"), QByteArray("bench 3"));
}

TEST_F(SaveIdentity, AHardLinkedFileStaysOneFileWithItsLinks)
{
    const QString other = path(QStringLiteral("Linked.vrx"));
    ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(other).constData()), 0);
    const ino_t inode = statOf(file).st_ino;

    const CliRun r = run({QStringLiteral("normalise"), file, file});

    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(statOf(file).st_ino, inode);
    EXPECT_EQ(statOf(file).st_nlink, nlink_t(2));
    EXPECT_EQ(test::readFile(other), normalised);
}

// A folder that takes no new file (mode 555) holding a file of the user, run as that
// user: a writable file is written in place, a read-only one is refused and kept.
struct ReadOnlyFolderCase {
    const char* name;
    mode_t fileMode;
    // True when the save must succeed, false when it must be refused with the content kept.
    bool written;
};

class SaveInReadOnlyFolder : public SaveIdentity, public ::testing::WithParamInterface<ReadOnlyFolderCase> {};

TEST_P(SaveInReadOnlyFolder, AsAnotherUserWritesAWritableFileInPlace)
{
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty())
        GTEST_SKIP() << "setpriv (util-linux) is needed to run the tool as an unprivileged user";
    // The unprivileged user must reach the folder: the temporary folder opens to all.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                      | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                                      | QFileDevice::ExeOther));
    const QString folder = path(QStringLiteral("startup"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString target = folder + QStringLiteral("/Last Session.vrx");
    // The copy has the same bytes as the fixture's file, so normalised is the right expectation
    // for it too.
    const QByteArray before = test::readFile(file);
    ASSERT_TRUE(test::writeFile(target, before));
    // Both belong to the unprivileged user, so the owner bits of the modes set next decide what
    // the tool may do.
    for (const QString& p : {folder, target})
        ASSERT_EQ(::chown(QFile::encodeName(p).constData(), kNobody, kNobody), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), GetParam().fileMode), 0);
    // Without write permission on the folder the tool can create no temporary file beside the
    // target, which leaves writing in place as the only way to save.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);

    // Clearing the supplementary groups matters because the process would otherwise keep root's
    // groups and the access they give.
    const QStringList asNobody{setpriv, QStringLiteral("--reuid=%1").arg(kNobody),
                               QStringLiteral("--regid=%1").arg(kNobody), QStringLiteral("--clear-groups")};
    const CliRun r = test::runCli({QStringLiteral("normalise"), target, target}, {}, asNobody);

    if (GetParam().written) {
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(test::readFile(target), normalised);
    } else {
        EXPECT_NE(r.exitCode, 0);
        EXPECT_TRUE(r.err.contains(QStringLiteral("Cannot open file %1 for output.").arg(target))) << r.err.toStdString();
        EXPECT_EQ(test::readFile(target), before);
    }
    EXPECT_EQ(statOf(target).st_uid, kNobody);
    // Hidden entries are listed as well, so a leftover temporary file with a leading dot would
    // fail the test.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("Last Session.vrx")});
}

INSTANTIATE_TEST_SUITE_P(ConfigVerbs, SaveInReadOnlyFolder,
                         ::testing::Values(ReadOnlyFolderCase{"WritableFile", 0644, true},
                                           ReadOnlyFolderCase{"ReadOnlyFile", 0444, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vx
