// Start-up: the splash with the version record, then, when its time is up, the main
// window with the start-up load, the trace line, and the save at exit.

#include "config/SettingsFile.h"
#include "config/Trace.h"
#include "tests/support/ScriptedOperator.h"
#include "ui/startup/StartUp.h"
#include "ui/rules/Version.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/startup/SplashScreen.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace vx {
namespace {

using test::ScriptedOperator;

// At file scope because a Qt message handler is a plain function pointer and can't capture a
// test's state; SetUp empties it, so no test sees another's lines.
QStringList g_trace;

// Keeps the text of one logging category and drops every other message, since nothing is forwarded
// to the handler it replaces. Wrapping the category in a QByteArray makes the comparison one of
// contents, not of pointers.
void traceCollector(QtMsgType, const QMessageLogContext& context, const QString& text)
{
    if (context.category && QByteArray(context.category) == "vorantix.trace")
        g_trace << text;
}

// Runs each test with an empty temporary folder as the current directory and with the trace
// category captured, so that start-up finds no earlier session unless the test writes one.
class StartUpFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previous = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
        g_trace.clear();
        // The handler only receives debug messages of categories that are enabled, so without this
        // rule the trace list could stay empty.
        QLoggingCategory::setFilterRules(QStringLiteral("vorantix.trace.debug=true"));
        m_oldHandler = qInstallMessageHandler(traceCollector);
    }
    // Runs before the fixture's members are destroyed, so the process has already left the
    // temporary folder when QTemporaryDir deletes it.
    void TearDown() override
    {
        qInstallMessageHandler(m_oldHandler);
        QLoggingCategory::setFilterRules(QString());
        QDir::setCurrent(m_previous);
    }

    QTemporaryDir dir;
    Model model;
    ScriptedOperator op;

private:
    QString m_previous;
    QtMessageHandler m_oldHandler = nullptr;
};

TEST(VersionRecord, ReadsOneThreeThree)
{
    EXPECT_EQ(version::versionText(), "1.3.3");
    // The file version pads the same three numbers: the minor to two digits and the last to four,
    // so 1.3.3 reads 1.03.0003.
    EXPECT_EQ(version::fileVersionText(), "1.03.0003");
    EXPECT_EQ(version::title(), "Vorantix IV");
    EXPECT_EQ(version::companyName(), "Brenmoor");
    EXPECT_TRUE(version::legalCopyright().contains("Brenmoor"));
}

TEST_F(StartUpFixture, SplashFirstThenTheLoadedMainWindowAndTheTraceLine)
{
    StartUp startUp(model, op, 100);
    QSignalSpy shown(&startUp, &StartUp::mainWindowShown);
    int createdBeforeLoad = 0;
    // The hook has to run after the main window is created but before the load fills in
    // StartupDirectory. The counter proves that it ran, as the expectation inside would pass
    // silently if it were never called.
    startUp.onMainWindowCreated = [&](MainWindow&) {
        ++createdBeforeLoad;
        EXPECT_TRUE(model.StartupDirectory.isEmpty()) << "called before the load step";
    };
    startUp.begin();

    ASSERT_NE(startUp.splash(), nullptr);
    EXPECT_TRUE(startUp.splash()->isVisible());
    EXPECT_EQ(startUp.splash()->productText(), "Vorantix IV Configuration Utility");
    EXPECT_EQ(startUp.splash()->versionText(), "Version 1.3.3");
    EXPECT_EQ(startUp.mainWindow(), nullptr) << "nothing else runs while the splash is up";
    EXPECT_TRUE(g_trace.isEmpty());

    // The wait runs the event loop until the signal arrives or 10 seconds pass. The checks above
    // come before it, so they see the state that begin() itself left behind.
    ASSERT_TRUE(shown.wait(10000));
    EXPECT_EQ(createdBeforeLoad, 1);
    EXPECT_EQ(startUp.splash(), nullptr);
    ASSERT_NE(startUp.mainWindow(), nullptr);
    EXPECT_TRUE(startUp.mainWindow()->isVisible());
    EXPECT_EQ(model.StartupDirectory, QDir::currentPath());
    EXPECT_EQ(model.settings.iCommPort, 1);
    // Comparing the whole list checks for exactly one trace line, carriage returns included.
    EXPECT_EQ(g_trace, QStringList{QStringLiteral("\rBegin Vorantix IV\r")});
    EXPECT_TRUE(op.messages.isEmpty());

    // Closing writes the session back into the folder it started in.
    ASSERT_TRUE(QDir(dir.path()).mkdir("moved"));
    // With the current directory moved away, a save that used a relative name would land in
    // "moved" and the open below would fail.
    ASSERT_TRUE(QDir::setCurrent(dir.filePath("moved")));
    ASSERT_TRUE(startUp.mainWindow()->close());
    QFile saved(dir.filePath(QString::fromLatin1(kLastSessionFileName)));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), SettingsFileBytes(model));
}

