// The whole programming run against the virtual unit: its question, its messages,
// and what the unit holds afterwards (image, lock, firmware).

#include "LinkTestSupport.h"
#include "VirtualUnit.h"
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

using test::PortsFolder;
using test::RecordingView;
using test::TickScope;
using test::VirtualUnit;

class RecordingMainWindow : public MainWindowHooks {
public:
    void setMainWindowEnabled(bool e) override { enabled << e; }
    void setPointer(Pointer p) override { pointers << p; }
    void bringMainWindowToFront() override { ++broughtToFront; }
    QList<bool> enabled;
    QList<Pointer> pointers;
    int broughtToFront = 0;
};

const QString kAbortedText = QStringLiteral(
    "Programming Aborted!\rFilters stored in Vorantix IV are no longer valid.\rReprogram the Vorantix IV to "
    "update the stored filters.");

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
        op.answers.push_back(Answer::Yes);
    }
    void TearDown() override { QDir::setCurrent(m_previousDir); }

    VirtualUnit& startUnit(const QStringList& flags = {}, int port = 1)
    {
        unit = std::make_unique<VirtualUnit>(flags);
        EXPECT_TRUE(unit->start()) << unit->standardError().toStdString();
        ports.point(port, unit->devicePath());
        return *unit;
    }
    ProgrammingOutcome program(const QString& firmware = QString())
    {
        ProgrammingRun run{op, &view, &mainWindow, firmware.isEmpty() ? shippedFirmware() : firmware, {}, {}};
        return ProgramVorantix(model, run);
    }
    // The shipped firmware file, as the program finds it beside itself.
    static QString shippedFirmware() { return AutomaticFirmwarePath(); }
    QStringList titles() const
    {
        QStringList t;
        for (const auto& m : op.messages)
            t << m.title;
        return t;
    }

    PortsFolder ports;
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
    ASSERT_FALSE(shippedFirmware().isEmpty());
    ASSERT_EQ(program(), ProgrammingOutcome::Succeeded) << u.standardError().toStdString();
    EXPECT_EQ(u.storedFirmware(), test::readFile(shippedFirmware()).mid(kFirmwareHeaderLength));
    EXPECT_EQ(u.unitState().value("firmwareVersion").toString(),
              QString::fromLatin1(test::readFile(shippedFirmware()).left(kFirmwareVersionLength)));
    EXPECT_EQ(u.storedFilterImage(), test::readFile(work.filePath("Filter.bin")));
}

TEST_F(ProgrammingRunOnUnit, AnswerNoChangesNothing)
{
    VirtualUnit& u = startUnit();
    op.answers = {Answer::No};
    model.table.at(0, 1).StageTaps = 32000;  // out of range until normalised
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
    model.table.at(0, 1).StageTaps = 32000;
    EXPECT_EQ(program(), ProgrammingOutcome::Failed);
    ASSERT_EQ(titles(), (QStringList{"Program All Filters?", "Communications Error!"}));
    EXPECT_TRUE(op.messages[1].text.endsWith("cannot be programmed when it is running."));
    EXPECT_EQ(op.messages[1].icon, Icon::Critical);
    EXPECT_LE(model.table.at(0, 1).StageTaps, kTapPool);
    EXPECT_EQ(mainWindow.enabled, (QList<bool>{false, true}));
    EXPECT_EQ(mainWindow.broughtToFront, 1);
}

struct FailureCase {
    const char* name;
    QStringList flags;
    const char* firmware;    // "" the shipped file, else a path that does not exist
    const char* cancelWhen;  // CommInfo caption at which Cancel is pressed
    const char* title;       // the last message; "" none after the question
    bool unitHasImage;
};

class ProgrammingRunFailure : public ProgrammingRunOnUnit, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ProgrammingRunFailure, ShowsItsMessageAndTheUnitKeepsNoNewImage)
{
    const FailureCase& c = GetParam();
    VirtualUnit& u = startUnit(c.flags);
    view.onPump = [&c, this](CommLink& l) {
        if (*c.cancelWhen && view.commInfo.contains(QString::fromLatin1(c.cancelWhen)))
            l.bDownldCancel = true;
    };
    EXPECT_EQ(program(*c.firmware ? work.filePath(c.firmware) : QString()), ProgrammingOutcome::Failed);
    QStringList expected{"Program All Filters?"};
    if (*c.title)
        expected << c.title;
    EXPECT_EQ(titles(), expected);
    if (QString::fromLatin1(c.title) == "Aborted Download")
        EXPECT_EQ(op.messages.last().text, kAbortedText);
    EXPECT_EQ(!u.storedFilterImage().isEmpty(), c.unitHasImage);
    EXPECT_EQ(mainWindow.enabled.last(), true);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgrammingRunFailure,
    ::testing::Values(
        FailureCase{"FirmwareFileMissing", {"--firmware-version", "0001.0001"}, "absent.fwr", "", "Firmware File Error!", false},
        FailureCase{"CancelDuringThePrompts", {}, "", "Preparing Vorantix IV for Programming", "Aborted Download", false},
        FailureCase{"CancelDuringTheTransfer", {}, "", "Sending information to Vorantix IV", "Aborted Download", false},
        FailureCase{"BlocksRefusedUntilTheSenderGivesUp", {"--nak-block", "5:10"}, "", "", "Aborted Download", false},
        // The unit stored the image but its report disagrees: no message at all.
        FailureCase{"ChecksumReportDisagrees", {"--corrupt-filter-checksum"}, "", "", "", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgrammingRunOnUnit, StageThatCannotBeCalculatedIsNamedAndNothingIsSent)
{
    VirtualUnit& u = startUnit();
    QTemporaryDir noLibrary;
    SetIfftLibraryFolders({noLibrary.path()});  // the spectral equaliser cannot be designed
    model.table.at(4, 1).FilterType = kSpectralEq;
    ApplyTypeDefaults(model.table, 4, 1);
    const ProgrammingOutcome outcome = program();
    SetIfftLibraryFolders({});
    EXPECT_EQ(outcome, ProgrammingOutcome::Failed);
    ASSERT_EQ(titles(), (QStringList{"Program All Filters?", "Filter Calculation Error"}));
    EXPECT_TRUE(op.messages[1].text.contains("stage 1 of configuration \"B\"")) << op.messages[1].text.toStdString();
    EXPECT_EQ(op.messages[1].icon, Icon::Critical);
    EXPECT_TRUE(u.storedFilterImage().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(work.filePath("Filter.bin")));
}

// The real 100 ms tick, end to end, once.
TEST_F(ProgrammingRunOnUnit, ProgramsAtTheRealTickRate)
{
    TickScope real(100);
    VirtualUnit& u = startUnit();
    ASSERT_EQ(program(), ProgrammingOutcome::Succeeded) << u.standardError().toStdString();
    EXPECT_EQ(u.storedFilterImage(), test::readFile(work.filePath("Filter.bin")));
    EXPECT_EQ(u.unitState().value("lock").toInt(), 2);
}

}  // namespace
}  // namespace vx
