// The whole programming run against the virtual unit: its question, its messages,
// and what the unit holds afterwards (image, lock, firmware).

#include "tests/support/LinkTestSupport.h"
#include "tests/support/VirtualUnit.h"
#include "tests/support/ScriptedOperator.h"
#include "design/CoefficientImage.h"
#include "design/FrequencyResponseDesigns.h"
#include "link/DeviceCommands.h"
#include "link/FirmwareReports.h"

#include <QDir>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vx {
namespace {

using namespace test;

// Calls ProgramVorantix() inside the test process and records what it does to the operator, the
// progress view, the main window and the unit. SetUp() enters a temporary folder, prepares a model
// and scripts one Yes; a test then starts a unit if it needs one, makes the run and compares the
// recorded sequences with the unit's state. The failure cases are a table that steps through the
// run, each stopping it at a later or different point. The current directory belongs to the whole
// process, so it has to be restored after each test.
class RecordingMainWindow : public MainWindowHooks {
public:
    // Values are appended and not overwritten, so a test can compare the whole sequence, such as
    // disabled and then enabled again, as well as the last state.
    void setMainWindowEnabled(bool e) override { enabled << e; }
    void setPointer(Pointer p) override { pointers << p; }
    void bringMainWindowToFront() override { ++broughtToFront; }
    QList<bool> enabled;
    QList<Pointer> pointers;
    int broughtToFront = 0;
};

class ProgrammingRunOnUnit : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previousDir = QDir::currentPath();
        QDir::setCurrent(work.path());  // "Filter.bin" goes into the current directory
        model = test::unitReadyModel();
        model.settings.PanelLock = 2;
        model.settings.ModeSwitch = 6;
        model.settings.InputLevel = {150, 230};
        // One answer is enough for "Program All Filters?", the one question these runs expect; the
        // test for a refusal replaces the list.
        op.answers.push_back(Answer::Yes);
    }
    // This runs before the members are destroyed, so the process has left the temporary folder by
    // the time it is deleted.
    void TearDown() override { QDir::setCurrent(m_previousDir); }

    VirtualUnit& startUnit(const QStringList& flags = {}, int port = 1)
    {
        unit = std::make_unique<VirtualUnit>(flags);
        EXPECT_TRUE(unit->start()) << unit->standardError().toStdString();
        ports.point(port, unit->devicePath());
        // The reference points into the fixture's unit and ends with the next startUnit() or with
        // the test.
        return *unit;
    }
    ProgrammingOutcome program(const QString& firmware = QString())
    {
        // The members are filled by position: operator, view, main window, firmware file, image
        // path. An empty image path leaves the image as "Filter.bin" in the current directory,
        // which is the temporary folder.
        ProgrammingRun run{op, &view, &mainWindow, firmware.isEmpty() ? shippedFirmware() : firmware, {}, {}};
        return ProgramVorantix(model, run);
    }
    // The shipped firmware file, as the program finds it beside itself.
    static QString shippedFirmware() { return AutomaticFirmwarePath(); }
    QStringList titles() const { return op.titles(); }

    PortsFolder ports;
    // Shortens the tick to a quarter of the real 100 ms so that the many runs in this file finish
    // sooner; the last test uses the real one.
    TickScope tick{25};
    QTemporaryDir work;
    Model model;
    ScriptedOperator op;
    RecordingView view;
    RecordingMainWindow mainWindow;
    std::unique_ptr<VirtualUnit> unit;

private:
    QString m_previousDir;
};

TEST_F(ProgrammingRunOnUnit, ProgramsImageAndLockAndReportsSuccess)
{
    VirtualUnit& u = startUnit({"--firmware-version", "0001.0003"}, 2);
    ASSERT_EQ(program(), ProgrammingOutcome::Succeeded) << u.standardError().toStdString();
    // ASSERT is needed because the lines below index both messages and would read past the end if
    // one were missing.
    ASSERT_EQ(titles(), (QStringList{"Program All Filters?", "Success!"}));
    EXPECT_EQ(op.messages[0].icon, Icon::Question);
    EXPECT_EQ(op.messages[0].buttons, Buttons::YesNo);
    EXPECT_EQ(op.messages[1].text, QStringLiteral("Vorantix IV Updated."));
    EXPECT_EQ(op.messages[1].icon, Icon::None);

    const QByteArray image = test::readFile(work.filePath("Filter.bin"));
    EXPECT_EQ(image.size(), kImageSize);
    EXPECT_EQ(u.storedFilterImage(), image);
    const QJsonObject state = u.unitState();
    EXPECT_EQ(state.value("lock").toInt(), 2);
    EXPECT_EQ(state.value("modeSwitch").toInt(), 6);
    EXPECT_EQ(state.value("leftLevel").toInt(), 150);
    EXPECT_EQ(state.value("rightLevel").toInt(), 230);
    EXPECT_TRUE(u.storedFirmware().isEmpty());  // already current: nothing sent

    EXPECT_EQ(model.settings.iCommPort, 2);  // found on COM2
    // The view is shown once and hidden once, and likewise the main window is disabled and enabled
    // again; a repeated call would lengthen the list and fail.
    EXPECT_EQ(view.shown, (QList<bool>{true, false}));
    EXPECT_EQ(mainWindow.enabled, (QList<bool>{false, true}));
    EXPECT_EQ(mainWindow.pointers.last(), MainWindowHooks::Pointer::Default);
    EXPECT_EQ(view.commInfo.first(), QStringLiteral("Finding Vorantix IV"));
    EXPECT_TRUE(view.commInfo.contains("Calculating Coeffs"));
    EXPECT_TRUE(view.portLabels.contains("Port: COM 2"));
}

