// The panel lock dialog: its controls and close paths, and Retrieve against the
// virtual unit. Its rules as plain code are tested in tests/ui/rules.

#include "tests/support/DeviceWindowFixture.h"
#include "ui/devices/PanelLockDialog.h"
#include "ui/dialogs/TypedValueEdit.h"
#include "ui/dialogs/ValueScrollBar.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <QSerialPort>
#include <QTest>

namespace vx {
namespace {

using test::DeviceWindowTest;

// Gives each test a visible dialog over known settings: lock 1, mode 5 and levels 150 and 230.
// Tests that need the level controls must first choose lock 2, because lock 1 leaves them
// disabled.
class PanelLockDialogTest : public DeviceWindowTest {
protected:
    void SetUp() override
    {
        // The base class comes first: the dialog below is built from its context and main window.
        DeviceWindowTest::SetUp();
        // The settings are filled in before the dialog is built, so that it loads these values.
        // The two levels differ so that a mix-up of left and right shows.
        model.settings.PanelLock = 1;
        model.settings.ModeSwitch = 5;
        model.settings.InputLevel = {150, 230};
        dialog = std::make_unique<PanelLockDialog>(context, &mainWindow.widget);
        dialog->show();
        // The tests check visibility and send keys and clicks, which need a window that is really
        // on screen. If this fails, the test body is not run.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    }
    // Destroyed before the base class's members, so the dialog is gone before the main window, its
    // Qt parent, which would otherwise delete it a second time.
    std::unique_ptr<PanelLockDialog> dialog;
};

TEST_F(PanelLockDialogTest, LoadShowsTheSessionAndItsLockOptionsEnabling)
{
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Vorantix IV Panel Lock Settings"));
    EXPECT_TRUE(dialog->lockOption(1)->isChecked());
    EXPECT_TRUE(dialog->modeOption(5)->isChecked());
    EXPECT_EQ(dialog->leftLevelScroll()->shownValue(), 150);
    EXPECT_EQ(dialog->rightLevelScroll()->shownValue(), 230);
    // A level step is half a decibel and 191 is 0 dB: (230 - 191) / 2 = 19.5.
    EXPECT_EQ(dialog->rightLevelLabel()->text(), QStringLiteral("19.5 dB"));
    // Lock 1: the mode options, not the levels.
    EXPECT_TRUE(dialog->modeOption(0)->isEnabled());
    // Lock 1 still shows the stored levels on the bars, but they cannot be moved, and Retrieve is
    // off with them.
    EXPECT_FALSE(dialog->leftLevelScroll()->isEnabled());
    EXPECT_FALSE(dialog->retrieveButton()->isEnabled());
    EXPECT_FALSE(dialog->leftInputLabel()->isEnabled());
    EXPECT_FALSE(dialog->leftLevelLabel()->isVisible());
    EXPECT_EQ(dialog->leftLevelScroll()->pageStep(), 10);
}

TEST_F(PanelLockDialogTest, LockOptionsSwitchTheControlsButKeepTheirValues)
{
    dialog->lockOption(2)->click();
    EXPECT_TRUE(dialog->leftLevelScroll()->isEnabled());
    EXPECT_TRUE(dialog->retrieveButton()->isEnabled());
    EXPECT_TRUE(dialog->rightLevelLabel()->isVisible());
    // One page is 10 steps: 150 becomes 160, and (160 - 191) / 2 gives the -15.5 dB expected
    // below. The working copy and the label must both follow the bar.
    QTest::keyClick(dialog->leftLevelScroll(), Qt::Key_PageUp);
    EXPECT_EQ(dialog->working().InputLevel[0], 160);
    EXPECT_EQ(dialog->leftLevelLabel()->text(), QStringLiteral("-15.5 dB"));

    dialog->lockOption(0)->click();
    EXPECT_FALSE(dialog->modeFrame()->isEnabled());
    EXPECT_FALSE(dialog->modeOption(3)->isEnabled());
    EXPECT_FALSE(dialog->rightLevelScroll()->isEnabled());
    EXPECT_FALSE(dialog->rightLevelLabel()->isVisible());
    dialog->okButton()->click();
    // Saved as they are: lock 0 with the position and levels still in the dialog.
    EXPECT_EQ(model.settings.PanelLock, 0);
    EXPECT_EQ(model.settings.ModeSwitch, 5);
    EXPECT_EQ(model.settings.InputLevel, (std::array<int16_t, 2>{160, 230}));
    EXPECT_TRUE(op.messages.isEmpty());
}

// One way of closing the dialog and what must come of it. OK and the close box save without a
// question; Cancel and Escape ask, but only after a change.
struct CloseCase {
    // Becomes part of the test's name, so it must be unique and hold only characters that
    // GoogleTest accepts there.
    const char* name;
    bool change;
    std::function<void(PanelLockDialog&)> close;
    std::vector<Answer> answers;  // to the save question
    bool asked;
    // True when mode 2 must have reached the session. False means that the session keeps its old
    // mode.
    bool saved;
};
class PanelLockDialogClose : public PanelLockDialogTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(PanelLockDialogClose, SavesAsksOrDiscardsByHowItWasClosed)
{
    const CloseCase& c = GetParam();
    // A copy, because closing may write to the model and the old mode is needed for the comparison
    // afterwards.
    const ProgramSettings before = model.settings;
    if (c.change)
        dialog->modeOption(2)->click();
    op.answers.assign(c.answers.begin(), c.answers.end());
    c.close(*dialog);
    EXPECT_FALSE(dialog->isVisible());
    // Stops here on a wrong count, since the checks below index the first message.
    ASSERT_EQ(op.messages.size(), c.asked ? 1 : 0);
    if (c.asked) {
        EXPECT_EQ(op.messages[0].title, QStringLiteral("Do you want to save your changes ?"));
        EXPECT_EQ(op.messages[0].text, QStringLiteral("Press OK to save changes or Cancel to discard."));
        EXPECT_EQ(op.messages[0].icon, Icon::Exclamation);
        EXPECT_EQ(op.messages[0].buttons, Buttons::OkCancel);
    }
    // The fixture starts with mode 5 and the change picks mode 2, so the value tells a save from a
    // discard.
    EXPECT_EQ(model.settings.ModeSwitch, c.saved ? 2 : before.ModeSwitch);
}

void pressOk(PanelLockDialog& d) { d.okButton()->click(); }
void pressCancel(PanelLockDialog& d) { d.cancelButton()->click(); }
void pressEscape(PanelLockDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }
void closeBox(PanelLockDialog& d) { d.close(); }  // what the window manager's close box sends

// In the last case saved is false although OK was pressed: without a change, mode 5 is expected
// either way, so the case checks the value and not whether a write took place.
INSTANTIATE_TEST_SUITE_P(
    Paths, PanelLockDialogClose,
    ::testing::Values(CloseCase{"OkSavesWithoutAsking", true, pressOk, {}, false, true},
                      CloseCase{"CloseBoxSavesWithoutAsking", true, closeBox, {}, false, true},
                      CloseCase{"CancelAfterAChangeAsksAndOkSaves", true, pressCancel, {Answer::Ok}, true, true},
                      CloseCase{"CancelAfterAChangeAsksAndCancelDiscards", true, pressCancel, {Answer::Cancel},
                                true, false},
                      CloseCase{"EscapeAfterAChangeAsks", true, pressEscape, {Answer::Cancel}, true, false},
                      CloseCase{"CancelWithoutAChangeClosesSilently", false, pressCancel, {}, false, false},
                      CloseCase{"OkWithoutAChangeKeepsTheSession", false, pressOk, {}, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PanelLockDialogTest, EscapeAndTheCloseBoxAreToldApart)
{
    dialog->modeOption(2)->click();
    dialog->close();
    // A plain QDialog ends both Escape and its close event in reject(), so the dialog has to keep
    // the two apart itself: one asks, the other saves.
    EXPECT_EQ(dialog->closedBy(), PanelLockClose::CloseBox);
    // The same dialog is shown again, so closedBy() must report the latest close and not the first
    // one.
    dialog->show();
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_EQ(dialog->closedBy(), PanelLockClose::Escape);
}

TEST_F(PanelLockDialogTest, RetrieveTakesTheUnitsLevelsButNotItsLockAndFreesThePort)
{
    // The unit's levels and mode all differ from the dialog's 150, 230 and 5, so each check below
    // shows which side a value came from. The unit sits on port 3, so the search has to find it
    // there.
    test::VirtualUnit& u = startUnit({"--levels", "140,200", "--mode-switch", "7"}, 3);
    // Needed before Retrieve: click() does nothing on a disabled button, and the button is enabled
    // with the level controls.
    dialog->lockOption(2)->click();
    dialog->retrieveButton()->click();
    EXPECT_TRUE(op.messages.isEmpty()) << op.messages.value(0).text.toStdString();
    EXPECT_EQ(dialog->leftLevelScroll()->shownValue(), 140);
    EXPECT_EQ(dialog->rightLevelScroll()->shownValue(), 200);
    EXPECT_EQ(dialog->working().InputLevel, (std::array<int16_t, 2>{140, 200}));
    // The unit stands at mode 7, but Retrieve takes over levels only; the mode and the lock remain
    // the operator's choice in the dialog.
    EXPECT_EQ(dialog->working().ModeSwitch, 5);
    EXPECT_EQ(dialog->working().PanelLock, 2);
    // The dialog is disabled while the read runs and must be usable again afterwards.
    EXPECT_TRUE(dialog->isEnabled());
    // The port search moved to COM3 and the main window's menu follows.
    EXPECT_EQ(model.settings.iCommPort, 3);
    EXPECT_EQ(menuPorts, QList<int>{3});
    // The link is gone: another program (Tapscope) can open the port now.
    QSerialPort other(u.devicePath());
    EXPECT_TRUE(other.open(QIODevice::ReadWrite)) << other.errorString().toStdString();
}

TEST_F(PanelLockDialogTest, RetrieveFromALevelLockedUnitWarnsAndKeepsTheLevels)
{
    test::VirtualUnit& u = startUnit();
    {
        // Lock the unit's levels first, as the Utilities command would.
        int16_t port = 1;
        // Lives only inside this block, so that it is destroyed before Retrieve needs the same
        // unit.
        CommLink link(port);
        // The port has to be found before anything can be stored in the unit.
        ASSERT_TRUE(link.DetermineCOMMPort());
        // The stored levels, 191 or 0 dB on both sides, differ from the dialog's, so the last
        // check can tell that they were not taken over.
        ASSERT_TRUE(link.StoreLockSettings(2, 4, {191, 191}));
    }
    // Makes sure the unit really is locked; otherwise Retrieve would simply succeed and the
    // warning would go untested.
    ASSERT_EQ(u.unitState().value("lock").toInt(), 2);
    dialog->lockOption(2)->click();
    dialog->retrieveButton()->click();
    ASSERT_EQ(titles(), QStringList{"Unable to Retreive Levels."});
    EXPECT_EQ(op.messages[0].text,
              QStringLiteral("Level Controls are currently locked.  Use the Utilites option in the File menu of the "
                             "Configuration Software main window to unlock the level controls."));
    EXPECT_EQ(op.messages[0].icon, Icon::Exclamation);
    EXPECT_EQ(dialog->working().InputLevel, (std::array<int16_t, 2>{150, 230}));
}

TEST_F(PanelLockDialogTest, RetrieveWithoutAUnitSaysCommPortError)
{
    dialog->lockOption(2)->click();
    dialog->retrieveButton()->click();
    ASSERT_EQ(titles(), QStringList{"COMM Port Error!"});
    EXPECT_EQ(op.messages[0].text, QStringLiteral("Communication Error.  Please make sure that the Vorantix is plugged "
                                                  "in, turned on, and connected to the computer"));
    EXPECT_EQ(op.messages[0].icon, Icon::Critical);
    EXPECT_EQ(op.messages[0].buttons, Buttons::Ok);
    EXPECT_EQ(dialog->working().InputLevel, (std::array<int16_t, 2>{150, 230}));
    EXPECT_TRUE(dialog->isEnabled());
    // The busy state is switched on once and off once, so a failed read does not leave the program
    // looking busy.
    EXPECT_EQ(busy, (QList<bool>{true, false}));
}

// The level bars show 255 at the top: the up arrow key, the upper arrow button and a
// click in the trough above the handle all raise the level.
TEST_F(PanelLockDialogTest, LevelBarsMoveTheWayTheyShow)
{
    dialog->lockOption(2)->click();
    ValueScrollBar* bar = dialog->leftLevelScroll();
    EXPECT_EQ(bar->orientation(), Qt::Vertical);
    // An action and the level expected after it. Each step starts from the level where the one
    // before ended, so their order matters.
    struct Step {
        std::function<void()> act;
        int level;
    };
    // A plain vertical Qt scroll bar grows downward, so its up key lowers the value; here up must
    // raise the level. The mouse steps depend on Home having put the handle at the bottom, at 128:
    // the arrow button gives 129, and the click a quarter of the way down then lands above the
    // handle and adds a page, 139.
    const std::vector<Step> steps{
        {[&] { QTest::keyClick(bar, Qt::Key_Up); }, 151},
        {[&] { QTest::keyClick(bar, Qt::Key_Down); }, 150},
        {[&] { QTest::keyClick(bar, Qt::Key_PageUp); }, 160},
        {[&] { QTest::keyClick(bar, Qt::Key_PageDown); }, 150},
        {[&] { QTest::keyClick(bar, Qt::Key_Right); }, 151},
        {[&] { QTest::keyClick(bar, Qt::Key_End); }, 255},
        {[&] { QTest::keyClick(bar, Qt::Key_Home); }, 128},
        // The arrow button at the top, then a click in the trough near the top.
        {[&] { QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, 4)); }, 129},
        {[&] { QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() / 4)); }, 139},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        steps[i].act();
        EXPECT_EQ(bar->shownValue(), steps[i].level) << "step " << i;
        EXPECT_EQ(dialog->working().InputLevel[0], steps[i].level) << "step " << i;
    }
    // The label must match the last step: (139 - 191) / 2 is -26 dB.
    EXPECT_EQ(dialog->leftLevelLabel()->text(), LevelReadout(139));
}

TEST_F(PanelLockDialogTest, TabReachesBothLevelBarsAndTheirTypedFields)
{
    // Tab passes over disabled widgets, so the level controls have to be enabled first.
    dialog->lockOption(2)->click();
    dialog->activateWindow();
    // Qt reports a focus widget only while one of the program's windows is active, and the loop
    // sends its keys to that widget.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    dialog->lockOption(2)->setFocus();
    QList<QWidget*> reached;
    // Thirty presses may go round the dialog more than once. That does no harm, because indexOf()
    // finds the first visit.
    for (int i = 0; i < 30; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached.append(QApplication::focusWidget());
    }
    const qsizetype left = reached.indexOf(dialog->leftLevelScroll());
    const qsizetype right = reached.indexOf(dialog->rightLevelScroll());
    ASSERT_GE(left, 0);
    // An unreached widget has index -1, so this checks both that the right bar is reached and that
    // it comes after the left one.
    ASSERT_GT(right, left);
    EXPECT_GE(reached.indexOf(dialog->levelField(0)), 0);
    EXPECT_GE(reached.indexOf(dialog->levelField(1)), 0);
}

TEST_F(PanelLockDialogTest, TypedLevelsGoThroughTheBarOrAreRefused)
{
    dialog->lockOption(2)->click();
    TypedValueEdit* field = dialog->levelField(1);
    // The unit may be typed along with the number. The text maps back to the bar as 191 + 2 *
    // -15.5 = 160, and the field then shows the number alone.
    field->setText(QStringLiteral("-15.5 dB"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(field->refusal().isEmpty());
    EXPECT_EQ(dialog->rightLevelScroll()->shownValue(), 160);
    EXPECT_EQ(dialog->working().InputLevel[1], 160);
    EXPECT_EQ(field->text(), QStringLiteral("-15.5"));
    EXPECT_TRUE(dialog->isVisible()) << "Return in the field does not press OK";

    // 40 dB would be 191 + 80 = 271, above the bar's top of 255. The field refuses it with its own
    // text instead of a message box, and the level stays at 160.
    field->setText(QStringLiteral("40"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(field->refusal(), QStringLiteral("\"40\" is not a value here: enter -31.5 to 32.0 dB."));
    EXPECT_EQ(dialog->working().InputLevel[1], 160);
    EXPECT_TRUE(op.messages.isEmpty());
}

// The operator closes the dialog while Retrieve waits for the unit: the dialog stays
// until the read has ended, then closes as the close box does, with the levels read.
TEST_F(PanelLockDialogTest, CloseDuringRetrieveWaitsForTheReadAndKeepsItsLevels)
{
    // The slowed replies stretch the read, so that the timer below fires in the middle of it.
    startUnit({"--levels", "140,200", "--slow-replies", "300"}, 1);
    dialog->lockOption(2)->click();
    bool closedDuringRead = false;
    // Set before the click, because click() returns only when the read is over. The timer can fire
    // in between because events are still handled during the read.
    QTimer::singleShot(400, dialog.get(), [&] {
        // The dialog is disabled only while reading, so this proves that the close really came
        // during the read.
        closedDuringRead = !dialog->isEnabled();
        dialog->close();
        EXPECT_TRUE(dialog->isVisible()) << "closed before the read ended";
    });
    dialog->retrieveButton()->click();
    EXPECT_TRUE(closedDuringRead);
    // The close that was held back has taken effect by the time click() returns, with no second
    // request.
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->closedBy(), PanelLockClose::CloseBox);
    EXPECT_TRUE(op.messages.isEmpty()) << op.messages.value(0).text.toStdString();
    // The session holds the unit's levels and not the 150 and 230 from before, so the save came
    // after the read had delivered them.
    EXPECT_EQ(model.settings.InputLevel, (std::array<int16_t, 2>{140, 200}));
    EXPECT_EQ(model.settings.PanelLock, 2);
}

}  // namespace
}  // namespace vx
