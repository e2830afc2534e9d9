// The main window's handlers and commands on the real window: what each control
// writes into the model, the stage dialogs it opens, the file commands, closing, the
// port menu and the hooks the device operations use.

#include "tests/support/MainWindowFixtures.h"
#include "tests/support/MainWindowHarness.h"

#include "config/Preferences.h"
#include "config/SettingsFile.h"
#include "ui/mainwindow/SignalChainWidget.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WorkedEdits.h"
#include "ui/mainwindow/StageDialogFactory.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QKeySequence>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <ostream>

namespace vx {
namespace {

using namespace vx::test;

// ---- Redraws never write ------------------------------------------------------------------

// Refilling the stage lists during a redraw must not rewrite a stage: a Comb stage 1
// with its own fundamental and a Series split survives mode switches and tab changes
// exactly as the model's rules leave it.
TEST(MainWindowHandlers, RedrawsNeverRewriteAStage)
{
    // Configurations count from 0 and tabs from 1, so configuration 6 is shown by tab 7, captioned
    // "D".
    constexpr int kD = 6;
    // The bytes passed to the harness are the Last Session file the window loads at start-up. The
    // lambda changes the model from which those bytes are made.
    MainWindowHarness h({sessionBytes([](Model& m) {
        setWide(m, kD, &StageRecord::StageMode, 1);
        m.table.at(kD, 1).FilterType = kComb;
        m.table.at(kD, 2).FilterType = kLowpass;
        // Set before the type defaults are applied, because those depend on the stage's taps.
        m.table.at(kD, 1).StageTaps = 2400;
        ApplyTypeDefaults(m.table, kD, 1);
        ApplyTypeDefaults(m.table, kD, 2);
        // Written after the defaults, so that they cannot replace the stage's own fundamental.
        m.table.at(kD, 1).CombFundamental = 37.5f;
    })});
    // Confirms that loading kept the uneven split; otherwise the rest of the test would start from
    // the wrong state.
    ASSERT_EQ(h.model.table.at(kD, 1).StageTaps, 2400);
    ASSERT_TRUE(h.clickTab(kD + 1));

    // Mono Single, then Mono Series again, worked by hand:
    // - Mono Single resets the split to 3600 / 0 and leaves stage 2 unused (type 13);
    //   the comb's half-length becomes 3600 / 2 = 1800.
    // - Mono Series resets it to 1800 / 1800: the unused stage 2 becomes Pass Thru
    //   (the highest type stage 2 may hold), stage 1 stays a comb within 1000..2600,
    //   its half-length 1800 / 2 = 900, its fundamental 37.5 Hz between
    //   12000 / (1800 - 99) = 7.05 Hz and 12000 / 99 = 121.2 Hz. Stage 2 keeps its
    //   lowpass fields: Pass Thru has no rule that touches them.
    ConfigurationTable expected = h.model.table;
    expected.at(kD, 1).StageTaps = 1800;
    expected.at(kD, 1).WindowHalfLength = 900;
    expected.at(kD, 2).FilterType = kPassThru;
    expected.at(kD, 2).StageTaps = 1800;
    ASSERT_TRUE(h.chooseStageMode(0));
    ASSERT_TRUE(h.chooseStageMode(1));
    // Leaving the tab and coming back forces a full redraw, in which both stage lists are filled
    // again. A list that reported its refill as a choice would rewrite the stage here.
    ASSERT_TRUE(h.clickTab(1));
    ASSERT_TRUE(h.clickTab(kD + 1));

    EXPECT_EQ(h.model.table, expected);
    EXPECT_EQ(h.model.table.at(kD, 1).FilterType, kComb);
    EXPECT_FLOAT_EQ(h.model.table.at(kD, 1).CombFundamental, 37.5f);
    EXPECT_EQ(h.model.table.at(kD, 2).FilterType, kPassThru) << "Mono Single left stage 2 unused; Series makes it Pass Thru";
    EXPECT_EQ(h.listSelection("FilterList1"), kComb);
}

TEST(MainWindowHandlers, ChoosingTheShownStageModeChangesNothing)
{
    MainWindowHarness h({sessionBytes([](Model& m) {
        setWide(m, 3, &StageRecord::StageMode, 1);
        // A real change to Mono Series resets the split to 1800 / 1800. Starting from 2600 makes
        // such a reset visible when the mode already shown is chosen again.
        m.table.at(3, 1).StageTaps = 2600;
        m.table.at(3, 2).FilterType = kLowpass;
    })});
    ASSERT_TRUE(h.clickTab(4));
    const ConfigurationTable before = h.model.table;
    ASSERT_TRUE(h.chooseStageMode(1));
    EXPECT_EQ(h.model.table, before) << "the tap split stays";
}

// ---- Stage lists ---------------------------------------------------------------------------

// The stage-mode options and the stage lists, clicked in the window, write exactly the
// worked values the model's functions are held to (tests/support/WorkedEdits.h).
class ControlChoice : public ::testing::TestWithParam<WorkedEdit> {};

// The setup of each worked edit goes in through the session file, the edit is made with the
// window's own controls, and the whole table is compared. A write to another configuration or to
// an unlisted field therefore fails as well.
TEST_P(ControlChoice, WritesTheWorkedValues)
{
    const WorkedEdit& c = GetParam();
    MainWindowHarness h({sessionBytes([&c](Model& m) {
        c.setup(m.table.at(c.configuration, 1), m.table.at(c.configuration, 2));
    })});
    ASSERT_TRUE(h.clickTab(c.configuration + 1));
    // Copied after loading and before the click, so the expected table holds whatever the load
    // made of the setup, plus the worked changes.
    ConfigurationTable expected = h.model.table;
    c.expected(expected.at(c.configuration, 1), expected.at(c.configuration, 2));

    // 0 stands for the stage-mode options; 1 and 2 name the stage list to use.
    const int stage = c.control == WorkedEdit::Control::Stage1List   ? 1
                      : c.control == WorkedEdit::Control::Stage2List ? 2
                                                                     : 0;
    ASSERT_TRUE(stage == 0 ? h.chooseStageMode(c.choice) : h.chooseStageType(stage, c.choice));
    EXPECT_EQ(h.model.table, expected);
    if (stage != 0) {
        EXPECT_EQ(h.listSelection(QStringLiteral("FilterList%1").arg(stage)), c.choice);
    }
    // Stage mode 2 links the stages: a choice for stage 1 also shows in the stage 2 list, which is
    // disabled so that it cannot be set on its own.
    if (stage == 1 && h.model.table.at(c.configuration, 1).StageMode == 2) {
        EXPECT_EQ(h.listSelection("FilterList2"), c.choice) << "the linked stage 2 list follows";
        EXPECT_FALSE(h.enabled("FilterList2"));
    }
}

INSTANTIATE_TEST_SUITE_P(MainWindow, ControlChoice, ::testing::ValuesIn(workedEdits()),
                         [](const ::testing::TestParamInfo<WorkedEdit>& info) { return std::string(info.param.name); });

// The expected half-lengths fit taps / 4 - 1: 3600 / 4 - 1 = 899 for a single stage, and 1800 / 4
// - 1 = 449 after the split.
TEST(MainWindowHandlers, StageTypeDefaultsFollowTheStagesTaps)
{
    MainWindowHarness h;
    ASSERT_TRUE(h.clickTab(4));
    ASSERT_TRUE(h.chooseStageType(1, kLowpass));
    EXPECT_EQ(h.record(1).StageTaps, 3600);
    EXPECT_EQ(h.record(1).WindowHalfLength, 899);
    EXPECT_EQ(h.record(1).Frequency1, 2500);
    ASSERT_TRUE(h.chooseStageMode(1));
    // Lowpass is chosen again after the mode change so that its defaults are worked out from the
    // new 1800 taps.
    ASSERT_TRUE(h.chooseStageType(1, kLowpass));
    EXPECT_EQ(h.record(1).StageTaps, 1800);
    EXPECT_EQ(h.record(2).StageTaps, 1800);
    EXPECT_EQ(h.record(1).WindowHalfLength, 449);
}

// ---- Option groups -------------------------------------------------------------------------

struct OptionClick {
    // The option button's object name, also used as the test's suffix, so it must be a valid test
    // name.
    const char* option;
    // A pointer to the record field the option writes, which lets one test body check any of the
    // fields.
    int16_t StageRecord::*field;
    int value;
};

// Named in test output instead of printed as bytes.
void PrintTo(const OptionClick& r, std::ostream* os)
{
    *os << r.option;
}

class OptionGroupClick : public ::testing::TestWithParam<OptionClick> {};

// The option must reach both stage records of the shown configuration and nothing else. Checking
// the two records first gives a clearer failure than the comparison of whole tables that follows.
TEST_P(OptionGroupClick, WritesBothRecordsOfTheShownConfiguration)
{
    const OptionClick& row = GetParam();
    MainWindowHarness h;
    ASSERT_TRUE(h.clickTab(5));
    const ConfigurationTable before = h.model.table;
    ASSERT_TRUE(h.click(QString::fromLatin1(row.option)));
    EXPECT_EQ(h.record(1).*row.field, row.value);
    EXPECT_EQ(h.record(2).*row.field, row.value);
    ConfigurationTable expected = before;
    // Tab 5 shows configuration 4. The same value goes into its stage 1 and stage 2 records.
    expected.at(4, 1).*row.field = expected.at(4, 2).*row.field = int16_t(row.value);
    EXPECT_EQ(h.model.table, expected) << "nothing else changes";
    // The picture is compared with settings built from the stage 1 record. That is enough because
    // both records have just been shown to hold the same value.
    EXPECT_EQ(h.picture().settings(), ChainSettings::fromStage1(h.record(1))) << "the picture follows";
}

INSTANTIATE_TEST_SUITE_P(MainWindow, OptionGroupClick,
                         ::testing::Values(OptionClick{"optLimiterIn", &StageRecord::LimiterSetting, 1},
                                           OptionClick{"optInputHpf", &StageRecord::HpfSetting, 1},
                                           OptionClick{"optOutputHpf", &StageRecord::HpfSetting, 2},
                                           OptionClick{"opt20dBAgc", &StageRecord::AgcSetting, 2},
                                           OptionClick{"opt30dBAgc", &StageRecord::AgcSetting, 3}),
                         [](const ::testing::TestParamInfo<OptionClick>& info) { return std::string(info.param.option); });

TEST(MainWindowHandlers, LowpassListWritesTheHissFilterIntoBothRecords)
{
    MainWindowHarness h;
    ASSERT_TRUE(h.clickTab(2));
    // The number is the position in the list checked below, where 0 is "No Lowpass Filter", so 5
    // selects "4500 Hz Cutoff".
    ASSERT_TRUE(h.chooseLowpass(5));
    EXPECT_EQ(h.record(1).HissFilterSetting, 5);
    EXPECT_EQ(h.record(2).HissFilterSetting, 5);
    // With a cutoff chosen, the lowpass block must appear in the upper row of the signal chain
    // picture.
    EXPECT_TRUE(h.picture().block(BlockKind::Lpf, ChainRow::Upper).shown);
    EXPECT_EQ(h.listItems("LowpassFilterList"),
              QStringList({"No Lowpass Filter", "2500 Hz Cutoff", "3200 Hz Cutoff", "3500 Hz Cutoff",
                           "3900 Hz Cutoff", "4500 Hz Cutoff", "5000 Hz Cutoff"}));
}

TEST(MainWindowHandlers, FactoryDefaultsRestoreTheShownConfiguration)
{
    MainWindowHarness h;
    ASSERT_TRUE(h.clickTab(2));
    // An edit made first, so that the button has something to undo.
    ASSERT_TRUE(h.click("optLimiterIn"));
    ConfigurationTable expected = h.model.table;
    // Tab 2 shows configuration 1. The model's own function is applied to a copy, so this test
    // checks that the button runs it for the shown configuration and touches no other.
    ApplyFactoryDefaults(expected, 1);
    ASSERT_TRUE(h.click("FactoryDefaultsButton"));
    EXPECT_EQ(h.model.table, expected);
    EXPECT_TRUE(h.checked("optMonoSeries"));
    EXPECT_TRUE(h.checked("optOutputHpf"));
    EXPECT_TRUE(h.shown("Stage2Frame"));
    // In Mono Series the two stages share the 3600 taps that a single stage has to itself.
    EXPECT_EQ(h.record(1).StageTaps + h.record(2).StageTaps, 3600);
}

// ---- Stage dialogs -------------------------------------------------------------------------

TEST(StageDialogFactory, ChoosesWhatOpensForEveryType)
{
    struct Row {
        int type;
        StageOpenKind kind;
        const char* caption;
    };
    // Types 0 to 13 in order, then one value on each side of that range. Values outside it must
    // open nothing and give an empty caption instead of failing.
    const Row rows[] = {
        {0, StageOpenKind::Dialog, "1-Channel Adaptive"},
        {1, StageOpenKind::Dialog, "Lowpass"},
        {2, StageOpenKind::Dialog, "Highpass"},
        {3, StageOpenKind::Dialog, "Bandpass"},
        {4, StageOpenKind::Dialog, "Bandstop"},
        {5, StageOpenKind::Dialog, "Comb"},
        {6, StageOpenKind::Dialog, "Notch"},
        {7, StageOpenKind::Dialog, "Slot"},
        {8, StageOpenKind::Dialog, "20-Band Graphic Equalizer"},
        {9, StageOpenKind::Dialog, "Spectral Graphic Equalizer"},
        {10, StageOpenKind::ImportFile, ""},
        {11, StageOpenKind::PassThruMessage, ""},
        {12, StageOpenKind::Dialog, "2-Channel Adaptive"},
        {13, StageOpenKind::Nothing, ""},
        {-1, StageOpenKind::Nothing, ""},
        {14, StageOpenKind::Nothing, ""},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(stageOpenKind(int16_t(r.type)), r.kind) << "type " << r.type;
        // The factory's caption has no stage number; the " Stage 1" or " Stage 2" seen in window
        // titles is added when the dialog is opened.
        EXPECT_EQ(stageDialogCaption(int16_t(r.type)).toStdString(), r.caption) << "type " << r.type;
    }
}

// Works through the dialogs while they are open and copies what is needed, because each one is
// destroyed after closing.
TEST(MainWindowStageDialogs, ControlOpensAFreshModalDialogCentredWithTheStageSuffix)
{
    MainWindowHarness h;
    ASSERT_TRUE(h.clickTab(4));
    ASSERT_TRUE(h.chooseStageMode(1));
    ASSERT_TRUE(h.chooseStageType(1, kLowpass));
    ASSERT_TRUE(h.chooseStageType(2, kHighpass));

    QList<QWidget*> opened;
    // Stage 1 comes round a second time, which shows that its dialog can be opened again after it
    // was closed and another stage was used.
    for (int stage : {1, 2, 1}) {
        QString title;
        bool modal = false;
        QPoint centre;
        const bool seen = h.answerModal([&] { ASSERT_TRUE(h.click(QStringLiteral("Stage%1ControlButton").arg(stage))); },
                                        [&](QWidget& d) {
                                            title = d.windowTitle();
                                            modal = d.isModal();
                                            centre = d.frameGeometry().center();
                                            opened << &d;
                                            // The current stage must already be set while the
                                            // dialog is showing, not just after it closes.
                                            EXPECT_EQ(h.model.settings.CurrentStage, stage);
                                            qobject_cast<QDialog*>(&d)->accept();
                                        });
        ASSERT_TRUE(seen) << "stage " << stage;
        EXPECT_EQ(title, stage == 1 ? "Lowpass Stage 1" : "Highpass Stage 2");
        EXPECT_TRUE(modal);
        const QPoint screenCentre = QApplication::primaryScreen()->availableGeometry().center();
        // The distance is the horizontal plus the vertical offset, so being 2 pixels off in each
        // direction still passes while 3 and 2 would fail.
        EXPECT_LE((centre - screenCentre).manhattanLength(), 4) << "centred on the screen";
    }
    EXPECT_EQ(h.find<QDialog>("CtlLPF"), nullptr) << "each dialog is gone once closed";
    EXPECT_EQ(h.find<QDialog>("CtlHPF"), nullptr) << "each dialog is gone once closed";
}

TEST(MainWindowStageDialogs, PassThruShowsItsMessageWithTheSuffix)
{
    MainWindowHarness h;
    ASSERT_TRUE(h.clickTab(4));
    ASSERT_TRUE(h.chooseStageMode(1));
    ASSERT_TRUE(h.chooseStageType(2, kPassThru));
    EXPECT_FALSE(h.enabled("Stage2ControlButton")) << "a Pass Thru stage has no Control";
    // The button is disabled for this type, so the function behind it is called directly to reach
    // the message.
    openStageControl(h.model, h.op, 2, &h.window());
    ASSERT_EQ(h.op.messages.size(), 1);
    EXPECT_EQ(h.op.messages[0].text, "No Control Options for Pass Thru Filter");
    EXPECT_EQ(h.op.messages[0].title, "Pass Thru Stage 2");
    EXPECT_EQ(h.op.messages[0].icon, Icon::None);
    EXPECT_EQ(h.op.messages[0].buttons, Buttons::Ok);
    // The current stage is set even when just a message is shown.
    EXPECT_EQ(h.model.settings.CurrentStage, 2);
}

// Prepares stage 1 of configuration 4 as an imported file and writes a small coefficient file, but
// imports nothing yet. Each test supplies its own answer to the file dialog.
class ImportedFileStage : public ::testing::Test {
protected:
    // Runs before each test, so both tests start with the same record and the same remembered
    // settings name.
    void SetUp() override
    {
        ASSERT_TRUE(h.clickTab(5));
        ASSERT_TRUE(h.chooseStageType(1, kImportedFile));
        // Two coefficients, one per line with CR LF endings. The import test relies on there being
        // no third one.
        ASSERT_TRUE(test::writeFile(h.path("coefs.txt"), "0.5\r\n-0.25\r\n"));
        // The file dialog holds the settings file last opened or saved.
        h.op.dialogName = h.path("Session.vrx");
    }
    MainWindowHarness h;
};

// No file name is queued in `h.op.files`, which stands for cancelling the file dialog.
TEST_F(ImportedFileStage, CancelImportsNothingAndTheSettingsNameComesBack)
{
    const StageRecord before = h.record(1);
    ASSERT_TRUE(h.click("Stage1ControlButton"));
    ASSERT_EQ(h.op.fileRequests.size(), 1);
    EXPECT_EQ(h.op.fileRequests[0].kind, FileDialogRequest::Kind::Open);
    EXPECT_EQ(h.op.fileRequests[0].filter, "Text Files (*.txt)|*.txt|All Files (*.*)|*.*");
    // Nothing has been imported into this stage yet, so the dialog starts with an empty name and
    // not with the settings file's name.
    EXPECT_EQ(h.op.fileRequests[0].initialName, "");
    EXPECT_EQ(h.record(1), before);
    // The import borrows the file dialog that also remembers the settings file. That name has to
    // be back afterwards, even after a cancel.
    EXPECT_EQ(h.op.dialogName, h.path("Session.vrx"));
    EXPECT_TRUE(h.op.messages.isEmpty());
}

TEST_F(ImportedFileStage, AChosenFileIsImportedAndTheSettingsNameComesBack)
{
    h.op.files = {h.path("coefs.txt")};
    ASSERT_TRUE(h.click("Stage1ControlButton"));
    EXPECT_EQ(h.record(1).ImportFileName, h.path("coefs.txt"));
    EXPECT_FLOAT_EQ(h.record(1).ImportCoefficients[0], 0.5f);
    EXPECT_FLOAT_EQ(h.record(1).ImportCoefficients[1], -0.25f);
    // The file holds two values, so the third coefficient must read zero.
    EXPECT_FLOAT_EQ(h.record(1).ImportCoefficients[2], 0.0f);
    EXPECT_EQ(h.op.dialogName, h.path("Session.vrx"));

    // The next import starts at the imported file.
    ASSERT_TRUE(h.click("Stage1ControlButton"));
    ASSERT_EQ(h.op.fileRequests.size(), 2);
    EXPECT_EQ(h.op.fileRequests[1].initialName, h.path("coefs.txt"));
}

// ---- File commands -------------------------------------------------------------------------

TEST(MainWindowFileCommands, NewResetsAndRedrawsTheFirstTabEvenWhenItIsShown)
{
    // The first tab is already shown at start-up, so New causes no tab change here. The redraw
    // must happen all the same, or the old options would stay on screen.
    MainWindowHarness h;
    ASSERT_TRUE(h.chooseStageMode(1));
    ASSERT_TRUE(h.click("opt30dBAgc"));
    // New keeps the fields no default touches, so the expectation starts from the model.
    Model expected = h.model;
    // Runs the model's reset on a copy to get the expected table; the window's command has to give
    // the same result.
    ResetAllConfigurations(expected);
    ASSERT_TRUE(h.trigger("mnuFileNew"));
    EXPECT_EQ(h.model.table, expected.table);
    EXPECT_TRUE(h.checked("optMonoSingle"));
    EXPECT_TRUE(h.checked("optNoAgc"));
    // The stage 2 frame is hidden because the reset goes back to Mono Single, which uses one
    // stage.
    EXPECT_FALSE(h.shown("Stage2Frame"));

    // The second half starts from another tab and uses the tool button, so it covers the change of
    // tab as well as the other way to run New.
    ASSERT_TRUE(h.clickTab(6));
    ASSERT_TRUE(h.chooseStageType(1, kComb));
    expected = h.model;
    ResetAllConfigurations(expected);
    ASSERT_TRUE(h.click("NewButton"));
    EXPECT_EQ(h.find<QTabBar>("ConfigurationTabs")->currentIndex(), 0);
    EXPECT_EQ(h.model.settings.CurrentConfiguration, 0);
    EXPECT_EQ(h.model.table, expected.table);
    // Tab 6 showed configuration 5, where the comb was chosen. It is not the first tab, so this
    // shows that New resets configurations that are not on screen.
    EXPECT_EQ(h.model.table.at(5, 1).FilterType, kPassThru);
    EXPECT_EQ(h.window().windowTitle(), "Vorantix IV Configuration Software") << "New keeps the caption";
    EXPECT_TRUE(h.op.messages.isEmpty());
}

TEST(MainWindowFileCommands, OpenReadsTheFileShowsTheFirstTabAndNamesTheWindow)
{
    MainWindowHarness h;
    // The other file differs from new settings in the lock, the port and configuration 0, so each
    // check below can tell whether that part was taken from the file.
    const QByteArray other = sessionBytes([](Model& m) {
        m.settings.PanelLock = 2;
        m.settings.iCommPort = 7;
        ApplyFactoryDefaults(m.table, 0);
    });
    ASSERT_TRUE(test::writeFile(h.path("other.vrx"), other));
    // Moves away from the first tab so that returning to it is visible.
    ASSERT_TRUE(h.clickTab(4));
    h.op.files = {h.path("other.vrx")};
    ASSERT_TRUE(h.trigger("mnuFileOpen"));

    EXPECT_EQ(h.window().windowTitle(), "Vorantix IV - other.vrx");
    EXPECT_EQ(h.find<QTabBar>("ConfigurationTabs")->currentIndex(), 0);
    EXPECT_EQ(h.model.settings.CurrentConfiguration, 0);
    // The file's factory defaults give configuration 0 Mono Series, while new settings show Mono
    // Single. The option is therefore proof that the controls were redrawn from the file.
    EXPECT_TRUE(h.checked("optMonoSeries"));
    EXPECT_EQ(h.find<QLabel>("PanelLockedLabel")->text(), "Panel Lock Setting: Lock All");
    EXPECT_EQ(h.model.settings.iCommPort, 1) << "Open never changes the port";
    EXPECT_TRUE(h.checked("mnuCom1"));
    EXPECT_EQ(h.op.fileRequests[0].kind, FileDialogRequest::Kind::Open);
    EXPECT_TRUE(h.op.messages.isEmpty());
}

TEST(MainWindowFileCommands, OpenOfAForeignFileKeepsTheCaptionAndShowsTheFirstTab)
{
    MainWindowHarness h;
    // The first line is not that of a settings file, which is enough for Open to refuse it.
    ASSERT_TRUE(test::writeFile(h.path("notes.vrx"), "\"Something else\"\r\n"));
    ASSERT_TRUE(h.clickTab(3));
    // An unsaved edit, so the test can see that a failed Open neither undoes it nor clears the
    // mark in the caption.
    ASSERT_TRUE(h.click("optLimiterIn"));
    const ConfigurationTable before = h.model.table;
    h.op.files = {h.path("notes.vrx")};
    ASSERT_TRUE(h.click("OpenButton"));
    ASSERT_EQ(h.op.messages.size(), 1);
    EXPECT_EQ(h.op.messages[0].text, h.path("notes.vrx") + " is not valid file.");
    EXPECT_EQ(h.op.messages[0].title, "File Open Error");
    EXPECT_TRUE(h.op.messages[0].beepedBefore);
    EXPECT_EQ(h.model.table, before);
    // The caption names only a file really read; the edit before stays unsaved.
    EXPECT_EQ(h.window().windowTitle(), "*Vorantix IV Configuration Software");
    // The first tab is shown even though nothing was read; the test began on tab 3.
    EXPECT_EQ(h.find<QTabBar>("ConfigurationTabs")->currentIndex(), 0);
}

// With no file name queued, both file dialogs count as cancelled. Tab 5 must stay selected, unlike
// after an Open that went as far as reading a file.
TEST(MainWindowFileCommands, CancelledOpenAndSaveChangeNothing)
{
    MainWindowHarness h;
    ASSERT_TRUE(h.clickTab(5));
    ASSERT_TRUE(h.trigger("mnuFileOpen"));
    ASSERT_TRUE(h.trigger("mnuFileSaveAs"));
    EXPECT_EQ(h.op.fileRequests.size(), 2);
    EXPECT_EQ(h.window().windowTitle(), "Vorantix IV Configuration Software");
    EXPECT_EQ(h.find<QTabBar>("ConfigurationTabs")->currentIndex(), 4);
    // The folder must hold no file at all. Last Session is written on closing, and this window has
    // not been closed.
    EXPECT_EQ(QDir(h.folder()).entryList(QDir::Files), QStringList());
}

TEST(MainWindowFileCommands, SaveAsWritesAndAsksOnlyBeforeOverwriting)
{
    MainWindowHarness h;
    ASSERT_TRUE(h.click("optLimiterIn"));
    h.op.files = {h.path("mine.vrx")};
    ASSERT_TRUE(h.click("SaveButton"));
    EXPECT_TRUE(h.op.messages.isEmpty());
    EXPECT_EQ(test::readFile(h.path("mine.vrx")), SettingsFileBytes(h.model));
    EXPECT_EQ(h.window().windowTitle(), "Vorantix IV - mine.vrx");
    EXPECT_EQ(h.op.fileRequests[0].kind, FileDialogRequest::Kind::Save);

    // Kept before the next edit, to compare with the file after the refused overwrite.
    const QByteArray saved = test::readFile(h.path("mine.vrx"));
    // Makes the model differ from the file. Otherwise an overwrite in spite of the answer No would
    // write the same bytes and go unseen.
    ASSERT_TRUE(h.click("optLimiterOut"));
    h.op.files = {h.path("mine.vrx")};
    h.op.answers = {Answer::No};
    ASSERT_TRUE(h.trigger("mnuFileSaveAs"));
    ASSERT_EQ(h.op.messages.size(), 1);
    EXPECT_EQ(h.op.messages[0].text, h.path("mine.vrx") + " already exists. Do you wish to overwrite?");
    EXPECT_EQ(test::readFile(h.path("mine.vrx")), saved) << "No leaves the file as it was";
}

TEST(MainWindowFileCommands, ExitWritesLastSessionSilentlyIntoTheStartUpFolder)
{
    // Starting from a session means Last Session.vrx already exists, so leaving has to replace it
    // without the overwrite question that Save As asks.
    MainWindowHarness h({sessionBytes([](Model&) {})});
    ASSERT_TRUE(QDir(h.folder()).mkdir("elsewhere"));
    ASSERT_TRUE(QDir::setCurrent(h.path("elsewhere")));  // as a file dialog may do
    ASSERT_TRUE(h.clickTab(4));
    // Changes the model, so the file checked below must have been written on exit and cannot be
    // the one that was loaded.
    ASSERT_TRUE(h.chooseStageType(1, kBandpass));
    ASSERT_TRUE(h.trigger("mnuFileExit"));

    EXPECT_FALSE(h.window().isVisible());
    EXPECT_TRUE(h.model.SilentSave);
    // The path is the start-up folder, not the current one, which was moved to `elsewhere` above.
    EXPECT_EQ(test::readFile(h.path("Last Session.vrx")), SettingsFileBytes(h.model));
    EXPECT_FALSE(QFile::exists(h.path("elsewhere/Last Session.vrx")));
    EXPECT_TRUE(h.op.messages.isEmpty()) << "no overwrite question, no message";
}

// Covers a window parented to the main window and one without a parent; both must be closed along
// with it.
TEST(MainWindowFileCommands, ClosingTheWindowClosesItsOtherWindowsFirst)
{
    MainWindowHarness h;
    auto* tool = new QDialog(&h.window());
    // The dialog must outlive its closing, because the test asks it afterwards whether it is
    // visible. Its parent deletes it later.
    tool->setAttribute(Qt::WA_DeleteOnClose, false);
    tool->show();
    QWidget loose;
    loose.show();
    ASSERT_TRUE(h.window().close());
    EXPECT_FALSE(tool->isVisible());
    EXPECT_FALSE(loose.isVisible());
    EXPECT_TRUE(QFile::exists(h.path("Last Session.vrx")));
}

// ---- What is saved: caption, Save, recent files, the exit save that fails ------------------

TEST(MainWindowSession, CaptionMarksEditsUntilSavedAndSaveWritesTheFileWithoutAsking)
{
    MainWindowHarness h;
    EXPECT_EQ(h.window().windowTitle(), "Vorantix IV Configuration Software");
    ASSERT_TRUE(h.click("optLimiterIn"));
    EXPECT_EQ(h.window().windowTitle(), "*Vorantix IV Configuration Software");

    // Save without a file is Save As; ".vrx" is added to the typed name.
    h.op.files = {h.path("mine")};
    ASSERT_TRUE(h.trigger("mnuFileSave"));
    ASSERT_EQ(h.op.fileRequests.size(), 1);
    EXPECT_EQ(h.op.fileRequests[0].kind, FileDialogRequest::Kind::Save);
    EXPECT_EQ(h.window().windowTitle(), "Vorantix IV - mine.vrx");
    EXPECT_EQ(test::readFile(h.path("mine.vrx")), SettingsFileBytes(h.model));

    ASSERT_TRUE(h.clickTab(4));
    EXPECT_EQ(h.window().windowTitle(), "Vorantix IV - mine.vrx") << "choosing a tab is no edit";
    ASSERT_TRUE(h.chooseStageType(1, kBandpass));
    // With a file name in the caption the star stands directly before that name; without one it
    // stands at the front.
    EXPECT_EQ(h.window().windowTitle(), "Vorantix IV - *mine.vrx");
    ASSERT_TRUE(h.trigger("mnuFileSave"));
    EXPECT_EQ(h.op.fileRequests.size(), 1) << "no dialog";
    EXPECT_TRUE(h.op.messages.isEmpty()) << "no overwrite question";
    // The file must match the model after the second edit, which shows that Save wrote again and
    // did not merely clear the mark.
    EXPECT_EQ(test::readFile(h.path("mine.vrx")), SettingsFileBytes(h.model));
    EXPECT_EQ(h.window().windowTitle(), "Vorantix IV - mine.vrx");

    // The Save tool button is still Save As, and Save takes no shortcut from the others.
    ASSERT_TRUE(h.click("SaveButton"));
    EXPECT_EQ(h.op.fileRequests.size(), 2);
    EXPECT_TRUE(h.find<QAction>("mnuFileSave")->shortcut().isEmpty());
    EXPECT_EQ(h.find<QAction>("mnuFileSaveAs")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));

