// Replacing files atomically: the target is the old or the whole new file, it keeps its
// mode, a link stays a link, and what a killed save left is cleared by the next save.

#include "config/AtomicFile.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace vx {
namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

bool save(const QString& path, const QByteArray& bytes)
{
    AtomicFile file(path);
    return file.open() && file.write(bytes) && file.commit();
}

// The pid of a process that has ended.
qint64 endedProcess()
{
    QProcess p;
    p.start(QStringLiteral("true"), {});
    p.waitForFinished();
    return p.processId() ? p.processId() : 999999;
}

class AtomicFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString target = dir.filePath(QStringLiteral("session.vrx"));
    QStringList entries() const { return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); }
};

TEST_F(AtomicFileTest, ReplacesTheFileAndLeavesNothingElse)
{
    writeBytes(target, "old and longer than the new");
    ASSERT_TRUE(save(target, "new"));
    EXPECT_EQ(readAll(target), "new");
    EXPECT_EQ(entries(), QStringList{QStringLiteral("session.vrx")});
}

TEST_F(AtomicFileTest, CancelOrDestructionBeforeCommitLeavesTheOldFile)
{
    writeBytes(target, "old");
    {
        AtomicFile file(target);
        ASSERT_TRUE(file.open());
        ASSERT_TRUE(file.write("half of the new"));
        file.cancel();
    }
    {
        AtomicFile file(target);
        ASSERT_TRUE(file.open());
        ASSERT_TRUE(file.write("half of the new"));
    }
    EXPECT_EQ(readAll(target), "old");
    EXPECT_EQ(entries(), QStringList{QStringLiteral("session.vrx")});
}

TEST_F(AtomicFileTest, TheReplacedFileKeepsItsModeAndANewFileFollowsTheUmask)
{
    writeBytes(target, "old");
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0640), 0);
    ASSERT_TRUE(save(target, "new"));
    EXPECT_EQ(test::permissionBits(target), mode_t(0640));

    const mode_t previous = ::umask(022);
    const QString fresh = dir.filePath(QStringLiteral("fresh.vrx"));
    ASSERT_TRUE(save(fresh, "new"));
    ::umask(previous);
    EXPECT_EQ(test::permissionBits(fresh), mode_t(0644));
}

TEST_F(AtomicFileTest, ALinkStaysALinkToTheReplacedFile)
{
    const QString real = dir.filePath(QStringLiteral("real.vrx"));
    writeBytes(real, "old");
    ASSERT_TRUE(QFile::link(real, target));
    ASSERT_TRUE(save(target, "new"));
    EXPECT_TRUE(QFileInfo(target).isSymLink());
    EXPECT_EQ(readAll(real), "new");
}

TEST_F(AtomicFileTest, TheNextSaveRemovesWhatAKilledSaveLeftButNotWhatARunningOneHolds)
{
    writeBytes(target, "old");
    // The name a save gives its new file just before the rename, from a process that is
    // gone, and from one that still runs (this one), and a look-alike of another target.
    const QString dead = dir.filePath(QStringLiteral(".vxsave.%1.session.vrx").arg(endedProcess()));
    const QString live = dir.filePath(QStringLiteral(".vxsave.%1.session.vrx").arg(::getppid()));
    const QString other = dir.filePath(QStringLiteral(".vxsave.%1.other.vrx").arg(endedProcess()));
    const QString users = dir.filePath(QStringLiteral("session.vrx.backup"));
    for (const QString& path : {dead, live, other, users})
        writeBytes(path, "left");

    ASSERT_TRUE(save(target, "new"));
    EXPECT_FALSE(QFileInfo::exists(dead));
    EXPECT_TRUE(QFileInfo::exists(live));
    EXPECT_TRUE(QFileInfo::exists(other));
    EXPECT_TRUE(QFileInfo::exists(users));
    EXPECT_EQ(readAll(target), "new");
}

// A hard-linked file stays one file: it is written in place, and only at commit, so a
// save given up before that (a design that failed half-way) leaves it as it was.
TEST_F(AtomicFileTest, AHardLinkedFileIsWrittenInPlaceOnlyAtCommit)
{
    const QString other = dir.filePath(QStringLiteral("other name.vrx"));
    writeBytes(target, "the old content, longer than the new");
    ASSERT_EQ(::link(QFile::encodeName(target).constData(), QFile::encodeName(other).constData()), 0);
    {
        AtomicFile file(target);
        ASSERT_TRUE(file.open());
        EXPECT_TRUE(file.inPlace());
        ASSERT_TRUE(file.write("half of the new"));
        file.cancel();
    }
    EXPECT_EQ(readAll(other), "the old content, longer than the new");
    ASSERT_TRUE(save(target, "new"));
    EXPECT_EQ(readAll(target), "new");
    EXPECT_EQ(readAll(other), "new");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
    EXPECT_EQ(st.st_nlink, nlink_t(2));
    EXPECT_EQ(entries(), (QStringList{QStringLiteral("other name.vrx"), QStringLiteral("session.vrx")}));
}

TEST_F(AtomicFileTest, AMissingFolderFailsWithoutCreatingAnything)
{
    const QString nowhere = dir.filePath(QStringLiteral("missing/session.vrx"));
    EXPECT_FALSE(AtomicFile::canSave(nowhere));
    AtomicFile file(nowhere);
    EXPECT_FALSE(file.open());
    EXPECT_FALSE(file.errorString().isEmpty());
    EXPECT_FALSE(file.commit());
    EXPECT_TRUE(entries().isEmpty());
    EXPECT_TRUE(AtomicFile::canSave(target));
}

}  // namespace
}  // namespace vx
