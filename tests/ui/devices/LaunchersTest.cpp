// Starting Tapscope and the system-information tool as real processes, and the
// manual's pages through a replaced opener (no browser starts).

#include "tests/support/ScriptedOperator.h"
#include "config/Paths.h"
#include "ui/devices/Launchers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace vx {
namespace {

using test::ScriptedOperator;

// A program that writes its working directory into `marker` when it runs.
QString plantProgram(const QString& folder, const QString& name, const QString& marker)
{
    // The returned path is what the tests hand to StartTapscope. An empty string means the file
    // could not be created, and a test that passes it on then fails at its own checks.
    const QString path = QDir(folder).filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    // The script records its own working directory, so one marker file tells both that the program
    // ran and where it was started. The quotes around %1 keep a marker path with spaces in one
    // piece.
    f.write(QStringLiteral("#!/bin/sh\npwd > '%1'\n").arg(marker).toUtf8());
    // Close before anyone starts the script: closing flushes the text to disk, and Linux can
    // refuse to execute a file that is still open for writing.
    f.close();
    // This replaces the whole permission set. The shell needs the read bit to load the script, and
    // the start needs the execute bit.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

// Returns as soon as the marker is complete. The ten seconds are an upper limit for a slow
// machine, not a fixed delay.
bool appears(const QString& path, int ms = 10000)
{
    // The shell creates the marker empty before pwd writes to it, so existence alone could be seen
    // too early; the size check waits for the text. Fresh QFileInfo objects on each poll avoid
    // cached answers, and qWaitFor keeps events running in between.
    return QTest::qWaitFor([&]() { return QFileInfo::exists(path) && QFileInfo(path).size() > 0; }, ms);
}

class Launchers : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The current folder and PATH belong to the whole test process, so both are saved here for
        // TearDown to put back; otherwise one test's changes would reach the next.
        m_previousDir = QDir::currentPath();
        QDir::setCurrent(here.path());
        m_previousPath = qgetenv("PATH");
    }
    void TearDown() override
    {
        // Leave the folder before the QTemporaryDir members are destroyed and delete it, or the
        // process would stand in a folder that no longer exists.
        QDir::setCurrent(m_previousDir);
        qputenv("PATH", m_previousPath);
        // Some tests install an opener that captures their local variables by reference. It must
        // not outlive the test body that owns them.
        setHelpOpener(nullptr);
    }
    QTemporaryDir here;         // the folder the operator stands in
    QTemporaryDir programs;     // the program's own folder
    QTemporaryDir startup;      // where the configuration program started
    // Holds the files that planted programs write, apart from the folders under test, so a marker
    // never looks like a program or a start-up folder.
    QTemporaryDir markers;
    // Keeps the messages shown to the operator; an empty list is how the tests check that a start
    // was silent.
    ScriptedOperator op;

private:
    QString m_previousDir;
    QByteArray m_previousPath;
};

TEST_F(Launchers, TapscopeStartsFromTheProgramsFolderInTheStartUpFolder)
{
    const QString marker = markers.filePath("ran");
    const QString program = plantProgram(programs.path(), "tapscope", marker);
    // The third argument names the program outright, so the lookup in the test program's own
    // folder plays no part here.
    ASSERT_TRUE(StartTapscope(op, startup.path(), program));
    ASSERT_TRUE(appears(marker));
    QFile f(marker);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The trim removes the newline that pwd adds. Both sides are made canonical because the
    // temporary folder may be reached through a symbolic link, which would give two spellings of
    // one folder.
    EXPECT_EQ(QDir(QString::fromUtf8(f.readAll().trimmed())).canonicalPath(), QDir(startup.path()).canonicalPath());
    EXPECT_TRUE(op.messages.isEmpty());
}

TEST_F(Launchers, TapscopePlantedInTheCurrentFolderIsNeverRun)
{
    const QString marker = markers.filePath("ran");
    plantProgram(here.path(), "tapscope", marker);
    // The real lookup: the test program's own folder has no tapscope program (a folder
    // of that name, the build folder of Tapscope's tests, is not one).
    ASSERT_FALSE(QFileInfo(TapscopeProgramPath()).isFile());
    // Without a third argument the normal lookup runs. The planted copy is in the current folder
    // and also in the start-up folder, so neither of the two may serve as a source for the
    // program.
    EXPECT_FALSE(StartTapscope(op, here.path()));
    ASSERT_EQ(op.messages.size(), 1);
    EXPECT_EQ(op.messages[0].title, QStringLiteral("Error!"));
    EXPECT_EQ(op.messages[0].icon, Icon::Critical);
    EXPECT_EQ(op.messages[0].text,
              QStringLiteral("'tapscope' executable not present.  Ensure that this application was installed "
                             "correctly.  If not, reinstall software.  If problem persists, contact Brenmoor."));
    // A program started by mistake would write its marker a little later, so its absence means
    // something only after a wait.
    QTest::qWait(300);
    EXPECT_FALSE(QFileInfo::exists(marker));
}

TEST_F(Launchers, TapscopeThatIsNotExecutableIsReportedMissing)
{
    const QString marker = markers.filePath("ran");
    const QString program = plantProgram(programs.path(), "tapscope", marker);
    // The file stays in place and only loses its execute bit, so a check for mere existence would
    // pass it and this test would fail.
    QFile(program).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_FALSE(StartTapscope(op, startup.path(), program));
    EXPECT_EQ(op.messages.size(), 1);
}