    ASSERT_TRUE(h.click("opt10dBAgc"));
    ASSERT_TRUE(h.trigger("mnuFileNew"));
    // New also lets go of the file: neither its name nor the star for the AGC edit remains.
    EXPECT_EQ(h.window().windowTitle(), "Vorantix IV Configuration Software");
}

TEST(MainWindowSession, RecentFilesMenuListsTheFilesOpenedOrSavedAndOpensThem)
{
    preferences::remove(QStringLiteral("files/recent"));  // what earlier tests saved
    QString first;
    {
        // The inner scope ends the first window, as a first run of the program would end. What the
        // second window then lists must come from the stored preferences.
        MainWindowHarness h;
        ASSERT_TRUE(h.click("optLimiterIn"));
        first = h.path("first.vrx");
        h.op.files = {first};
        ASSERT_TRUE(h.trigger("mnuFileSaveAs"));
        EXPECT_TRUE(h.find<QAction>("mnuFileRecent1")->isVisible());
        // The ampersand makes the digit the item's access key.
        EXPECT_EQ(h.find<QAction>("mnuFileRecent1")->text(), "&1 " + first);
        EXPECT_FALSE(h.find<QAction>("mnuFileRecent2")->isVisible());
        // A copy, so that the next window starts from a file the list names.
        ASSERT_TRUE(QFile::copy(first, QDir::tempPath() + "/vx-recent-first.vrx"));
    }
    const QString copy = QDir::tempPath() + "/vx-recent-first.vrx";
    // A second run with its own folder, so `first` now names a file that no longer exists.
    MainWindowHarness h;
    ASSERT_TRUE(test::writeFile(h.path("second.vrx"), test::readFile(copy)));
    QFile::remove(copy);
    h.op.files = {h.path("second.vrx")};
    ASSERT_TRUE(h.trigger("mnuFileOpen"));
    // The file opened last moves to the top, and the older one goes down to the second place.
    EXPECT_EQ(h.find<QAction>("mnuFileRecent1")->text(), "&1 " + h.path("second.vrx"));
    EXPECT_EQ(h.find<QAction>("mnuFileRecent2")->text(), "&2 " + first) << "kept from the earlier run";

    // The earlier run's folder is gone: the item says so and leaves the list.
    ASSERT_TRUE(h.trigger("mnuFileRecent2"));
    // Exactly one message is expected, and it must be there before it is indexed.
    ASSERT_EQ(h.op.messages.size(), 1);
    EXPECT_EQ(h.op.messages[0].text, first + " is not valid file.");
    EXPECT_FALSE(h.find<QAction>("mnuFileRecent2")->isVisible());
    // The failed item must not change the caption, which still names the file that is open.
    EXPECT_EQ(h.window().windowTitle(), "Vorantix IV - second.vrx");
    ASSERT_TRUE(h.click("optLimiterIn"));
    ASSERT_TRUE(h.trigger("mnuFileNew"));
    ASSERT_TRUE(h.trigger("mnuFileRecent1"));
    EXPECT_EQ(h.window().windowTitle(), "Vorantix IV - second.vrx");
    // second.vrx is a copy of the file saved with the limiter in, so opening it again after New
    // has to show that option.
    EXPECT_TRUE(h.checked("optLimiterIn")) << "the file's settings are shown";
}

TEST(MainWindowSession, ExitSaveThatFailsNamesTheFileAndOffersSaveAs)
{
    MainWindowHarness h;
    ASSERT_TRUE(h.click("optLimiterIn"));
    // The exit save goes to the folder held in this field, so a folder that does not exist makes
    // it fail.
    h.model.StartupDirectory = h.path("gone");  // the start-up folder went away
    // Yes accepts the offer to save elsewhere, and the queued name then answers the file dialog.
    // It is given without an extension; ".vrx" is added on saving.
    h.op.answers = {Answer::Yes};
    h.op.files = {h.path("kept")};
    ASSERT_TRUE(h.trigger("mnuFileExit"));
    // Once the session has been saved under the other name, the window closes without a second
    // command.
    EXPECT_FALSE(h.window().isVisible());
    ASSERT_EQ(h.op.messages.size(), 1);
    EXPECT_EQ(h.op.messages[0].text, "The session could not be saved in " + h.path("gone/Last Session.vrx")
                                         + ": the folder does not exist.\r\rDo you want to save it under another "
                                           "name?  Yes chooses the file; No exits without saving the session.");
    EXPECT_EQ(h.op.messages[0].title, "Session Not Saved");
    EXPECT_EQ(h.op.messages[0].buttons, Buttons::YesNo);
    EXPECT_EQ(test::readFile(h.path("kept.vrx")), SettingsFileBytes(h.model));
}

// ---- Start-up load -------------------------------------------------------------------------

TEST(MainWindowStartUp, WithoutLastSessionGivesNewSettingsAndPortOneQuietly)
{
    // Without an argument the harness provides no Last Session file. That is a normal first start
    // and must raise no message.
    MainWindowHarness h;
    EXPECT_TRUE(h.op.messages.isEmpty());
    EXPECT_EQ(h.model.table, newTable());
    EXPECT_EQ(h.model.settings.iCommPort, 1);
    EXPECT_TRUE(h.checked("mnuCom1"));
    // These flags belong to the start-up load, the exit save and the refilling of controls, so all
    // three must be down once the window is ready.
    EXPECT_FALSE(h.model.StartupLoad);
    EXPECT_FALSE(h.model.SilentSave);
    EXPECT_FALSE(h.window().UpdatingControls());
    EXPECT_EQ(h.model.StartupDirectory, QDir::currentPath());
    EXPECT_EQ(h.window().windowTitle(), "Vorantix IV Configuration Software");
}

TEST(MainWindowStartUp, LastSessionRestoresTheTableAndThePort)
{
    const QByteArray session = sessionBytes([](Model& m) {
        m.settings.iCommPort = 4;
        // Configuration 3 is not the one shown at start-up, so the check on it covers the loaded
        // table and not just the visible controls.
        setWide(m, 3, &StageRecord::AgcSetting, 2);
    });
    MainWindowHarness h({session});
    EXPECT_EQ(h.model.settings.iCommPort, 4);
    EXPECT_TRUE(h.checked("mnuCom4"));
    EXPECT_FALSE(h.checked("mnuCom1"));
    EXPECT_EQ(h.model.table.at(3, 1).AgcSetting, 2);
    EXPECT_TRUE(h.op.messages.isEmpty());
}

TEST(MainWindowStartUp, AForeignLastSessionIsReportedThenNewSettings)
{
    MainWindowHarness h({QByteArray("\"Not a settings file\"\r\n4\r\n")});
    QCoreApplication::processEvents();  // the notice follows the shown window
    // ASSERT, because both messages are indexed below. The error about the file comes first, then
    // the notice of where it was kept.
    ASSERT_EQ(h.op.messages.size(), 2);
    EXPECT_EQ(h.op.messages[0].text, QDir::currentPath() + "/Last Session.vrx is not valid file.");
    EXPECT_EQ(h.op.messages[0].title, "File Open Error");
    EXPECT_EQ(h.op.messages[0].icon, Icon::Critical);
    // Where the unreadable file was kept, once, after the window shows.
    EXPECT_EQ(h.op.messages[1].text,
              QDir::currentPath() + "/Last Session.vrx could not be read, so the program started with the New "
                                    "settings.  The file has been kept as "
                  + QDir::currentPath() + "/Last Session (unreadable).vrx.");
    EXPECT_EQ(h.op.messages[1].title, "Last Session Kept");
    EXPECT_EQ(h.op.messages[1].icon, Icon::Information);
    EXPECT_TRUE(QFile::exists(h.path("Last Session (unreadable).vrx")));
    // Showing the window again and running the event loop would bring up the notice a second time
    // if it were tied to each showing.
    h.window().hide();
    h.window().show();
    QCoreApplication::processEvents();
    EXPECT_EQ(h.op.messages.size(), 2) << "told once";
    EXPECT_EQ(h.model.table, newTable());
    EXPECT_EQ(h.model.settings.iCommPort, 1);
    EXPECT_EQ(h.window().windowTitle(), "Vorantix IV Configuration Software");
}

// ---- Port menu ----------------------------------------------------------------------------

TEST(MainWindowPortMenu, ItemsSetThePortAndMoveTheCheckMark)
{
    MainWindowHarness h;
    ASSERT_TRUE(h.trigger("mnuCom5"));
    EXPECT_EQ(h.model.settings.iCommPort, 5);
    // Goes through all nine items, since the mark must also have left the port that was selected
    // before.
    for (int port = 1; port <= 9; ++port) {
        EXPECT_EQ(h.checked(QStringLiteral("mnuCom%1").arg(port)), port == 5) << "COM " << port;
        // In no exclusive group, which a menu would draw as option dots, not check marks.
        EXPECT_EQ(h.find<QAction>(QStringLiteral("mnuCom%1").arg(port))->actionGroup(), nullptr);
    }
    // Values below and above the menu's range of 1 to 9 must fall back to port 1.
    for (int outside : {0, 12, -3}) {
        // Port 7 is selected first, so the fallback has to change both the setting and the check
        // mark; starting from port 1 would prove nothing.
        h.window().Update_frmMain_ComMenu(7);
        h.window().Update_frmMain_ComMenu(outside);
        EXPECT_EQ(h.model.settings.iCommPort, 1) << outside;
        EXPECT_TRUE(h.checked("mnuCom1")) << outside;
        EXPECT_FALSE(h.checked("mnuCom7")) << outside;
    }
}

// ---- Menus, tool row, tabs -----------------------------------------------------------------

TEST(MainWindowMenus, EveryItemHasItsCaptionShortcutAndState)
{
    struct Item {
        const char* name;
        const char* caption;
        const char* shortcut;
        bool enabled;
    };
    const Item items[] = {
        {"mnuFileNew", "&New", "Ctrl+N", true},
        {"mnuFileOpen", "&Open", "Ctrl+O", true},
        {"mnuFileSaveAs", "&Save As...", "Ctrl+S", true},
        {"mnuFileProgram", "&Program Vorantix IV", "Ctrl+P", true},
        {"mnuFilePanelLock", "Panel &Lock Settings", "Ctrl+L", true},
        {"mnuFileUtilities", "&Utilities", "", true},
        {"mnuUtilUnlock", "&Unlock Panel", "", true},
        {"mnuUtilLockMode", "Lock &Mode Switch", "", true},
        {"mnuUtilLockAll", "Lock &All", "", true},
        {"mnuUtilTapscope", "&Tapscope", "", true},
        {"mnuUtilFirmware", "&Manual Firmware Update", "", true},
        {"mnuFileComPort", "CO&M Port", "", true},
        {"mnuFileExit", "E&xit", "", true},
        {"mnuHelpContents", "&Contents", "", true},
        {"mnuHelpSearch", "&Search For Help On...", "", true},
        {"mnuHelpAbout", "&About Vorantix IV...", "", true},
    };
    MainWindowHarness h;
    for (const Item& item : items) {
        const QAction* a = h.find<QAction>(QString::fromLatin1(item.name));
        // Checked before the pointer is used, so a missing item fails with its name instead of
        // crashing the test.
        ASSERT_NE(a, nullptr) << item.name;
        EXPECT_EQ(a->text().toStdString(), item.caption) << item.name;
        // toString() gives the portable form by default, so "Ctrl+N" compares equal whatever the
        // platform's own notation. An empty string means no shortcut.
        EXPECT_EQ(a->shortcut().toString().toStdString(), item.shortcut) << item.name;
        EXPECT_TRUE(a->isVisible()) << item.name;
        EXPECT_EQ(a->isEnabled(), item.enabled) << item.name;
    }
    for (int port = 1; port <= 9; ++port) {
        const QAction* a = h.find<QAction>(QStringLiteral("mnuCom%1").arg(port));
        ASSERT_NE(a, nullptr);
        // The placeholder is replaced by the port number, giving "COM &5" for port 5, with the
        // digit as access key.
        EXPECT_EQ(a->text(), QStringLiteral("COM &%1").arg(port));
        EXPECT_TRUE(a->isCheckable());
    }
    QStringList top;
    for (QAction* a : h.window().menuBar()->actions())
        top << a->text();
    EXPECT_EQ(top, QStringList({"&File", "&View", "&Help"}));
    EXPECT_TRUE(h.enabled("ProgramButton")) << "the program button follows its menu item";
}

TEST(MainWindowMenus, ToolRowTabsAndListsCarryTheirTooltips)
{
    MainWindowHarness h;
    // Object name and exact tooltip of each widget. The texts are compared literally, so a change
    // of wording in the window must be made here too.
    const std::pair<const char*, const char*> tips[] = {
        {"NewButton", "Sets adaptive filters to defaults, and other filters to Pass Thru"},
        {"OpenButton", "Recalls settings from file"},
        {"SaveButton", "Saves settings to file"},
        {"ProgramButton", "Programs the Vorantix via the COM Port"},
        {"PanelLockedLabel", "Click to configure Lock Mode settings"},
        {"ConfigurationTabs", "Click the tab of the filter you wish to configure"},
        {"FilterList1", "Select Stage 1 filter"},
        {"FilterList2", "Select Stage 2 filter"},
        {"Stage1ControlButton", "Displays configuration window for Stage 1"},
        {"Stage2ControlButton", "Displays configuration window for Stage 2"},
        {"LowpassFilterList", "Select Hiss Filter Cutoff Frequency"},
        {"AgcFrame", "Chose stage's Automatic Gain Control setting"},
    };
    for (const auto& [name, tip] : tips)
        EXPECT_EQ(h.find<QWidget>(QString::fromLatin1(name))->toolTip().toStdString(), tip) << name;
    for (const char* name : {"NewButton", "OpenButton", "SaveButton", "ProgramButton"}) {
        const auto* b = h.find<QToolButton>(QString::fromLatin1(name));
        // The caption lives in the tooltip alone: the button must have an icon and no text.
        EXPECT_TRUE(b->text().isEmpty() && !b->icon().isNull()) << name << ": a picture only";
    }

    const auto* tabs = h.find<QTabBar>("ConfigurationTabs");
    const QStringList captions{"1 CH Adaptive", "2 CH Adaptive", "1 CH Stereo", "A", "B", "C", "D"};
    const QStringList tabTips{"1 Channel Adaptive Filter", "2 Channel Adaptive Filter", "1 CH Stereo",
                              "Configurable Filter A",     "Configurable Filter B",     "Configurable Filter C",
                              "Configurable Filter D"};
    // ASSERT, because the loop indexes tabs and both lists from 0 to 6.
    ASSERT_EQ(tabs->count(), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(tabs->tabText(i), captions[i]);
        EXPECT_EQ(tabs->tabToolTip(i), tabTips[i]);
    }
}

TEST(MainWindowMenus, WindowIsFixedSizeWithoutMaximise)
{
    MainWindowHarness h;
    // Equal minimum and maximum sizes are how Qt fixes a window's size, which leaves the user no
    // room to resize it.
    EXPECT_EQ(h.window().minimumSize(), h.window().maximumSize());
    EXPECT_FALSE(h.window().windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(h.window().windowTitle(), "Vorantix IV Configuration Software");
}

// ---- While a device operation runs ---------------------------------------------------------

TEST(MainWindowBusy, CloseIsRefusedWhileADeviceOperationRuns)
{
    MainWindowHarness h;
    // The flag is set by hand, so the refusal can be tested without a unit or a transfer.
    h.window().setDeviceOperationRunning(true);
    EXPECT_FALSE(h.window().close());
    EXPECT_TRUE(h.window().isVisible());
    // The refusal must come before the exit save begins; otherwise this flag would already be set.
    EXPECT_FALSE(h.model.SilentSave);
    EXPECT_FALSE(QFile::exists(h.path("Last Session.vrx"))) << "nothing saved mid-operation";

    // With the flag cleared the same request succeeds and saves, which shows that the flag was the
    // reason for the refusal.
    h.window().setDeviceOperationRunning(false);
    EXPECT_TRUE(h.window().close());
    EXPECT_TRUE(QFile::exists(h.path("Last Session.vrx")));
}

TEST(MainWindowBusy, DisabledWindowLeavesItsDialogsUsableAndRefusesToClose)
{
    MainWindowHarness h;
    h.window().setMainWindowEnabled(false);
    EXPECT_FALSE(h.enabled("MainContent"));
    // The option was not disabled itself; it inherits the state from the content widget around it.
    EXPECT_FALSE(h.enabled("optLimiterIn"));
    EXPECT_FALSE(h.window().menuBar()->isEnabled());
    // A click on a disabled control is expected to report failure, which is the opposite of the
    // same call after enabling below.
    EXPECT_FALSE(h.click("optLimiterIn"));
    EXPECT_FALSE(h.window().close()) << "a close request reaching the disabled window";
    EXPECT_FALSE(QFile::exists(h.path("Last Session.vrx")));

    // A window of the running operation, parented to the main window, still works.
    QDialog dialog(&h.window());
    auto* button = new QPushButton(QStringLiteral("Cancel"), &dialog);
    (new QVBoxLayout(&dialog))->addWidget(button);
    // The click is tied to accepting the dialog, so its result shows whether the button really
    // received the mouse.
    QObject::connect(button, &QPushButton::clicked, &dialog, &QDialog::accept);
    // -1 is neither QDialog::Accepted nor QDialog::Rejected, so a dialog that was not run cannot
    // pass for one that was.
    int result = -1;
    ASSERT_TRUE(h.answerModal([&] { result = dialog.exec(); },
                              [&](QWidget& d) {
                                  EXPECT_TRUE(d.isEnabled());
                                  EXPECT_TRUE(button->isEnabled());
                                  QTest::mouseClick(button, Qt::LeftButton);
                              }));
    EXPECT_EQ(result, QDialog::Accepted) << "its button took the click";

    h.window().setMainWindowEnabled(true);
    EXPECT_TRUE(h.click("optLimiterIn"));
    EXPECT_EQ(h.record(1).LimiterSetting, 1);
}

TEST(MainWindowBusy, ShortcutsAreDeadWhileTheWindowIsDisabled)
{
    MainWindowHarness h;
    // Tab 4 makes the current configuration 3. New would set it to 0, so the number shows whether
    // the shortcut ran.
    ASSERT_TRUE(h.clickTab(4));
    h.window().setMainWindowEnabled(false);
    QTest::keyClick(&h.window(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(h.model.settings.CurrentConfiguration, 3) << "Ctrl+N did not run New";
    h.window().setMainWindowEnabled(true);
    // The same key press must work once the window is enabled. This shows that the key does reach
    // the shortcut, so the check above did not pass merely because the event went astray.
    QTest::keyClick(&h.window(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(h.model.settings.CurrentConfiguration, 0);
}

TEST(MainWindowBusy, PointerMapsToTheBusyCursors)
{
    MainWindowHarness h;
    h.window().setPointer(MainWindowHooks::Pointer::Hourglass);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // Qt keeps override cursors on a stack. Two pointers are set here before one Default, and the
    // last check expects none left, so the second must not simply be piled on the first unless
    // Default removes both.
    h.window().setPointer(MainWindowHooks::Pointer::ArrowHourglass);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
    h.window().setPointer(MainWindowHooks::Pointer::Default);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace vx
