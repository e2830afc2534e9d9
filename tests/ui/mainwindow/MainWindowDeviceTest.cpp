// The device commands driven from the main window as the operator drives them, against
// the virtual unit on a pseudo-terminal: Program (success, Cancel mid-transfer, no
// unit, a close request mid-run), the lock dialog and its label, the Utilities
// commands, the manual firmware update, the About box, the port menu's check mark,
// help and Tapscope.

#include "tests/support/MainWindowHarness.h"
#include "tests/support/VirtualUnit.h"
#include "tests/support/WindowWatcher.h"
#include "tests/support/LinkTestSupport.h"
#include "ui/devices/Launchers.h"
#include "ui/devices/PanelLockDialog.h"
#include "ui/devices/AboutBox.h"
#include "ui/devices/TransferWindow.h"
#include "ui/devices/ManualUpdateWindow.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSerialPort>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace vx {
namespace {

using test::MainWindowHarness;

using test::WhenShown;

// Members are destroyed in reverse order: the virtual unit first, then the window, and the ports
// folder last. The folder thus exists before the window is built and outlives it. Keep this order
// when adding members.
class MainWindowDevice : public ::testing::Test {
protected:
    // Windows that closed themselves (the manual update window) go before the main window.
    void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    // Starts a virtual unit and makes the given COM port lead to it. Port 1 is the default because
    // new settings select it. EXPECT is used instead of ASSERT because a function that returns a
    // value cannot contain a fatal assertion.
    test::VirtualUnit& startUnit(const QStringList& flags = {}, int port = 1)
    {
        unit = std::make_unique<test::VirtualUnit>(flags);
        EXPECT_TRUE(unit->start()) << unit->standardError().toStdString();
        ports.point(port, unit->devicePath());
        return *unit;
    }
    // The titles in the order the messages appeared, so one comparison checks which messages came,
    // how many, and their sequence.
    QStringList titles() const
    {
        QStringList t;
        for (const auto& m : h.op.messages)
            t << m.title;
        return t;
    }
    bool checkedPort(int port) { return h.checked(QStringLiteral("mnuCom%1").arg(port)); }

