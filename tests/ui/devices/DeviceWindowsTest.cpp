// The device windows driven as the operator drives them, against the virtual unit on
// a pseudo-terminal: the transfer window during a programming run, the Utilities lock
// commands, the About box and the manual firmware update window.

#include "tests/support/DeviceWindowFixture.h"
#include "link/DeviceCommands.h"
#include "design/CoefficientImage.h"
#include "link/FirmwareReports.h"
#include "ui/devices/DeviceWindows.h"
#include "ui/devices/AboutBox.h"
#include "ui/devices/TransferWindow.h"
#include "ui/devices/ManualUpdateWindow.h"

#include <QGroupBox>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSerialPort>
#include <QStackedWidget>
#include <QTest>
#include <QWindow>

namespace vx {
namespace {

using test::DeviceWindowTest;
using test::ScriptedOperator;
using test::VirtualUnit;
using test::WhenShown;

bool noTransferWindowLeft()
{
    // A window given to deleteLater() stays in the list of top-level widgets until its deferred
    // delete is handled, and no event loop runs between the command and this check. Without this
    // line a window that is already on its way out would count as left over.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<TransferWindow*>(w))
            return false;
    // Hidden windows count too: the test is for existence and not for visibility.
    return true;
}

// The port is free when another program can open it (the link opens it exclusively).
bool portIsFree(const VirtualUnit& unit)
{
    // A local object, so the port is closed again on return and the check itself does not keep it
    // occupied.
    QSerialPort other(unit.devicePath());
    return other.open(QIODevice::ReadWrite);
}

TEST_F(DeviceWindowTest, TransferWindowStaysUsableWhileTheMainWindowIsDisabledAndIgnoresClose)
{
    int16_t port = 1;
    TransferWindow window(&mainWindow.widget);
    // Ties the link to the window, so that the window's Cancel button can reach the link's flag
    // checked at the end. No unit is needed, because nothing is transferred here.
    CommLink link(port, &window);
    // Puts the main window in the state it has during a transfer. The transfer window has it as
    // parent and must still take input.
    mainWindow.setMainWindowEnabled(false);
    window.setShown(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Transferring Filters"));
    EXPECT_EQ(window.cancelButton()->toolTip(), QStringLiteral("Stop coefficient transfer"));
    EXPECT_FALSE(window.windowFlags() & Qt::WindowCloseButtonHint);

    window.close();
    // The close request is refused. During a transfer the way out is Cancel, which tells the link
    // to stop; a closed window would leave the transfer running without that button.
    EXPECT_TRUE(window.isVisible());
    // Asserted before the click because a disabled button would not react to the mouse, and the
    // flag below would then fail for a less obvious reason.
    ASSERT_TRUE(window.cancelButton()->isEnabled());
    QTest::mouseClick(window.cancelButton(), Qt::LeftButton);
    EXPECT_TRUE(link.bDownldCancel);
}

TEST_F(DeviceWindowTest, ProgramRunsInItsOwnTransferWindowAndSucceeds)
{
    VirtualUnit& u = startUnit();
    op.answers = {Answer::Yes};
    int blocks = 0;
    QString portLabel, step;
    QList<bool> busyDuringRun;
    // The first function says when to act and the second acts, both while ProgramFromWindow below
    // is still running. Labels and limits are copied out there because the window no longer exists
    // when the command returns.
    WhenShown<TransferWindow> watch([](TransferWindow& w) { return w.progressBar()->value() > 10; },
                             [&](TransferWindow& w) {
                                 blocks = w.progressBar()->maximum();
                                 portLabel = w.portLabel()->text();
                                 step = w.commInfo()->title();
                                 // A copy of the list as it stands in mid-transfer: busy has been
                                 // reported once and not yet taken back.
                                 busyDuringRun = busy;
                             });
    EXPECT_EQ(ProgramFromWindow(context), ProgrammingOutcome::Succeeded) << u.standardError().toStdString();
    EXPECT_EQ(titles(), (QStringList{"Program All Filters?", "Success!"}));
    ASSERT_TRUE(watch.fired());
    // The bar has one step for each 128 bytes of the image.
    EXPECT_EQ(blocks, kImageSize / 128);
    EXPECT_EQ(portLabel, QStringLiteral("Port: COM 1"));
    EXPECT_EQ(step, QStringLiteral("Sending information to Vorantix IV"));
    EXPECT_EQ(busyDuringRun, QList<bool>{true});
    EXPECT_EQ(busy, (QList<bool>{true, false}));
    // Disabled once and enabled once, in that order. Comparing the whole list also catches a
    // second, needless change.
    EXPECT_EQ(mainWindow.enabled, (QList<bool>{false, true}));
    EXPECT_EQ(mainWindow.broughtToFront, 1);
    EXPECT_TRUE(noTransferWindowLeft());
    // The unit must hold exactly the bytes of the image file in the work folder.
    EXPECT_EQ(u.storedFilterImage(), test::readFile(work.filePath("Filter.bin")));
    EXPECT_TRUE(portIsFree(u));
}

TEST_F(DeviceWindowTest, CancelOnTheTransferWindowDuringTheTransferAbortsTheDownload)
{
    // At the real line rate the transfer takes about 40 s: time enough to press Cancel.
    VirtualUnit& u = startUnit({"--pace"});
    op.answers = {Answer::Yes};
    bool mainDisabledAtClick = false;
    bool cancelUsable = false;
    // Waits for the third packet, so that Cancel falls into a transfer under way and not into the
    // search for the unit or the first exchange.
    WhenShown<TransferWindow> watch([](TransferWindow& w) { return w.packetLabel()->text().toInt() >= 3; },
                             [&](TransferWindow& w) {
                                 // Read before the click, since the click starts the way back to
                                 // an enabled main window.
                                 mainDisabledAtClick = !mainWindow.widget.isEnabled();
                                 cancelUsable = w.cancelButton()->isEnabled() && w.cancelButton()->isVisible();
                                 QTest::mouseClick(w.cancelButton(), Qt::LeftButton);
                             });
    EXPECT_EQ(ProgramFromWindow(context), ProgrammingOutcome::Failed);
    ASSERT_TRUE(watch.fired());
    EXPECT_TRUE(mainDisabledAtClick);
    EXPECT_TRUE(cancelUsable);
    // A cancelled transfer has the outcome Failed like a broken one; the operator learns the
    // difference from the title of the second message.
    EXPECT_EQ(titles(), (QStringList{"Program All Filters?", "Aborted Download"}));
    EXPECT_EQ(op.messages.last().icon, Icon::Critical);
    EXPECT_TRUE(mainWindow.widget.isEnabled());
    EXPECT_EQ(busy, (QList<bool>{true, false}));
    EXPECT_TRUE(noTransferWindowLeft());
    // Packets had already arrived when Cancel was pressed, yet the unit must not keep part of an
    // image.
    EXPECT_TRUE(u.storedFilterImage().isEmpty());
}

TEST_F(DeviceWindowTest, ProgramWithoutAUnitSaysSoAndGivesTheMainWindowBack)
{
    // The question comes before the search for a unit, so it needs an answer even though no unit
    // is running.
    op.answers = {Answer::Yes};
    EXPECT_EQ(ProgramFromWindow(context), ProgrammingOutcome::Failed);
    ASSERT_EQ(titles(), (QStringList{"Program All Filters?", "Communications Error!"}));
    EXPECT_TRUE(op.messages[1].text.startsWith("Error Programming Vorantix.  Please make sure the Vorantix is turned ON"));
    EXPECT_TRUE(mainWindow.widget.isEnabled());
    EXPECT_EQ(busy, (QList<bool>{true, false}));
    EXPECT_TRUE(noTransferWindowLeft());
    // A search that finds nothing must leave the port check mark in the menu where it is.
    EXPECT_TRUE(menuPorts.isEmpty());
}

// One row for each command: what to send, the lock value the unit must hold afterwards, and the
// message the operator must see. The name becomes the last part of the test's name.
struct UtilityCase {
    const char* name;
    PanelCommand command;
    int lockAfter;
    const char* text;
};
// Adds nothing of its own; it joins the window fixture with the parameter so that the body below
// runs once for each row.
class UtilitiesCommand : public DeviceWindowTest, public ::testing::WithParamInterface<UtilityCase> {};

TEST_P(UtilitiesCommand, ActsOnTheUnitConfirmsAndFreesThePort)
{
    const UtilityCase& c = GetParam();
    // A unit whose mode switch is already locked at C: the lock commands unlock it first.
    VirtualUnit& u = startUnit({"--mode-switch", "3", "--levels", "170,180"});
    {
        int16_t port = 1;
        // The inner block destroys this link before the command runs. The link holds the port
        // exclusively, so the command could not open it otherwise.
        CommLink link(port);
        ASSERT_TRUE(link.DetermineCOMMPort());
        // Stores 6 and 191, which differ from the 3 and the 170,180 the unit was started with.
        // When the state shows 3 after a lock command, the old stored value has really been
        // replaced.
        ASSERT_TRUE(link.StoreLockSettings(1, 6, {191, 191}));
    }
    EXPECT_TRUE(PanelCommandFromWindow(context, c.command));
    ASSERT_EQ(op.messages.size(), 1);
    EXPECT_EQ(op.messages[0].text, QString::fromLatin1(c.text));
    EXPECT_EQ(op.messages[0].icon, Icon::Information);
    const QJsonObject state = u.unitState();
    EXPECT_EQ(state.value("lock").toInt(), c.lockAfter);
    // After Unlock no stored switch position matters, so only the two lock commands are checked
    // for it.
    if (c.lockAfter > 0) {
        EXPECT_EQ(state.value("modeSwitch").toInt(), 3);  // where the switch stands, not the session's
    }
    EXPECT_EQ(mainWindow.enabled, (QList<bool>{false, true}));
    EXPECT_EQ(busy, (QList<bool>{true, false}));
    EXPECT_EQ(model.settings.PanelLock, 0);  // the session is not touched
    EXPECT_TRUE(portIsFree(u));
}

// Google Test accepts only letters, digits and underscores in these names, and they must be unique
// within the suite.
INSTANTIATE_TEST_SUITE_P(
    Commands, UtilitiesCommand,
    ::testing::Values(UtilityCase{"UnlockPanel", PanelCommand::Unlock, 0, "The Vorantix panel is unlocked."},
                      UtilityCase{"LockModeSwitch", PanelCommand::LockModeSwitch, 1,
                                  "The Vorantix panel mode switch is locked."},
                      UtilityCase{"LockAll", PanelCommand::LockAll, 2,
                                  "The Vorantix panel mode switch and level controls are locked."}),
    [](const auto& info) { return std::string(info.param.name); });

// The panel commands ask no question first, so the error is the only message.
TEST_F(DeviceWindowTest, UtilitiesCommandWithoutAUnitReportsACommunicationsError)
{
    EXPECT_FALSE(PanelCommandFromWindow(context, PanelCommand::LockAll));
    ASSERT_EQ(titles(), QStringList{"Communications Error!"});
    EXPECT_EQ(op.messages[0].text,
              QStringLiteral("Error finding the Vorantix.\rMake sure the Vorantix is connected and powered ON."));
    EXPECT_TRUE(mainWindow.widget.isEnabled());
}

// Every command that searches for the unit moves the main window's port check mark
// when it finds the unit on another port.
struct SearchCase {
    const char* name;
    // Runs one command to its end. The operator is passed along so that a command that asks a
    // question can be given its answer first.
    std::function<void(DeviceWindowTest&, const DeviceWindowContext&, ScriptedOperator&)> run;
};
class PortSearchFromAWindow : public DeviceWindowTest, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(PortSearchFromAWindow, MovesTheCheckMarkToThePortTheUnitAnsweredOn)
{
    // The unit answers on COM4 while the settings say COM2, so the search has to go beyond the
    // configured port.
    startUnit({}, 4);
    model.settings.iCommPort = 2;
    GetParam().run(*this, context, op);
    EXPECT_EQ(model.settings.iCommPort, 4);
    // One entry only: the menu is told of the port where the unit answered and not of the ports
    // tried on the way.
    EXPECT_EQ(menuPorts, QList<int>{4});
}

INSTANTIATE_TEST_SUITE_P(
    Commands, PortSearchFromAWindow,
    ::testing::Values(SearchCase{"Program",
                                 [](DeviceWindowTest&, const DeviceWindowContext& c, ScriptedOperator& op) {
                                     // Programming asks for confirmation before it searches; the
                                     // other two cases need no answer.
                                     op.answers = {Answer::Yes};
                                     EXPECT_EQ(ProgramFromWindow(c), ProgrammingOutcome::Succeeded);
                                 }},
                      SearchCase{"UnlockPanel",
                                 [](DeviceWindowTest&, const DeviceWindowContext& c, ScriptedOperator&) {
                                     EXPECT_TRUE(PanelCommandFromWindow(c, PanelCommand::Unlock));
                                 }},
                      SearchCase{"About",
                                 [](DeviceWindowTest&, const DeviceWindowContext& c, ScriptedOperator&) {
                                     // The box is not shown here: the query alone must update the
                                     // port.
                                     AboutBox about(c);
                                     about.queryUnit();
                                 }}),
    [](const auto& info) { return std::string(info.param.name); });

// Every port search shows the port and attempt it is on, and Cancel ends it as a search
// that found no unit, with the port released.
struct CancelledSearchCase {
    // Used in the test's name and also in its body, where the Program case is told apart from the
    // others.
    const char* name;
    // Runs the command; returns what the operator is told at the end.
    std::function<QString(const DeviceWindowContext&, ScriptedOperator&)> run;
    // What run() must return: the titles of the messages joined with '|', or the firmware line of
    // the About box, which reports in its own label.
    const char* told;
};
class CancelledPortSearch : public DeviceWindowTest, public ::testing::WithParamInterface<CancelledSearchCase> {};

TEST_P(CancelledPortSearch, ShowsThePortAndAttemptAndEndsAsNoUnitFound)
{
    // A silent unit lets the port open but gives no answer, so the search stays on COM1 long
    // enough to be cancelled. The verbose output records the commands that the unit receives,
    // which are counted below.
    VirtualUnit& u = startUnit({"--silent", "--verbose"}, 1);
    model.settings.iCommPort = 1;
    QString shownText;
    QString shownTitle;
    bool cancelUsable = false;
    // Has to exist before run() is called: the search keeps control until it ends, so the click
    // can come only from inside it.
    WhenShown<TransferWindow> canceller(
        [](TransferWindow& w) { return w.searching(); },
        [&](TransferWindow& w) {
            shownText = w.searchLabel()->text();
            shownTitle = w.windowTitle();
            cancelUsable = w.cancelButton()->isVisible() && w.cancelButton()->isEnabled();
            QTest::mouseClick(w.cancelButton(), Qt::LeftButton);
        });
    EXPECT_EQ(GetParam().run(context, op), QString::fromLatin1(GetParam().told));
    ASSERT_TRUE(canceller.fired());
    // A silent port: the window is up by then (at once for Program, after half a second
    // for the others) on one of the port's three queries.
    const QString prefix = "Looking for the Vorantix IV on COM 1 (port 1 of 9, attempt ";
    ASSERT_TRUE(shownText.startsWith(prefix)) << shownText.toStdString();
    ASSERT_TRUE(shownText.endsWith(" of 3)")) << shownText.toStdString();
    // Takes the one digit after the prefix: for "attempt 2 of 3)" the result is 2.
    const int attempt = shownText.mid(prefix.size(), 1).toInt();
    EXPECT_TRUE(cancelUsable);
    // Program has its transfer window open already, under the title for transfers, while the other
    // commands open it for the search. Comparing as std::string compares the text; two char
    // pointers would compare addresses.
    if (std::string(GetParam().name) != "Program") {
        EXPECT_EQ(shownTitle, "Finding Vorantix IV") << "shown for the search alone";
    }
    // With Cancel pressed on attempt 2, for example, the unit may have logged at most two queries.
    // Fewer is allowed, because the label can be ahead of what the unit has recorded.
    EXPECT_LE(u.standardError().count(QStringLiteral("command ?PLR")), attempt) << "no query after Cancel";
    EXPECT_TRUE(portIsFree(u));
    // A cancelled search must not change the configured port.
    EXPECT_EQ(model.settings.iCommPort, 1);
    EXPECT_TRUE(mainWindow.widget.isEnabled());
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<TransferWindow*>(w) && w->isVisible()) << "the search window is gone";
}

INSTANTIATE_TEST_SUITE_P(
    Commands, CancelledPortSearch,
    ::testing::Values(
        CancelledSearchCase{"Program",
                            [](const DeviceWindowContext& c, ScriptedOperator& op) {
                                op.answers = {Answer::Yes};
                                EXPECT_EQ(ProgramFromWindow(c), ProgrammingOutcome::Failed);
                                // One string checks the number, the order and the wording of the
                                // titles together.
                                return op.titles().join('|');
                            },
                            "Program All Filters?|Communications Error!"},
        CancelledSearchCase{"LockAll",
                            [](const DeviceWindowContext& c, ScriptedOperator& op) {
                                EXPECT_FALSE(PanelCommandFromWindow(c, PanelCommand::LockAll));
                                return op.titles().join('|');
                            },
                            "Communications Error!"},
        CancelledSearchCase{"About",
                            [](const DeviceWindowContext& c, ScriptedOperator&) {
                                AboutBox about(c);
                                about.queryUnit();
                                // Returns the text as a value, since the box and its label are
                                // destroyed when this function ends.
                                return about.firmwareLabel()->text();
                            },
                            "Vorantix IV not powered ON or \nCOM Port not properly configured."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeviceWindowTest, AboutShowsTheUnitsFirmwareVersionAndFreesThePort)
{
    VirtualUnit& u = startUnit({"--firmware-version", "0001.0002"});
    {
        // While a link holds the port, no one else can open it.
        int16_t port = 1;
        // Shows first that portIsFree can say no. Without that, the check at the end of the test
        // would prove little. The block ends the holder before the About box needs the port.
        CommLink holder(port);
        ASSERT_TRUE(holder.DetermineCOMMPort());
        ASSERT_FALSE(portIsFree(u));
    }
    AboutBox about(context, &mainWindow.widget);
    about.queryUnit();
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About Vorantix IV Configuration Software"));
    EXPECT_EQ(about.titleLabel()->text(), QStringLiteral("Vorantix IV"));
    EXPECT_EQ(about.versionLabel()->text(), QStringLiteral("Software Version: 1.3.3"));
    EXPECT_EQ(about.firmwareLabel()->text(), QStringLiteral("Firmware Version: 0001.0002"));
    EXPECT_TRUE(portIsFree(u));
}

TEST_F(DeviceWindowTest, AboutWithoutAUnitSaysNotPoweredOnAndStillShowsTheVersion)
{
    AboutBox about(context, &mainWindow.widget);
    about.queryUnit();
    EXPECT_EQ(about.firmwareLabel()->text(),
              QStringLiteral("Vorantix IV not powered ON or \nCOM Port not properly configured."));
    EXPECT_EQ(about.versionLabel()->text(), QStringLiteral("Software Version: 1.3.3"));
    // Its fixed size keeps the intended width, room for the whole title in a title bar.
    about.show();
    EXPECT_GE(about.width(), 420);
    // Measured with the font in use, so the check also holds where the title comes out wider than
    // 420 pixels.
    EXPECT_GT(about.width(), about.fontMetrics().horizontalAdvance(about.windowTitle()));
}

TEST_F(DeviceWindowTest, AboutDisablesTheMainWindowOnlyWhileItLooksForTheUnit)
{
    startUnit();
    bool mainEnabledWhileShown = false;
    QString firmware;
    // Any About box will do, so the condition is simply true. The click on OK ends the box;
    // without it ShowAbout would not return.
    WhenShown<AboutBox> closer([](AboutBox&) { return true; },
                               [&](AboutBox& a) {
                                   // The query is over by the time the box appears: the main
                                   // window is enabled again and the label already holds the
                                   // version, which is why both are read here.
                                   mainEnabledWhileShown = mainWindow.widget.isEnabled();
                                   firmware = a.firmwareLabel()->text();
                                   a.okButton()->click();
                               });
    ShowAbout(context);
    ASSERT_TRUE(closer.fired());
    EXPECT_EQ(mainWindow.enabled, (QList<bool>{false, true}));
    EXPECT_TRUE(mainEnabledWhileShown);
    EXPECT_EQ(busy, (QList<bool>{true, false}));
    EXPECT_TRUE(firmware.startsWith("Firmware Version: 00"));
}

// The manual firmware update window.
class ManualUpdateWindowTest : public DeviceWindowTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first because the firmware file is written into its work folder.
        DeviceWindowTest::SetUp();
        firmware = test::makeFirmwareFile(work.path(), QStringLiteral("0002.0000"));
        ASSERT_FALSE(firmware.isEmpty());
    }
    // The Utilities command, answered Yes.
    ManualUpdateWindow* open()
    {
        // Answers the warning question in advance. A test that wants No must not use this helper.
        op.answers.push_back(Answer::Yes);
        // The window is not owned by the test: it deletes itself after closing, which is why tests
        // that look at it afterwards hold it in a QPointer. The result is null when the question
        // was declined.
        ManualUpdateWindow* w = StartManualFirmwareUpdate(context);
        if (w) {
            w->setFirmwarePath(firmware);
            // Connected before any button is pressed, so each result an update reports is
            // recorded, in order.
            QObject::connect(w, &ManualUpdateWindow::updateFinished, [this](bool ok) { finished << ok; });
        }
        return w;
    }
    QString firmware;
    QList<bool> finished;
};

TEST_F(ManualUpdateWindowTest, AsksFirstAndStaysUsableWhileTheMainWindowIsDisabled)
{
    QPointer<ManualUpdateWindow> w = open();
    ASSERT_TRUE(w);
    ASSERT_EQ(titles(), QStringList{"Firmware Update."});
    EXPECT_EQ(op.messages[0].text,
              QStringLiteral("Use this utility only if specifically directed to do so by this software or by someone "
                             "at Brenmoor.  Incorrect use of this utility  may cause further problems.  Are you sure "
                             "you want to continue?"));
    EXPECT_EQ(op.messages[0].icon, Icon::Exclamation);
    EXPECT_FALSE(mainWindow.widget.isEnabled());
    // Busy lasts as long as the window is open, and not just while an update runs.
    EXPECT_EQ(busy, QList<bool>{true});
    EXPECT_TRUE(w->isEnabled());
    EXPECT_TRUE(w->nextButton()->isEnabled());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Manual Firmware Update"));
    EXPECT_EQ(w->pages()->currentIndex(), 0);
    auto* warning = w->findChild<QLabel*>(QStringLiteral("WarningLabel"));
    ASSERT_TRUE(warning);
    // This text has a single space before "may" where the question above has two, so the two
    // strings cannot share one constant.
    EXPECT_EQ(warning->text(),
              QStringLiteral("Use this utility only if specifically directed to do so by this software or by someone "
                             "at Brenmoor.  Incorrect use of this utility may cause further problems."));
    w->close();  // no close box: a close request changes nothing
    EXPECT_TRUE(w->isVisible());
    QTest::mouseClick(w->cancelButton(), Qt::LeftButton);  // on page 1: closes at once
    EXPECT_TRUE(mainWindow.widget.isEnabled());
    EXPECT_EQ(busy, (QList<bool>{true, false}));
    // Closing only schedules the deletion. Handling the deferred delete here carries it out, and
    // the QPointer then reads null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(w);
}

TEST_F(ManualUpdateWindowTest, ShowsTheStepsWholeAndStaysAboveTheMainWindow)
{
    QPointer<ManualUpdateWindow> w = open();
    ASSERT_TRUE(w);
    const QStringList steps{
        "To begin the manual firmware download first turn OFF the Vorantix IV.  Ensure that the RS-232 cable is "
        "properly attached and that the correct COM Port is configured in the Configuration Software.",
        "Next, turn the Mode Selector Switch to the BYPASS position.  ",
        "Click Next to Continue.",
        "Now press and hold the CLEAR button on the Vorantix IV front panel while powering ON the Vorantix IV unit.  "
        "Continue to hold the CLEAR button without releasing it until the \"Upgrading Firmware\" window appears."};
    // The labels are found by object name, Step1Label to Step4Label, while the list counts from 0,
    // hence n - 1.
    for (int n = 1; n <= 4; ++n) {
        auto* label = w->findChild<QLabel*>(QStringLiteral("Step%1Label").arg(n));
        ASSERT_TRUE(label) << n;
        EXPECT_EQ(label->text(), steps[n - 1]) << "step " << n;
    }
    // A window the disabled main window could cover would leave no way back.
    ASSERT_TRUE(w->windowHandle());
    // A transient parent makes the window system keep this window above the main one. The handle
    // exists only once a native window has been created, so it is asserted first.
    EXPECT_EQ(w->windowHandle()->transientParent(), mainWindow.widget.windowHandle());
    QTest::mouseClick(w->cancelButton(), Qt::LeftButton);
}

TEST_F(ManualUpdateWindowTest, DeclinedQuestionOpensNothing)
{
    op.answers.push_back(Answer::No);
    EXPECT_EQ(StartManualFirmwareUpdate(context), nullptr);
    EXPECT_TRUE(mainWindow.widget.isEnabled());
    // Not even a true followed by a false: declining has to come before anything is locked.
    EXPECT_TRUE(busy.isEmpty());
}

TEST_F(ManualUpdateWindowTest, UnitStartedWithClearHeldReceivesTheFirmware)
{
    VirtualUnit& u = startUnit({"--clear-held", "--clear-delay", "300"});
    ManualUpdateWindow* w = open();
    ASSERT_TRUE(w);
    int transferTop = -1;
    int windowBottom = 0;
    QString transferCaption;
    // Watches for the transfer window by its title and notes both positions at that moment,
    // because it is gone when the update ends.
    WhenShown<TransferWindow> below([](TransferWindow& c) { return c.windowTitle() == QStringLiteral("Upgrading Firmware"); },
                             [&](TransferWindow& c) {
                                 transferCaption = c.windowTitle();
                                 transferTop = c.frameGeometry().top();
                                 // Top plus height is the first row below the frame.
                                 // QRect::bottom() would be one less: with top 100 and height 200
                                 // it gives 299, while the next window starts at 300.
                                 windowBottom = w->frameGeometry().top() + w->frameGeometry().height();
                             });
    // The whole update runs inside this click, so the checks below follow without waiting.
    QTest::mouseClick(w->nextButton(), Qt::LeftButton);
    ASSERT_EQ(titles(), (QStringList{"Firmware Update.", "Update Successful"})) << u.standardError().toStdString();
    EXPECT_EQ(op.messages[1].text, QStringLiteral("Firmware Update Successful!  Power the Vorantix IV OFF and back "
                                                  "ON to begin using the new enhancements."));
    EXPECT_EQ(op.messages[1].icon, Icon::Information);
    EXPECT_EQ(finished, QList<bool>{true});
    EXPECT_TRUE(below.fired());
    // Directly below, without a gap or an overlap, so the transfer window does not cover the
    // instructions.
    EXPECT_EQ(transferTop, windowBottom);
    // The version of the file made in SetUp, read back from the unit.
    EXPECT_EQ(u.unitState().value("firmwareVersion").toString(), QStringLiteral("0002.0000"));
    EXPECT_TRUE(mainWindow.widget.isEnabled());
    EXPECT_EQ(busy, (QList<bool>{true, false}));
    EXPECT_TRUE(noTransferWindowLeft());
    EXPECT_TRUE(portIsFree(u));
}

TEST_F(ManualUpdateWindowTest, CancelDuringTheCountdownEndsTheWaitThenClosesTheWindow)
{
    QPointer<ManualUpdateWindow> w = open();
    ASSERT_TRUE(w);
    bool runningAtClick = false;
    QString countdownAtClick;
    // The click on Next below does not return while the update waits for a unit, so Cancel has to
    // be pressed from inside that wait. Asking for a countdown text as well makes sure the wait
    // has visibly begun.
    WhenShown<ManualUpdateWindow> cancel(
        [](ManualUpdateWindow& f) { return f.updateRunning() && !f.countdownLabel()->text().isEmpty(); },
        [&](ManualUpdateWindow& f) {
            runningAtClick = f.updateRunning();
            countdownAtClick = f.countdownLabel()->text();
            QTest::mouseClick(f.cancelButton(), Qt::LeftButton);
        });
    QTest::mouseClick(w->nextButton(), Qt::LeftButton);  // returns once the wait has ended
    ASSERT_TRUE(cancel.fired());
    EXPECT_TRUE(runningAtClick);
    // The first number shown, so the full wait still lay ahead and it was Cancel that ended it.
    EXPECT_EQ(countdownAtClick, QStringLiteral("40"));
    // The window's own code is still on the call stack when Cancel is handled. It may therefore
    // only hide itself, and its deletion waits for the deferred delete handled below.
    ASSERT_TRUE(w);  // not deleted under its own loop
    EXPECT_FALSE(w->isVisible());
    // Cancelling is the operator's own choice, so no message follows the opening question.
    EXPECT_EQ(titles(), QStringList{"Firmware Update."});
    // A cancelled update still reports its end, once, as not successful.
    EXPECT_EQ(finished, QList<bool>{false});
    EXPECT_TRUE(mainWindow.widget.isEnabled());
    EXPECT_EQ(busy, (QList<bool>{true, false}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(w);
    EXPECT_TRUE(noTransferWindowLeft());
}

TEST_F(ManualUpdateWindowTest, TimeOutOffersTryAgainWhichRunsAtNineThousandSixHundredAgain)
{
    ManualUpdateWindow* w = open();
    ASSERT_TRUE(w);
    {
        // Lives only inside the braces, so the fast pace covers the time-out and not the transfer
        // later in the test.
        test::TickScope faster(5);  // the 40 s countdown in 2 s
        QTest::mouseClick(w->nextButton(), Qt::LeftButton);
    }
    // Holds for the rest of the test, including the second attempt with a real unit.
    test::TickScope normal(25);
    EXPECT_EQ(w->firmwareInfoLabel()->text(), ManualUpdateFailureText(kLinkNoResponse));
    EXPECT_FALSE(w->countdownLabel()->isVisible());
    EXPECT_EQ(w->nextButton()->text(), QStringLiteral("Try Again"));
    // The tag decides what the button does next: at Second a click only leads back to page 1, at
    // First it starts an update.
    EXPECT_EQ(w->nextTag(), ManualUpdateWindow::NextTag::Second);
    EXPECT_TRUE(w->nextButton()->isVisible());
    EXPECT_TRUE(w->cancelButton()->isEnabled());
    // The window is still open after the time-out, so the main window stays locked.
    EXPECT_FALSE(mainWindow.widget.isEnabled());

    QTest::mouseClick(w->nextButton(), Qt::LeftButton);  // back to page 1
    EXPECT_EQ(w->pages()->currentIndex(), 0);
    EXPECT_EQ(w->nextButton()->text(), QStringLiteral("&Next"));
    EXPECT_EQ(w->nextTag(), ManualUpdateWindow::NextTag::First);

    // Started only now: the first attempt had to meet an empty port in order to time out.
    VirtualUnit& u = startUnit({"--clear-held", "--clear-delay", "200"});
    QTest::mouseClick(w->nextButton(), Qt::LeftButton);
    EXPECT_EQ(titles().last(), QStringLiteral("Update Successful")) << u.standardError().toStdString();
    // A single true: the time-out reported no end, since Try Again keeps the update open, whereas
    // Cancel during the countdown does report false.
    EXPECT_EQ(finished, QList<bool>{true});
    EXPECT_EQ(u.unitState().value("firmwareVersion").toString(), QStringLiteral("0002.0000"));
}

}  // namespace
}  // namespace vx