// Records, for each message, whether the splash (on top of every window) was still up.
class SplashWatchingOperator : public ScriptedOperator {
public:
    StartUp* startUp = nullptr;
    QList<bool> splashUpAtMessage;

    // Notes the splash state first and then lets the base class handle the message, so both lists
    // keep the same order and can be matched by index.
    Answer message(const QString& text, const QString& title, Icon icon, Buttons buttons) override
    {
        // A missing StartUp or a splash that is already gone counts as "not up", and the
        // short-circuit keeps either null pointer from being used.
        splashUpAtMessage << (startUp && startUp->splash() && startUp->splash()->isVisible());
        return ScriptedOperator::message(text, title, icon, buttons);
    }
};

TEST_F(StartUpFixture, AStartUpMessageIsNeverUnderTheSplashAndTheWindowFollowsAtOnce)
{
    // Puts an unreadable session file where start-up looks for one, which is what provokes the
    // error message.
    QFile bad(dir.filePath(QString::fromLatin1(kLastSessionFileName)));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("\"Not a settings file\"\r\n4\r\n");
    // Closing flushes the bytes to disk before start-up reads them.
    bad.close();

    SplashWatchingOperator watching;
    // A splash time no test waits for: the message ends the splash, and the window
    // follows without waiting out the rest.
    StartUp startUp(model, watching, 600000);
    // Must be set before begin(): with a null pointer every message would be recorded as "not up"
    // and the test would prove nothing.
    watching.startUp = &startUp;
    QSignalSpy shown(&startUp, &StartUp::mainWindowShown);
    startUp.begin();
    ASSERT_TRUE(startUp.splash()->isVisible());
    ASSERT_TRUE(shown.wait(10000));
    QCoreApplication::processEvents();  // the notice of the kept copy follows the window

    ASSERT_EQ(watching.messages.size(), 2);
    EXPECT_EQ(watching.messages[0].title, "File Open Error");
    EXPECT_EQ(watching.messages[1].title, "Last Session Kept");
    // One entry per message, so this covers the open error as well as the later notice.
    EXPECT_EQ(watching.splashUpAtMessage, (QList<bool>{false, false}));
    EXPECT_EQ(startUp.splash(), nullptr);
    EXPECT_TRUE(startUp.mainWindow()->isVisible());
}

TEST_F(StartUpFixture, TheSessionIsReadWhileTheSplashShows)
{
    StartUp startUp(model, op, 600000);
    startUp.begin();
    // Gives the event loop a moment to run the load. The splash time is far longer, so the window
    // must exist by then but still be hidden.
    QTest::qWait(50);
    ASSERT_NE(startUp.mainWindow(), nullptr);
    EXPECT_EQ(model.StartupDirectory, QDir::currentPath()) << "loaded";
    EXPECT_FALSE(startUp.mainWindow()->isVisible());
    ASSERT_NE(startUp.splash(), nullptr);
    EXPECT_TRUE(startUp.splash()->isVisible());
}

TEST_F(StartUpFixture, MainWindowAppearsCentredOnTheScreen)
{
    StartUp startUp(model, op, 0);
    QSignalSpy shown(&startUp, &StartUp::mainWindowShown);
    startUp.begin();
    ASSERT_TRUE(shown.wait(10000));
    MainWindow* w = startUp.mainWindow();
    // The frame around the window is only known once the window system has shown it, and
    // frameGeometry() below depends on it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    const QPoint screenCentre = w->screen()->availableGeometry().center();
    // The Manhattan length adds the horizontal and vertical offsets, so being 2 pixels off in both
    // directions still passes while 3 and 2 fails.
    EXPECT_LE((w->frameGeometry().center() - screenCentre).manhattanLength(), 4);
}

}  // namespace
}  // namespace vx