TEST_F(ProgrammingRunOnUnit, OlderUnitGetsTheShippedFirmwareFirst)
{
    VirtualUnit& u = startUnit({"--firmware-version", "01.02"});
    // An empty path would make the file comparisons below meaningless, so the test stops here if
    // no shipped file is found.
    ASSERT_FALSE(shippedFirmware().isEmpty());
    ASSERT_EQ(program(), ProgrammingOutcome::Succeeded) << u.standardError().toStdString();
    EXPECT_EQ(u.storedFirmware(), test::readFile(shippedFirmware()).mid(kFirmwareHeaderLength));
    // The file begins with its version as text, and the unit must report the same characters once
    // it has taken the firmware.
    EXPECT_EQ(u.unitState().value("firmwareVersion").toString(),
              QString::fromLatin1(test::readFile(shippedFirmware()).left(kFirmwareVersionLength)));
    // The filter image still arrives after the firmware update, so a single run does both.
    EXPECT_EQ(u.storedFilterImage(), test::readFile(work.filePath("Filter.bin")));
}

TEST_F(ProgrammingRunOnUnit, AnswerNoChangesNothing)
{
    VirtualUnit& u = startUnit();
    op.answers = {Answer::No};
    model.table.at(0, 1).StageTaps = 32000;  // out of range until normalised
    // The copy is taken after the bad value is set. Equal tables afterwards therefore prove that a
    // declined run does not even normalise the model.
    const Model before = model;
    EXPECT_EQ(program(), ProgrammingOutcome::Declined);
    EXPECT_EQ(model.table, before.table);
    EXPECT_EQ(op.messages.size(), 1);
    EXPECT_TRUE(view.shown.isEmpty());
    EXPECT_TRUE(mainWindow.enabled.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(work.filePath("Filter.bin")));
    EXPECT_EQ(u.unitState().value("lock").toInt(), 0);
}

TEST_F(ProgrammingRunOnUnit, NoUnitShowsTheNotFoundMessageAfterNormalising)
{
    // The same bad value as in the declined run, but here the answer is Yes: the table is brought
    // into range although no unit is found later.
    model.table.at(0, 1).StageTaps = 32000;
    EXPECT_EQ(program(), ProgrammingOutcome::Failed);
    ASSERT_EQ(titles(), (QStringList{"Program All Filters?", "Communications Error!"}));
    EXPECT_TRUE(op.messages[1].text.endsWith("cannot be programmed when it is running."));
    EXPECT_EQ(op.messages[1].icon, Icon::Critical);
    EXPECT_LE(model.table.at(0, 1).StageTaps, kTapPool);
    // A failed run must also give the main window back to the user, and the line below checks that
    // it is brought forward once.
    EXPECT_EQ(mainWindow.enabled, (QList<bool>{false, true}));
    EXPECT_EQ(mainWindow.broughtToFront, 1);
}

enum class FirmwareFile { Shipped, Missing, WrongChecksumText };

// One way for the run to break off, with what must be left behind. The three flags on the lock,
// the image file and the unit's image show how far it got.
struct FailureCase {
    const char* name;
    QStringList flags;
    FirmwareFile firmware;
    const char* cancelWhen;  // CommInfo caption at which Cancel is pressed
    const char* title;       // the last message; "" none after the question
    const char* text;        // its whole text
    bool lockStored;         // the unit holds the session's lock afterwards
    bool imageBuilt;         // "Filter.bin" was written
    bool unitHasImage;
    // Changes the model just before the run. A lambda without captures converts to this plain
    // function pointer, and null means no change.
    void (*prepare)(Model&) = nullptr;
    bool imageUnwritable = false;  // "Filter.bin" goes to a folder that does not exist
};

