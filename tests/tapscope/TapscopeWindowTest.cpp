// Tapscope's window offscreen against the virtual unit: what the operator sees and
// does. Messages and file dialogs are answered by the scripted operator; help and the
// system-information tool go through a launcher that starts nothing.

#include "tests/support/TapscopeTestSupport.h"

#include "tests/support/WindowWatcher.h"
#include "tapscope/AboutBox.h"
#include "tapscope/MessageBoxOperator.h"
#include "tapscope/PlotWidget.h"
#include "tapscope/RunTapscope.h"
#include "tapscope/StatusPictures.h"
#include "tapscope/TapscopeWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>

namespace vx::tapscope {
namespace {

using namespace vx::test;

// A launcher that records what it was asked to open or start.
struct RecordingLauncher {
    // Filled in call order. Tests look at the size or the whole content of these lists, so a call
    // too many fails as well as a missing one.
    QList<QUrl> urls;
    QStringList programs;
    // Launchers made from one recorder write into the same two lists, so a call made by the test
    // itself and one made by the window can be counted together. The default search path names a
    // folder that is not there, which keeps the tools installed on the machine from being found.
    Launcher launcher(const QString& helpFolder, const QStringList& searchPath = {QStringLiteral("/nonexistent")})
    {
        Launcher l;
        l.openUrl = [this](const QUrl& url) {
            urls << url;
            // Reports success, so the caller goes on as it would if a viewer had really opened.
            return true;
        };
        l.startProgram = [this](const QString& program) {
            programs << program;
            return true;
        };
        l.helpFolder = helpFolder;
        l.searchPath = searchPath;
        return l;
    }
};

// Nothing is set up before the test body: a test must call open() first, because the unit, the
// session and the window are all made there from the unit arguments that the test needs.
class WindowOnUnit : public TapscopeOnUnit {
protected:
    // The order matters. The unit is on COM1 and the settings file names that port before the
    // session loads, and the window and the display counter are in place before load() so that
    // they miss nothing it brings. The ASSERT returns from open() alone: after a failed load the
    // test body still runs, with a window that was not shown.
    void open(QStringList unitArgs, const QString& helpFolder = QStringLiteral(VX_SOURCE_DIR "/data/help"))
    {
        unit = startUnit(ports, 1, std::move(unitArgs));
        // The port item has to agree with the port given to startUnit above, since the session
        // takes its COM number from this file.
        writeSession(folder.path(), "\"Vorantix IV\"", "1");
        session = std::make_unique<TapscopeSession>(op, kTestTickMs);
        window = std::make_unique<TapscopeWindow>(*session, op, launcher.launcher(helpFolder));
        QObject::connect(session.get(), &TapscopeSession::displayRequested, [this] { ++displays; });
        ASSERT_TRUE(session->load(folder.path()));
        window->show();
    }
    // White pixels of the kept trace: what the plot shows of the reading.
    static int tracePixels(const PlotWidget* plot)
    {
        const QImage& image = plot->traceImage();
        int n = 0;
        // Goes by alpha and not by colour: a pixel counts unless it is fully transparent, so an
        // image cleared to transparent gives 0.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
        return n;
    }