    test::PortsFolder ports;
    test::TickScope tick{25};
    MainWindowHarness h;
    std::unique_ptr<test::VirtualUnit> unit;
};

// The unit sits on COM 3 while the settings still say COM 1, so programming can succeed only if
// the search moves on from the selected port and then stores the port it found.
TEST_F(MainWindowDevice, ProgramButtonProgramsTheUnitAndTheCheckMarkFollowsThePortSearch)
{
    test::VirtualUnit& u = startUnit({}, 3);
    ASSERT_TRUE(checkedPort(1));
    // Answers the "Program All Filters?" question.
    h.op.answers = {Answer::Yes};
    ASSERT_TRUE(h.click("ProgramButton"));
    EXPECT_EQ(titles(), (QStringList{"Program All Filters?", "Success!"})) << u.standardError().toStdString();
    EXPECT_EQ(h.model.settings.iCommPort, 3);
    EXPECT_TRUE(checkedPort(3));
    EXPECT_FALSE(checkedPort(1));
    EXPECT_TRUE(h.enabled("MainContent"));
    EXPECT_FALSE(h.window().deviceOperationRunning());
    // Compares the image held by the unit with the file in the harness folder byte for byte, so a
    // damaged or partial transfer would fail here even after the success message.
    EXPECT_EQ(u.storedFilterImage(), test::readFile(h.path("Filter.bin")));
}

TEST_F(MainWindowDevice, CancelOnTheTransferWindowMidTransferAbortsAndACloseRequestMidRunIsRefused)
{
    // At the real line rate the transfer lasts about 40 s.
    test::VirtualUnit& u = startUnit({"--pace"});
    h.op.answers = {Answer::Yes};
    // Both flags start at the value that fails the checks below, so they pass only if the callback
    // really ran and saw the refusal.
    bool closed = true;
    bool contentEnabled = true;
    // The watcher is set up before the command because the trigger returns after the run has
    // ended. It waits until the packet label reads at least 3, so that the cancel falls within the
    // transfer and not before it.
    WhenShown<TransferWindow> cancel([](TransferWindow& w) { return w.packetLabel()->text().toInt() >= 3; },
                              [&](TransferWindow& w) {
                                  closed = h.window().close();
                                  contentEnabled = h.enabled("MainContent");
                                  w.close();  // no close box: ignored too
                                  QTest::mouseClick(w.cancelButton(), Qt::LeftButton);
                              });
    ASSERT_TRUE(h.trigger("mnuFileProgram"));
    ASSERT_TRUE(cancel.fired());
    EXPECT_FALSE(closed);
    EXPECT_FALSE(contentEnabled);
    EXPECT_FALSE(QFileInfo::exists(h.path("Last Session.vrx"))) << "nothing saved mid-run";
    // ASSERT, because the next check indexes the second message.
    ASSERT_EQ(titles(), (QStringList{"Program All Filters?", "Aborted Download"}));
    EXPECT_EQ(h.op.messages[1].text,
              QStringLiteral("Programming Aborted!\rFilters stored in Vorantix IV are no longer valid.\rReprogram the "
                             "Vorantix IV to update the stored filters."));
    EXPECT_TRUE(h.enabled("MainContent"));
    EXPECT_FALSE(h.window().deviceOperationRunning());
    // The aborted run leaves the unit without a stored image, which agrees with the warning that
    // its filters are no longer valid.
    EXPECT_TRUE(u.storedFilterImage().isEmpty());
    // Now that the run is over the window closes (and saves the session).
    EXPECT_TRUE(h.window().close());
    EXPECT_TRUE(QFileInfo::exists(h.path("Last Session.vrx")));
}

// No unit is started, so the port search finds nothing. The selected port must then stay at 1
// instead of being left on the last one tried.
TEST_F(MainWindowDevice, ProgramWithoutAUnitShowsTheNotFoundMessage)
{
    h.op.answers = {Answer::Yes};
    ASSERT_TRUE(h.trigger("mnuFileProgram"));
    ASSERT_EQ(titles(), (QStringList{"Program All Filters?", "Communications Error!"}));
    EXPECT_TRUE(h.op.messages[1].text.contains("Also make sure that the Tapscope is not running"));
    EXPECT_TRUE(h.enabled("MainContent"));
    EXPECT_TRUE(checkedPort(1));
}

TEST_F(MainWindowDevice, LockLabelOpensTheDialogWhoseChoiceTheLabelThenShows)
{
    ASSERT_EQ(h.find<QLabel>("PanelLockedLabel")->text(), QStringLiteral("Panel Lock Setting: Unlock"));
    // The callback works the dialog as the operator would: lock option 1, mode option 6, then OK.
    // Both numbers must arrive unchanged in the settings, and lock value 1 is what the label shows
    // as "Lock Mode".
    bool opened = h.answerModal([&] { h.click("PanelLockedLabel"); },
                                [](QWidget& d) {
                                    auto& panel = dynamic_cast<PanelLockDialog&>(d);
                                    panel.lockOption(1)->click();
                                    panel.modeOption(6)->click();
                                    panel.okButton()->click();
                                });
    ASSERT_TRUE(opened);
    EXPECT_EQ(h.model.settings.PanelLock, 1);
    EXPECT_EQ(h.model.settings.ModeSwitch, 6);
    EXPECT_EQ(h.find<QLabel>("PanelLockedLabel")->text(), QStringLiteral("Panel Lock Setting: Lock Mode"));
    EXPECT_TRUE(h.op.messages.isEmpty());
}

TEST_F(MainWindowDevice, UtilitiesCommandsLockAndUnlockTheUnitAndFreeThePort)
{
    test::VirtualUnit& u = startUnit({"--mode-switch", "5"});
    // Each menu command with the lock value the unit must report afterwards. The unit starts once
    // and keeps its state, so each step has to change what the previous one left.
    const std::pair<const char*, int> steps[] = {{"mnuUtilLockAll", 2}, {"mnuUtilLockMode", 1}, {"mnuUtilUnlock", 0}};
    for (const auto& [action, lock] : steps) {
        // Cleared for each step so that the size check counts this command's message alone.
        h.op.messages.clear();
        ASSERT_TRUE(h.trigger(QString::fromLatin1(action)));
        ASSERT_EQ(h.op.messages.size(), 1) << action;
        EXPECT_EQ(h.op.messages[0].icon, Icon::Information) << action;
        EXPECT_EQ(u.unitState().value("lock").toInt(), lock) << action;
        EXPECT_TRUE(h.enabled("MainContent"));
        // QSerialPort opens a port with exclusive access, so this open succeeds only if the
        // command has closed its own. The object goes out of scope at the end of the step, which
        // frees the port for the next command.
        QSerialPort other(u.devicePath());
        EXPECT_TRUE(other.open(QIODevice::ReadWrite)) << action << ": the port was left open";
    }
    EXPECT_EQ(h.model.settings.PanelLock, 0);  // the session's settings are not touched
}

// Unlike the dialogs, the update window does not block: the trigger returns while it is still
// open, and the test then drives it directly.
TEST_F(MainWindowDevice, ManualFirmwareUpdateFromTheUtilitiesMenu)
{
    ASSERT_FALSE(test::makeFirmwareFile(h.folder(), QStringLiteral("0002.0000")).isEmpty());  // the current folder's
    test::VirtualUnit& u = startUnit({"--clear-held", "--clear-delay", "300"});
    h.op.answers = {Answer::Yes};
    ASSERT_TRUE(h.trigger("mnuUtilFirmware"));
    ManualUpdateWindow* w = nullptr;
    // The window is looked for among the application's top-level widgets, and the visibility check
    // skips one that exists but is not showing.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<ManualUpdateWindow*>(top); f && f->isVisible())
            w = f;
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(h.enabled("MainContent"));
    EXPECT_FALSE(h.window().close()) << "the main window stays while the update window is open";
    EXPECT_TRUE(w->isEnabled());
    // The update runs to its end within this click, so the messages and the unit's new version can
    // be checked straight afterwards.
    QTest::mouseClick(w->nextButton(), Qt::LeftButton);
    EXPECT_EQ(titles(), (QStringList{"Firmware Update.", "Update Successful"})) << u.standardError().toStdString();
    EXPECT_EQ(u.unitState().value("firmwareVersion").toString(), QStringLiteral("0002.0000"));
    EXPECT_TRUE(h.enabled("MainContent"));
    EXPECT_FALSE(h.window().deviceOperationRunning());
}

// One row with a unit present or absent, and the text the firmware label must show in that case.
struct AboutCase {
    const char* name;
    bool unit;
    const char* firmware;
};
// Adding WithParamInterface to the existing fixture gives the test GetParam() while it keeps
// startUnit() and the window.
class MainWindowAbout : public MainWindowDevice, public ::testing::WithParamInterface<AboutCase> {};

TEST_P(MainWindowAbout, ShowsTheFirmwareOrWhyThereIsNone)
{
    if (GetParam().unit)
        startUnit({"--firmware-version", "0001.0002"});
    QString firmware, version;
    // Starts false and is read while the box is open, which proves the window was already enabled
    // again by then.
    bool contentEnabled = false;
    ASSERT_TRUE(h.answerModal([&] { h.trigger("mnuHelpAbout"); },
                              [&](QWidget& d) {
                                  auto& about = dynamic_cast<AboutBox&>(d);
                                  firmware = about.firmwareLabel()->text();
                                  version = about.versionLabel()->text();
                                  contentEnabled = h.enabled("MainContent");
                                  about.okButton()->click();
                              }));
    EXPECT_EQ(firmware, QString::fromLatin1(GetParam().firmware));
    EXPECT_EQ(version, QStringLiteral("Software Version: 1.3.3"));
    EXPECT_TRUE(contentEnabled) << "the search is over before the box shows";
    EXPECT_TRUE(h.enabled("MainContent"));
}

INSTANTIATE_TEST_SUITE_P(
    Units, MainWindowAbout,
    ::testing::Values(AboutCase{"WithAUnit", true, "Firmware Version: 0001.0002"},
                      AboutCase{"WithoutAUnit", false,
                                "Vorantix IV not powered ON or \nCOM Port not properly configured."}),
    [](const auto& info) { return std::string(info.param.name); });

// The planted script would create a marker file if it were started, so a missing marker shows that
// the current folder's `tapscope` was not run.
TEST_F(MainWindowDevice, TapscopePlantedInTheCurrentFolderIsNotRun)
{
    const QString marker = h.path("tapscope-ran");
    const QString planted = h.path("tapscope");
    QFile f(planted);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("#!/bin/sh\ntouch '%1'\n").arg(marker).toUtf8());
    f.close();
    // The owner's execute permission makes the script runnable; otherwise the test could pass
    // merely because the file cannot be started.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ASSERT_TRUE(h.trigger("mnuUtilTapscope"));
    ASSERT_EQ(titles(), QStringList{"Error!"});
    EXPECT_TRUE(h.op.messages[0].text.startsWith("'tapscope' executable not present."));
    // A started process would work on its own time. Without this wait the marker check could pass
    // before the script had a chance to run.
    QTest::qWait(300);
    EXPECT_FALSE(QFileInfo::exists(marker));
}

TEST_F(MainWindowDevice, HelpMenuOpensTheManualsContentsAndIndex)
{
    QStringList opened;
    // Replaces the real opener with one that records the file name and reports success, so no
    // browser starts during the test.
    setHelpOpener([&](const QUrl& url) {
        opened << url.fileName();
        return true;
    });
    EXPECT_TRUE(h.trigger("mnuHelpContents"));
    EXPECT_TRUE(h.trigger("mnuHelpSearch"));
    // The opener refers to the local list, so it must be removed before the test returns.
    setHelpOpener(nullptr);
    EXPECT_EQ(opened, (QStringList{"index.html", "keywords.html"}));
    EXPECT_TRUE(h.op.messages.isEmpty());
}

}  // namespace
}  // namespace vx