// Inherits the whole fixture, so each case starts from the same locked session and the same
// scripted Yes.
class ProgrammingRunFailure : public ProgrammingRunOnUnit, public ::testing::WithParamInterface<FailureCase> {};

// Each failure shows its one message, whole, and stops the run there: the steps after
// it (lock, image, upload) are not made.
TEST_P(ProgrammingRunFailure, ShowsItsMessageAndMakesNoLaterStep)
{
    const FailureCase& c = GetParam();
    VirtualUnit& u = startUnit(c.flags);
    if (c.prepare)
        c.prepare(model);
    // Called while the run waits on the link. It looks through all captions shown so far, so once
    // the chosen one has appeared, each later call asks for the cancel again. An empty caption
    // switches this off.
    view.onPump = [&c, this](CommLink& l) {
        if (*c.cancelWhen && view.commInfo.contains(QString::fromLatin1(c.cancelWhen)))
            l.bDownldCancel = true;
    };
    QString firmware = shippedFirmware();
    if (c.firmware == FirmwareFile::Missing) {
        firmware = work.filePath("absent.fwr");
    } else if (c.firmware == FirmwareFile::WrongChecksumText) {
        QByteArray bytes = test::readFile(shippedFirmware());
        // The replacement has the ten characters of the checksum text it covers, so only that
        // field differs from the shipped file.
        bytes.replace(kFirmwareVersionLength, 10, "0xDEADBEEF");
        firmware = work.filePath("wrong-sum.fwr");
        ASSERT_TRUE(test::writeFile(firmware, bytes));
    }
    // The folder "missing" is not created, so the file cannot be opened for writing, even by root.
    // An empty path keeps the usual place.
    const QString image = c.imageUnwritable ? work.filePath("missing/Filter.bin") : QString();
    ProgrammingRun run{op, &view, &mainWindow, firmware, image, {}};
    EXPECT_EQ(ProgramVorantix(model, run), ProgrammingOutcome::Failed);

    QStringList expected{"Program All Filters?"};
    if (*c.title)
        expected << c.title;
    // Stops here on a mismatch, since the checks below take the last message and would otherwise
    // examine the wrong one.
    ASSERT_EQ(titles(), expected);
    if (*c.title) {
        EXPECT_EQ(op.messages.last().text, QString::fromLatin1(c.text));
        EXPECT_EQ(op.messages.last().icon, Icon::Critical);
    }
    // Where the lock was stored, the unit must hold the model's value, which is 3 in the case that
    // raises it and 2 elsewhere. Otherwise it is still at its initial 0.
    EXPECT_EQ(u.unitState().value("lock").toInt(), c.lockStored ? model.settings.PanelLock : 0);
    EXPECT_EQ(QFileInfo::exists(work.filePath("Filter.bin")), c.imageBuilt);
    EXPECT_EQ(!u.storedFilterImage().isEmpty(), c.unitHasImage);
    EXPECT_EQ(mainWindow.enabled.last(), true);
}

