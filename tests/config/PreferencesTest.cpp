// The windows' own preferences: kept per user in the config folder, never in a
// settings file, and a recent list that stays short and without repeats.

#include "config/Preferences.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Tests the preference functions against a temporary config folder, so the user's own preferences
// are neither read nor changed. SetUp points XDG_CONFIG_HOME at the folder and TearDown puts the
// old value back, because the environment is shared by the whole process.
class PrivateConfigFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_old = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", m_dir.path().toLocal8Bit());
    }
    void TearDown() override
    {
        // A null value means the variable was not set, so it is removed again rather than left set
        // but empty.
        if (m_old.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", m_old);
    }
    QTemporaryDir m_dir;
    QByteArray m_old;
};

TEST_F(PrivateConfigFolder, AValueIsKeptInTheUsersConfigFolderAndReadBack)
{
    EXPECT_EQ(vx::preferences::filePath(), m_dir.path() + QStringLiteral("/vorantix/vorantix4.conf"));
    // Nothing is stored yet, so the caller's default comes back.
    EXPECT_EQ(vx::preferences::value(QStringLiteral("plot/logAxis"), false).toBool(), false);
    vx::preferences::setValue(QStringLiteral("plot/logAxis"), true);
    EXPECT_TRUE(QFile::exists(vx::preferences::filePath()));
    EXPECT_EQ(vx::preferences::value(QStringLiteral("plot/logAxis"), false).toBool(), true);
    vx::preferences::remove(QStringLiteral("plot/logAxis"));
    EXPECT_EQ(vx::preferences::value(QStringLiteral("plot/logAxis"), false).toBool(), false);
}

TEST_F(PrivateConfigFolder, ARecentListPutsTheNewestFirstDropsRepeatsAndTheOldestBeyondItsLimit)
{
    const QString key = QStringLiteral("recent");
    for (const char* name : {"a.vrx", "b.vrx", "c.vrx", "d.vrx", "e.vrx"})
        vx::preferences::pushRecent(key, QString::fromLatin1(name), 4);
    // Five names against a limit of four: a.vrx, the oldest, has dropped out.
    EXPECT_EQ(vx::preferences::value(key).toStringList(),
              (QStringList{"e.vrx", "d.vrx", "c.vrx", "b.vrx"}));
    // c.vrx moves from third place to the front; the others keep their order and nothing drops
    // out.
    EXPECT_EQ(vx::preferences::pushRecent(key, QStringLiteral("c.vrx"), 4),
              (QStringList{"c.vrx", "e.vrx", "d.vrx", "b.vrx"}));
}

TEST_F(PrivateConfigFolder, AFolderThatCannotBeWrittenLosesThePreferenceQuietly)
{
    // No folder can be created under /proc, even by root, so the value cannot be stored and the
    // read below falls back to its default.
    qputenv("XDG_CONFIG_HOME", "/proc/vorantix-no-such-folder");
    vx::preferences::setValue(QStringLiteral("plot/logAxis"), true);
    EXPECT_EQ(vx::preferences::value(QStringLiteral("plot/logAxis"), false).toBool(), false);
}

}  // namespace