    // Declared before the window and therefore destroyed after it, because the window's launcher
    // writes into these lists.
    RecordingLauncher launcher;
    std::unique_ptr<TapscopeWindow> window;
};

// No tick is waited for, so these are the values the window has before any reading. Times follow
// from 12 taps per millisecond: tap 500 is 500 / 12 = 41.667 msec. The pan bar ends at 3599
// because 3600 taps are counted from 0.
TEST_F(WindowOnUnit, StartsWithTheCursorAtTap500AndNoTrace)
{
    open({QStringLiteral("--mode-switch"), QString::number(kOneStageFixed)});
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Vorantix IV Tapscope"));
    EXPECT_EQ(window->tapLabel()->text(), QStringLiteral("500"));
    EXPECT_EQ(window->timeLabel()->text(), QStringLiteral("41.667 msec"));
    EXPECT_EQ(window->panBar()->value(), 500);
    EXPECT_EQ(window->panBar()->maximum(), 3599);
    EXPECT_EQ(window->panBar()->pageStep(), 25);
    // The captions with a decimal belong to the empty plot. Once a reading at zoom 1 is drawn they
    // become "1" and "-1", so the text also tells whether the scale comes from a reading.
    EXPECT_EQ(window->maxYLabel()->text(), QStringLiteral("1.0"));
    EXPECT_EQ(window->minYLabel()->text(), QStringLiteral("-1.0"));
    EXPECT_TRUE(window->zoomOption(1)->isChecked());
    EXPECT_TRUE(window->countOption(0)->isChecked());
    // The choice stays hidden until a reading from a two-stage configuration has arrived.
    EXPECT_FALSE(window->filterOption(2)->isVisible());
    EXPECT_EQ(window->displayFreezeButton()->text(), QStringLiteral("Display"));
    EXPECT_FALSE(window->plot()->hasTrace());
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
}

TEST_F(WindowOnUnit, AReadingIsDrawnAndTheCursorReadsItsValue)
{
    open({QStringLiteral("--mode-switch"), QString::number(kOneStageFixed)});
    ASSERT_TRUE(runToDisplays(1));
    EXPECT_TRUE(window->plot()->hasTrace());
    // A line across the plot colours about one pixel in each column, so a count above half the
    // width means a real trace and not a few stray dots.
    EXPECT_GT(tracePixels(window->plot()), TapscopeWindow::kPlotWidth / 2);
    EXPECT_EQ(window->lampCaption()->text(), QStringLiteral("Display Data"));
    EXPECT_EQ(window->lamp()->lamp(), ReadingCycle::Lamp::Green);
    EXPECT_EQ(window->maxYLabel()->text(), QStringLiteral("1"));
    EXPECT_EQ(window->minYLabel()->text(), QStringLiteral("-1"));
    // 298.667 msec at 12 taps per millisecond is 3584 taps, so this window ends 16 taps short of
    // the filter's 3600.
    EXPECT_EQ(window->maxScaleLabel()->text(), QStringLiteral("298.667 msec"));  // the initial window
    window->panBar()->setValue(1);
    // Tap 1 holds the second coefficient of the test image, and its time is 1 / 12 = .083 msec,
    // written without a leading zero.
    EXPECT_EQ(window->valueLabel()->text(), QStringLiteral("-0.25"));
    EXPECT_EQ(window->timeLabel()->text(), QStringLiteral(".083 msec"));
    // A press on the plot puts the cursor on the tap under the mouse.
    QTest::mouseClick(window->plot(), Qt::LeftButton, {}, QPoint(TapscopeWindow::kPlotWidth / 2, 100));
    // The view counts two units to a tap: 7168 units are 3584 taps, and the middle of the plot is
    // tap 3584 / 2 = 1792.
    EXPECT_EQ(window->panBar()->value(), 1792);  // half of the initial 7168-unit window
}

TEST_F(WindowOnUnit, CountFindPeakAndPanMoveTheWindowAndItsLabels)
{
    open({QStringLiteral("--mode-switch"), QString::number(kTwoStageFixed)});
    ASSERT_TRUE(runToDisplays(1));
    window->countOption(8)->click();  // 16
    EXPECT_EQ(window->minScaleLabel()->text(), QStringLiteral(".000 msec"));
    // 16 taps / 12 = 1.333 msec.
    EXPECT_EQ(window->maxScaleLabel()->text(), QStringLiteral("1.333 msec"));
    window->panBar()->setValue(40);
    // Tap 40 lies outside the 16 taps on show, so the window moves until the cursor stands at its
    // right edge. It then starts at tap 40 - 16 = 24, which is 48 units, and ends at 40 / 12 =
    // 3.333 msec.
    EXPECT_EQ(window->view().left(), 48);
    EXPECT_EQ(window->maxScaleLabel()->text(), QStringLiteral("3.333 msec"));
    window->countOption(4)->click();  // 256
    window->findPeakButton()->click();  // the largest of 0.5, -0.25, ... is tap 0
    EXPECT_EQ(window->panBar()->value(), 0);
    // The view follows the cursor back: with the peak at tap 0 the window has to start at 0 again.
    EXPECT_EQ(window->view().left(), 0);
    EXPECT_EQ(window->valueLabel()->text(), QStringLiteral("0.5"));
}

TEST_F(WindowOnUnit, FilterTwoIsOfferedForTwoStagesAndShownWithoutARequest)
{
    open({QStringLiteral("--mode-switch"), QString::number(kTwoStageFixed)});
    ASSERT_TRUE(runToDisplays(1));
    EXPECT_TRUE(window->filterOption(2)->isVisible());
    // The reading already holds both filters, so choosing the second one only redraws. The test
    // waits for no tick between the two counts, so a difference would have to come from the pan or
    // the click.
    const int requests = session->requestsSent();
    window->panBar()->setValue(0);
    EXPECT_EQ(window->valueLabel()->text(), QStringLiteral("0.5"));
    window->filterOption(2)->click();
    EXPECT_EQ(window->valueLabel()->text(), QStringLiteral("0.9921875"));  // 127 / 128
    EXPECT_EQ(session->requestsSent(), requests);
    EXPECT_EQ(session->cycle().displayedFilter(), 2);
}

TEST_F(WindowOnUnit, AOneStageReadingHidesFilterTwoAndGoesBackToFilterOne)
{
    open({QStringLiteral("--mode-switch"), QString::number(kTwoStageFixed)});
    ASSERT_TRUE(runToDisplays(1));
    window->filterOption(2)->click();
    // The unit switches to a one-stage configuration.
    unit->stop();
    // make_unique builds the new unit before the assignment destroys the old one, so for a moment
    // both objects name the same COM1 link. The stop() before it takes the old unit off that port.
    unit = std::make_unique<vx::test::VirtualUnit>(
        QStringList{QStringLiteral("--mode-switch"), QString::number(kOneStageFixed)}, ports.link(1));
    {
        QFile f(unit->stateDir() + QStringLiteral("/filter.bin"));
        // The inner block closes the file, so the whole image is on disk before the unit starts.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(makeTestImage());
    }
    ASSERT_TRUE(unit->start());
    const int before = displays;
    // The argument is a running total of displays, so one more than before waits for a reading
    // drawn after the change of unit.
    ASSERT_TRUE(runToDisplays(before + 1, 120));
    EXPECT_FALSE(window->filterOption(2)->isVisible());
    EXPECT_TRUE(window->filterOption(1)->isChecked());
    // The selection has to leave filter 2 together with its button, or the window would go on
    // showing a filter that the new reading does not have.
    EXPECT_EQ(session->cycle().displayedFilter(), 1);
}

TEST_F(WindowOnUnit, AZoomChoiceLocksTheWindowUntilAReadingAtTheNewFactorIsDrawn)
{
    open({QStringLiteral("--mode-switch"), QString::number(kOneStageFixed)});
    ASSERT_TRUE(runToDisplays(1));
    window->panBar()->setValue(2);
    window->zoomOption(3)->click();  // 5X
    EXPECT_FALSE(window->centralWidget()->isEnabled());
    EXPECT_FALSE(window->menuBar()->isEnabled());
    EXPECT_EQ(window->cursor().shape(), Qt::WaitCursor);
    // No tick has been waited for since the click, so this is the state between the choice and the
    // next reading. Input is locked, but the scale still belongs to the trace drawn at factor 1.
    EXPECT_EQ(window->maxYLabel()->text(), QStringLiteral("1"));
    ASSERT_TRUE(runTicks(*session, [&] { return window->centralWidget()->isEnabled(); }, 40));
    EXPECT_EQ(session->cycle().displayReadings()[0].ZoomFactor, 5);
    // The range is 1 divided by the zoom factor: 1 / 5 = 0.2. Tap 2 with 0.125 lies inside it,
    // while tap 0 with 0.5 would not.
    EXPECT_EQ(window->maxYLabel()->text(), QStringLiteral("0.2"));
    EXPECT_EQ(window->minYLabel()->text(), QStringLiteral("-0.2"));
    EXPECT_EQ(window->valueLabel()->text(), QStringLiteral("0.125"));  // tap 2 at zoom 5
    EXPECT_NE(window->cursor().shape(), Qt::WaitCursor);
}

TEST_F(WindowOnUnit, TheZoomLockIsReleasedWhenNoReadingCanCome)
{
    open({QStringLiteral("--mode-switch"), QString::number(kOneStageFixed), QStringLiteral("--vrx-good"),
          QStringLiteral("1"), QStringLiteral("--vrx-silent")});
    // With these arguments the unit gives a first reading and then no more, so the lock can end
    // only by its own limit.
    ASSERT_TRUE(runToDisplays(1));
    window->zoomOption(8)->click();
    ASSERT_FALSE(window->centralWidget()->isEnabled());
    const qint64 locked = session->ticks();
    ASSERT_TRUE(runTicks(*session, [&] { return window->centralWidget()->isEnabled(); }, 40));
    // The lock is measured in session ticks and not in milliseconds. The limit of 40 in the wait
    // above must stay larger than kZoomLockTicks, or the wait gives up before the lock does.
    EXPECT_EQ(session->ticks() - locked, TapscopeSession::kZoomLockTicks);
    EXPECT_EQ(window->maxYLabel()->text(), QStringLiteral("1"));  // still what is drawn

    // Frozen, nothing comes at all: a zoom choice does not lock.
    window->displayFreezeButton()->click();
    window->zoomOption(2)->click();
    EXPECT_TRUE(window->centralWidget()->isEnabled());
}

TEST_F(WindowOnUnit, FreezeHoldsTheReadingsAndDisplayResumesThem)
{
    open({QStringLiteral("--mode-switch"), QString::number(kOneStageFixed)});
    ASSERT_TRUE(runToDisplays(1));
    window->displayFreezeButton()->click();
    // The caption names the present state and not what a click would do: Display while readings
    // run, Freeze while they are held.
    EXPECT_EQ(window->displayFreezeButton()->text(), QStringLiteral("Freeze"));
    EXPECT_FALSE(session->timerRunning());
    const qint64 ticks = session->ticks();
    // A plain wait of six tick lengths. runTicks would not do here, because it counts session
    // ticks and those stand still while the timer is stopped.
    QTest::qWait(kTestTickMs * 6);
    EXPECT_EQ(session->ticks(), ticks);
    window->countOption(3)->click();  // the plot still works on the held reading
    // 512 taps / 12 = 42.667 msec.
    EXPECT_EQ(window->maxScaleLabel()->text(), QStringLiteral("42.667 msec"));
    window->displayFreezeButton()->click();
    EXPECT_EQ(window->displayFreezeButton()->text(), QStringLiteral("Display"));
    ASSERT_TRUE(runToDisplays(displays + 1));
}

TEST_F(WindowOnUnit, ClearRemovesTheTraceAtOnceAndTheNextReadingDrawsItAgain)
{
    open({QStringLiteral("--mode-switch"), QString::number(kOneStageFixed)});
    ASSERT_TRUE(runToDisplays(1));
    window->clearButton()->click();
    EXPECT_FALSE(window->plot()->hasTrace());
    // Checked without waiting for a tick: Clear has to empty the kept image itself, not just mark
    // the trace as gone until the next drawing.
    EXPECT_EQ(tracePixels(window->plot()), 0);
    EXPECT_EQ(session->cycle().readState(), 1);
    // The total includes the reading drawn before Clear, so 2 means one new reading.
    ASSERT_TRUE(runToDisplays(2));
    EXPECT_TRUE(window->plot()->hasTrace());
}

TEST_F(WindowOnUnit, TheStatusPictureAnimatesWhileReadingsArrive)
{
    open({QStringLiteral("--mode-switch"), QString::number(kOneStageFixed)});
    EXPECT_EQ(window->commPictureShown(), 6);
    QSet<int> seen;
    QObject::connect(session.get(), &TapscopeSession::statusChanged, [&] { seen << window->commPictureShown(); });
    // Stops once picture 5 has been shown. The comparison of the whole set then demands that the
    // other pictures have come by that time, and that no number outside 1 to 6 was seen.
    ASSERT_TRUE(runTicks(*session, [&] { return seen.contains(5); }, 40));
    EXPECT_EQ(seen, (QSet<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(CommPictureName(6), QStringLiteral("NoCOM"));
    EXPECT_EQ(CommPictureName(3), QStringLiteral("COMconnect3"));
}

// --- File menu ---

TEST_F(WindowOnUnit, ExportWritesTheDisplayedReadingAsCsv)
{
    open({QStringLiteral("--mode-switch"), QString::number(kTwoStageFixed)});
    // open() waits for no tick, so no reading can have been drawn when this export is tried.
    EXPECT_FALSE(window->exportCsv());  // nothing read yet
    ASSERT_EQ(op.messages.size(), 1);
    EXPECT_EQ(op.messages[0].text, QStringLiteral("There is no reading to export yet."));
    ASSERT_TRUE(runToDisplays(1));
    window->filterOption(2)->click();
    const QString path = folder.filePath(QStringLiteral("filter2.csv"));
    // The next save dialog takes its answer from the front of this list.
    op.files = {path};
    ASSERT_TRUE(window->exportCsv());
    // The suggested name follows the filter on display, here the second.
    EXPECT_EQ(op.fileRequests.last().initialName, QStringLiteral("tapscope-filter2.csv"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    ASSERT_EQ(lines.size(), 1 + 2600 + 1);  // header, 2600 taps, the final line end
    EXPECT_EQ(lines[0], QByteArray("tap,time_ms,value"));
    // Line n + 1 holds tap n because of the header, and times use 12 taps per millisecond: tap 12
    // is at 1.0000 and tap 2599 at 2599 / 12 = 216.5833.
    EXPECT_EQ(lines[1], QByteArray("0,0.0000,0.9921875"));
    EXPECT_EQ(lines[13], QByteArray("12,1.0000,0"));
    EXPECT_EQ(lines[2600], QByteArray("2599,216.5833,0"));
}

TEST_F(WindowOnUnit, AnExportThatCannotBeWrittenSaysSoAndLeavesTheOldFile)
{
    open({QStringLiteral("--mode-switch"), QString::number(kOneStageFixed)});
    ASSERT_TRUE(runToDisplays(1));
    // The folder in this path does not exist, so the file cannot be opened whatever rights the
    // test runs with.
    op.files = {folder.filePath(QStringLiteral("no-such-folder/reading.csv"))};
    EXPECT_FALSE(window->exportCsv());
    ASSERT_EQ(op.messages.size(), 1);
    EXPECT_TRUE(op.messages[0].text.startsWith(QStringLiteral("Unable to write ")));
    EXPECT_EQ(op.messages[0].icon, Icon::Critical);
    // Cancelling the dialog writes nothing and says nothing.
    EXPECT_FALSE(window->exportPng());
    // The first export used up the only path in the list, so the second dialog returned no name.
    // The count still covers just the message about the failed CSV.
    EXPECT_EQ(op.messages.size(), 1);
}

TEST_F(WindowOnUnit, ThePlotIsExportedAsAPngPicture)
{
    open({QStringLiteral("--mode-switch"), QString::number(kOneStageFixed)});
    ASSERT_TRUE(runToDisplays(1));
    const QString path = folder.filePath(QStringLiteral("plot.png"));
    op.files = {path};
    ASSERT_TRUE(window->exportPng());
    QImage picture;
    ASSERT_TRUE(picture.load(path, "PNG"));
    // The picture may be larger than the plot area but not smaller, so a cropped export fails.
    EXPECT_GE(picture.width(), TapscopeWindow::kPlotWidth);
    EXPECT_GE(picture.height(), TapscopeWindow::kPlotHeight);
}

TEST_F(WindowOnUnit, ComPortMenuSendsTheOperatorToTheConfigurationProgram)
{
    open({});
    session->showComPortMessage();
    ASSERT_EQ(op.messages.size(), 1);
    // Compared as a whole, double spaces included, so a change to the wording has to be made here
    // too.
    EXPECT_EQ(op.messages[0].text,
              QStringLiteral("The Vorantix IV uses the same COM port used for filter downloads.  Close the Tapscope, "
                             "start the Ridive Dorovevo Radurer, make the appropriate COM changes then close the "
                             "Filter Download  Utility and reopen the Tapscope"));
    EXPECT_EQ(op.messages[0].title, QStringLiteral("Can't change COM port"));
}

// --- Help menu and About box ---

TEST_F(WindowOnUnit, HelpOpensTheTapscopePageOfTheManual)
{
    open({});
    // Goes through the function directly first. The menu item further down uses the window's own
    // launcher, which writes to the same recorder, so its page arrives as the second entry.
    ASSERT_TRUE(ShowHelp(launcher.launcher(QStringLiteral(VX_SOURCE_DIR "/data/help")), op, window->windowTitle(),
                         HelpPage::Contents));
    ASSERT_EQ(launcher.urls.size(), 1);
    EXPECT_TRUE(launcher.urls[0].toLocalFile().endsWith(QStringLiteral("/help/tapscope.html")));
    EXPECT_TRUE(op.messages.isEmpty());
    // The menu item goes the same way.
    for (QAction* action : window->menuBar()->actions().last()->menu()->actions())
        if (action->text() == QStringLiteral("&Search For Help On..."))
            action->trigger();
    // Also guards the loop above: it matches the item by its exact text, ampersand included, and
    // if that text changed nothing would be triggered and the count would stay at 1.
    ASSERT_EQ(launcher.urls.size(), 2);
    EXPECT_TRUE(launcher.urls[1].toLocalFile().endsWith(QStringLiteral("/help/keywords.html")));
}

TEST_F(WindowOnUnit, WithoutTheManualBothHelpCommandsSayThereIsNoHelp)
{
    open({});
    QTemporaryDir empty;
    for (HelpPage page : {HelpPage::Contents, HelpPage::Search})
        EXPECT_FALSE(ShowHelp(launcher.launcher(empty.path()), op, window->windowTitle(), page));
    // One message for each page asked for; the Search page gets the same wording about Help
    // Contents.
    ASSERT_EQ(op.messages.size(), 2);
    for (const ScriptedTapscopeOperator::Shown& m : op.messages) {
        EXPECT_EQ(m.text, QStringLiteral("Unable to display Help Contents. There is no Help associated with this project."));
        EXPECT_EQ(m.title, QStringLiteral("Vorantix IV Tapscope"));
        EXPECT_EQ(m.icon, Icon::Information);
    }
    EXPECT_TRUE(launcher.urls.isEmpty());
}

TEST(AboutBox, ShowsTitleVersionAndDescriptionAndSaysWhenThereIsNoSystemInfoTool)
{
    ScriptedTapscopeOperator op;
    RecordingLauncher launcher;
    // Leaves the search path at its default, where there is no tool to find, so the button can
    // only report that.
    AboutBox box(launcher.launcher({}), op);
    EXPECT_EQ(box.windowTitle(), QStringLiteral("About Vorantix IV Tapscope"));
    EXPECT_EQ(box.titleLabel()->text(), QStringLiteral("Tapscope"));
    EXPECT_EQ(box.versionLabel()->text(), QStringLiteral("Version 1.0.1"));
    EXPECT_EQ(box.descriptionLabel()->text(),
              QStringLiteral("This utility allow for the viewing of the filter coefficients of each of the filter stages."));
    EXPECT_TRUE(box.okButton()->isDefault());
    box.systemInfoButton()->click();
    ASSERT_EQ(op.messages.size(), 1);
    EXPECT_EQ(op.messages[0].text, QStringLiteral("System Information Is Unavailable At This Time"));
    EXPECT_TRUE(launcher.programs.isEmpty());
}

TEST(AboutBox, SystemInfoStartsTheFirstToolFoundInAbsoluteFolders)
{
    QTemporaryDir bin;
    const QString tool = bin.filePath(QStringLiteral("kinfocenter"));
    {
        QFile f(tool);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n");
        // Without the execute permission the file would be plain data and not a program that can
        // be started. The surrounding block closes it before the lookup.
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    }
    ScriptedTapscopeOperator op;
    RecordingLauncher launcher;
    AboutBox box(launcher.launcher({}, {QStringLiteral("relative/bin"), bin.path()}), op);
    box.systemInfoButton()->click();
    // The recorded entry is the full path in the second folder, and comparing the whole list shows
    // that one program was started and no more.
    EXPECT_EQ(launcher.programs, QStringList{tool});
    EXPECT_TRUE(op.messages.isEmpty());
}

// --- the program from start to stop ---

TEST(RunTapscope, OldFirmwareEndsTheProgramBeforeItsWindowIsShown)
{
    PortsFolder ports;
    auto unit = startUnit(ports, 1, {QStringLiteral("--firmware-version"), QStringLiteral("0001.0002")});
    QTemporaryDir folder;
    writeSession(folder.path(), "\"Vorantix IV\"", "1");
    ScriptedTapscopeOperator op;
    RunOptions options;
    options.folder = folder.path();
    options.tickMs = kTestTickMs;
    options.launcher = RecordingLauncher().launcher({});
    // Were the event loop entered, only this would end it (with status 0).
    QTimer::singleShot(20000, qApp, [] { QApplication::exit(0); });
    QElapsedTimer elapsed;
    elapsed.start();
    // Status 1 comes from the firmware check, while the timer above would give 0. The time limit
    // below, under the timer's 20 s, confirms that the timer was not what ended the run.
    EXPECT_EQ(RunTapscope(op, options), 1);
    EXPECT_LT(elapsed.elapsed(), 15000);
    ASSERT_EQ(op.messages.size(), 1);
    EXPECT_EQ(op.messages[0].title, QStringLiteral("Vorantix IV Tapscope - Old Firmware"));
    // Hidden widgets may still exist at this point; only a visible one is a failure, and its class
    // name is printed to identify it.
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible()) << w->metaObject()->className();
}

TEST(RunTapscope, MessageBoxesStandOverTheWindowWithTheirOwnTitle)
{
    PortsFolder ports;
    auto unit = startUnit(ports, 1, {QStringLiteral("--firmware-version"), QStringLiteral("0001.0002")});
    QTemporaryDir folder;
    writeSession(folder.path(), "\"Vorantix IV\"", "1");
    MessageBoxOperator op;  // the program's own message boxes
    RunOptions options;
    options.folder = folder.path();
    options.tickMs = kTestTickMs;
    options.launcher = RecordingLauncher().launcher({});
    QString parentClass;
    QString title;
    // The real message box holds RunTapscope in an event loop of its own, so the answer is set up
    // beforehand and given from inside that loop. Parent and title are copied out because the box
    // cannot be relied on after the click.
    vx::test::WhenShown<QMessageBox> answer([&](QMessageBox& box) {
        parentClass = box.parentWidget() ? QString::fromLatin1(box.parentWidget()->metaObject()->className()) : "";
        title = box.windowTitle();
        box.button(QMessageBox::Ok)->click();
    });
    QTimer::singleShot(20000, qApp, [] { QApplication::exit(0); });
    EXPECT_EQ(RunTapscope(op, options), 1);
    ASSERT_TRUE(answer.fired());
    // Qt's class name includes the namespaces. The window is the box's parent even in this run,
    // where old firmware ends the program before the window is shown.
    EXPECT_EQ(parentClass, "vx::tapscope::TapscopeWindow");
    EXPECT_EQ(title, "Vorantix IV Tapscope - Old Firmware");
}

}  // namespace
}  // namespace vx::tapscope