// The flags trace the order of the run. Firmware failures leave all three false; a lock or file
// failure leaves the lock alone; a cancelled or refused upload adds the image file; a checksum
// failure comes after the unit has the image too. A new step in the run has to be placed in this
// order.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgrammingRunFailure,
    ::testing::Values(
        FailureCase{"FirmwareFileMissing", {"--firmware-version", "0001.0001"}, FirmwareFile::Missing, "",
                    "Firmware File Error!",
                    "Error reading firmware file.  Please contact Brenmoor for a new firmware file.", false, false, false},
        // The unit takes the firmware but never reports its checksum: code 4.
        FailureCase{"FirmwareChecksumNeverReported", {"--firmware-version", "0001.0001", "--no-checksum-report"},
                    FirmwareFile::Shipped, "", "Communications Error!",
                    "No response from Vorantix writing firmware.  Please use the Manual Update Firmware option "
                    "from the Utilities menu before attempting to program the Vorantix IV again",
                    false, false, false},
        FailureCase{"FirmwareBlocksRefused", {"--firmware-version", "0001.0001", "--nak-block", "2:10"},
                    FirmwareFile::Shipped, "", "Firmware Download Error!",
                    "Error transferring firmware file.  Please use the Manual Update Firmware option from the "
                    "Utilities menu before attempting to program the Vorantix IV again",
                    false, false, false},
        FailureCase{"FirmwareChecksumDisagrees", {"--firmware-version", "0001.0001"}, FirmwareFile::WrongChecksumText,
                    "", "Firmware Download Error!",
                    "Firmware checksum error.  Please use the Manual Update Firmware option from the Utilities "
                    "menu before attempting to program the Vorantix IV again",
                    false, false, false},
        // The unit keeps a lock byte above 2 as sent, but it reads back as 0: not confirmed.
        FailureCase{"LockNotConfirmed", {}, FirmwareFile::Shipped, "", "Communications Error!",
                    "Error Programming Vorantix.  Please make sure the Vorantix is turned ON, the COM Port is set "
                    "correctly, and the serial cable is not damaged.",
                    true, false, false, [](Model& m) { m.settings.PanelLock = 3; }},
        FailureCase{"ImageCannotBeWritten", {}, FirmwareFile::Shipped, "", "Temporary File Error",
                    "Error writing temporary file.\rDisk may be full.", true, false, false, nullptr, true},
        FailureCase{"CancelDuringThePrompts", {}, FirmwareFile::Shipped, "Preparing Vorantix IV for Programming",
                    "Aborted Download",
                    "Programming Aborted!\rFilters stored in Vorantix IV are no longer valid.\rReprogram the "
                    "Vorantix IV to update the stored filters.",
                    true, true, false},
        FailureCase{"CancelDuringTheTransfer", {}, FirmwareFile::Shipped, "Sending information to Vorantix IV",
                    "Aborted Download",
                    "Programming Aborted!\rFilters stored in Vorantix IV are no longer valid.\rReprogram the "
                    "Vorantix IV to update the stored filters.",
                    true, true, false},
        FailureCase{"BlocksRefusedUntilTheSenderGivesUp", {"--nak-block", "5:10"}, FirmwareFile::Shipped, "",
                    "Aborted Download",
                    "Programming Aborted!\rFilters stored in Vorantix IV are no longer valid.\rReprogram the "
                    "Vorantix IV to update the stored filters.",
                    true, true, false},
        FailureCase{"FilterChecksumNeverReported", {"--no-checksum-report"}, FirmwareFile::Shipped, "",
                    "Communications Error",
                    "Communications Error.\rVerify Vorantix is plugged in and cable is not damaged.", true, true, true},
        // The unit stored the image but its report disagrees: the filters must be programmed again.
        FailureCase{"ChecksumReportDisagrees", {"--corrupt-filter-checksum"}, FirmwareFile::Shipped, "",
                    "Filter Checksum Error",
                    "The Vorantix IV did not confirm the coefficients it received: its filter checksum does not "
                    "match the data sent.\rThe filters stored in the Vorantix IV may not be valid.\rProgram the "
                    "Vorantix IV again.",
                    true, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgrammingRunOnUnit, StageThatCannotBeCalculatedIsNamedAndNothingIsSent)
{
    VirtualUnit& u = startUnit();
    QTemporaryDir noLibrary;
    // Pointing the search at an empty folder makes the library impossible to find there, which
    // breaks the design of this one filter type.
    SetIfftLibraryFolders({noLibrary.path()});  // the spectral equaliser cannot be designed
    model.table.at(4, 1).FilterType = kSpectralEq;
    // The stage gets the default parameters of its new type, so the missing library is what makes
    // the calculation fail and not values left from the old type.
    ApplyTypeDefaults(model.table, 4, 1);
    const ProgrammingOutcome outcome = program();
    // The folders are reset before the first check, because a failing ASSERT leaves the test at
    // once and later tests in the process would keep the empty folder.
    SetIfftLibraryFolders({});
    EXPECT_EQ(outcome, ProgrammingOutcome::Failed);
    ASSERT_EQ(titles(), (QStringList{"Program All Filters?", "Filter Calculation Error"}));
    // Configurations are counted from 0 in the table but named by letter in the message: index 4,
    // stage 1 is reported as stage 1 of "B".
    EXPECT_TRUE(op.messages[1].text.contains("stage 1 of configuration \"B\"")) << op.messages[1].text.toStdString();
    EXPECT_EQ(op.messages[1].icon, Icon::Critical);
    // The unit has no image and no file was written, so the calculation failed before either step
    // began.
    EXPECT_TRUE(u.storedFilterImage().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(work.filePath("Filter.bin")));
}

// The real 100 ms tick, end to end, once.
TEST_F(ProgrammingRunOnUnit, ProgramsAtTheRealTickRate)
{
    // This scope is created after the fixture's 25 ms one and destroyed before it, so the two nest
    // and the run takes place at 100 ms.
    TickScope real(100);
    VirtualUnit& u = startUnit();
    ASSERT_EQ(program(), ProgrammingOutcome::Succeeded) << u.standardError().toStdString();
    EXPECT_EQ(u.storedFilterImage(), test::readFile(work.filePath("Filter.bin")));
    EXPECT_EQ(u.unitState().value("lock").toInt(), 2);
}

}  // namespace
}  // namespace vx