TEST_F(Launchers, SystemInfoRunsTheFirstToolOfTheListFoundOnThePath)
{
    QTemporaryDir first, second;
    const QString marker = markers.filePath("kinfocenter");
    const QString planted = markers.filePath("planted");
    plantProgram(second.path(), "kinfocenter", marker);
    plantProgram(here.path(), "hardinfo", planted);  // earlier in the list, but in "."
    // With folders A and B the value is ".:A::B". The dot and the empty entry between the two
    // colons both stand for the current folder on Unix, where hardinfo is planted. A holds no
    // tool, so the search has to skip both forms and go on to kinfocenter in B.
    qputenv("PATH", QStringLiteral(".:%1::%2").arg(first.path(), second.path()).toLocal8Bit());
    EXPECT_EQ(FindSystemInfoTool(), QDir(second.path()).filePath("kinfocenter"));
    // The system folders are no longer on PATH, yet the planted script still runs: its first line
    // names /bin/sh by full path, and pwd is built into the shell.
    ASSERT_TRUE(StartSystemInfo(op, "Vorantix IV"));
    EXPECT_TRUE(appears(marker));
    EXPECT_FALSE(QFileInfo::exists(planted));
    EXPECT_TRUE(op.messages.isEmpty());
}

TEST_F(Launchers, SystemInfoWithoutAToolSaysItIsUnavailable)
{
    QTemporaryDir empty;
    // PATH is set and names a real folder, so the search runs normally and ends without a match.
    qputenv("PATH", empty.path().toLocal8Bit());
    EXPECT_FALSE(StartSystemInfo(op, "Vorantix IV"));
    ASSERT_EQ(op.messages.size(), 1);
    EXPECT_EQ(op.messages[0].text, QStringLiteral("System Information Is Unavailable At This Time"));
    EXPECT_EQ(op.messages[0].buttons, Buttons::Ok);
}

TEST_F(Launchers, HelpCommandsOpenTheContentsAndTheKeywordIndex)
{
    QList<QUrl> opened;
    // Stands in for the browser: it notes each address and returns true, which ShowHelp takes as a
    // page opened.
    setHelpOpener([&](const QUrl& url) {
        opened << url;
        return true;
    });
    EXPECT_TRUE(ShowHelp(op, "Vorantix IV Configuration Software", HelpPage::Contents));
    EXPECT_TRUE(ShowHelp(op, "Vorantix IV Configuration Software", HelpPage::Keywords));
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0].fileName(), QStringLiteral("index.html"));
    EXPECT_EQ(opened[1].fileName(), QStringLiteral("keywords.html"));
    // No manual folder was passed, so this also checks that the default folder leads to a real
    // contents page on disk.
    EXPECT_TRUE(QFileInfo::exists(opened[0].toLocalFile()));
    EXPECT_TRUE(op.messages.isEmpty());
}

TEST_F(Launchers, HelpWithoutAManualShowsTheNoHelpMessage)
{
    bool opened = false;
    // The assignment yields true, so the opener would report success if called. The flag can stay
    // false only if ShowHelp gives up before reaching it.
    setHelpOpener([&](const QUrl&) { return opened = true; });
    // The empty temporary folder is passed as the manual's folder, so neither page can be found
    // and each call adds one message.
    for (HelpPage page : {HelpPage::Contents, HelpPage::Keywords})
        EXPECT_FALSE(ShowHelp(op, "Untitled - Vorantix IV", page, here.path()));
    EXPECT_FALSE(opened);
    ASSERT_EQ(op.messages.size(), 2);
    for (const auto& m : op.messages) {
        EXPECT_EQ(m.text,
                  QStringLiteral("Unable to display Help Contents. There is no Help associated with this project."));
        EXPECT_EQ(m.title, QStringLiteral("Untitled - Vorantix IV"));
        EXPECT_EQ(m.icon, Icon::Information);
    }
}

TEST_F(Launchers, HelpViewerThatFailsIsReported)
{
    // The page exists, but the opener reports failure. The message has to name the page so that
    // the operator can find it by hand.
    setHelpOpener([](const QUrl&) { return false; });
    EXPECT_FALSE(ShowHelp(op, "Vorantix IV Configuration Software", HelpPage::Contents));
    ASSERT_EQ(op.messages.size(), 1);
    EXPECT_TRUE(op.messages[0].text.contains("index.html"));
}

TEST(HelpManual, EveryPageLinksOnlyToPagesThatExist)
{
    const QDir folder(HelpFolder());
    const QStringList pages = folder.entryList({"*.html"}, QDir::Files);
    // Each page the program can ask for must be among the files, whether or not another page links
    // to it.
    for (HelpPage page : {HelpPage::Contents, HelpPage::Keywords, HelpPage::Tapscope})
        EXPECT_TRUE(pages.contains(HelpPageFileName(page))) << HelpPageFileName(page).toStdString();
    const QRegularExpression link(QStringLiteral("(?:href|src)=\"([^\"#:]+)"));
    for (const QString& name : pages) {
        QFile f(folder.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        for (auto it = link.globalMatch(text); it.hasNext();) {
            const QString target = it.next().captured(1);
            // Targets are resolved against the manual's folder, so a picture in a subfolder is
            // checked as well.
            EXPECT_TRUE(folder.exists(target)) << name.toStdString() << " -> " << target.toStdString();
        }
    }
}

}  // namespace
}  // namespace vx
