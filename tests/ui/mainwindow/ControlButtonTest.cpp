// The main window's "Control" buttons open the stage dialogs of this folder, and
// what the dialog does reaches the record the window shows.

#include "tests/support/MainWindowHarness.h"
#include "ui/dialogs/ValueScrollBar.h"

#include <QAbstractSlider>
#include <QDialog>
#include <QPushButton>

#include <gtest/gtest.h>

namespace vx {
namespace {

using test::MainWindowHarness;

// One row of the table below. `name` becomes the test's suffix, `type` is chosen in the stage 1
// list, and the last two strings are compared with what the opened dialog reports.
struct OpenCase {
    const char* name;
    int16_t type;
    const char* dialog;  // object name: the dialog's own name
    const char* title;
};

class ControlButton : public ::testing::TestWithParam<OpenCase> {};

// The dialog's name and title are copied to locals while it is open, because the checks run after
// it has been closed and its reference may no longer be valid.
TEST_P(ControlButton, OpensTheDialogOfTheStagesType)
{
    const OpenCase& c = GetParam();
    MainWindowHarness h;
    ASSERT_TRUE(h.clickTab(4));
    ASSERT_TRUE(h.chooseStageType(1, c.type));
    // Taken after the type is chosen, since that choice itself writes defaults into the record.
    // The comparison at the end then covers just the opening and closing of the dialog.
    const StageRecord before = h.record(1);
    QString name;
    QString title;
    // An ASSERT inside a lambda leaves just the lambda, not the test, so the result is kept in
    // `seen` and asserted again outside.
    const bool seen = h.answerModal([&] { ASSERT_TRUE(h.click(QStringLiteral("Stage1ControlButton"))); },
                                    [&](QWidget& d) {
                                        name = d.objectName();
                                        title = d.windowTitle();
                                        // The dialog must be closed here, or the click that opened
                                        // it modally would not return. Rejecting it stands for
                                        // leaving without OK.
                                        qobject_cast<QDialog*>(&d)->reject();
                                    });
    ASSERT_TRUE(seen);
    EXPECT_EQ(name, QLatin1String(c.dialog));
    EXPECT_EQ(title, QLatin1String(c.title));
    EXPECT_TRUE(h.op.messages.isEmpty()) << "closed unchanged: no question";
    EXPECT_EQ(h.record(1), before);
}

// Imported File, Pass Thru and the unused type are absent because they open no stage dialog. A new
// type with a dialog needs a row here.
INSTANTIATE_TEST_SUITE_P(
    EveryDialogType, ControlButton,
    ::testing::Values(OpenCase{"OneChannelAdaptive", kOneChannelAdaptive, "Ctl1CH", "1-Channel Adaptive Stage 1"},
                      OpenCase{"Lowpass", kLowpass, "CtlLPF", "Lowpass Stage 1"},
                      OpenCase{"Highpass", kHighpass, "CtlHPF", "Highpass Stage 1"},
                      OpenCase{"Bandpass", kBandpass, "CtlBPF", "Bandpass Stage 1"},
                      OpenCase{"Bandstop", kBandstop, "CtlBSF", "Bandstop Stage 1"},
                      OpenCase{"Comb", kComb, "CtlComb", "Comb Stage 1"},
                      OpenCase{"Notch", kNotch, "CtlNotch", "Notch Stage 1"},
                      OpenCase{"Slot", kSlot, "CtlSlot", "Slot Stage 1"},
                      OpenCase{"GraphicEq", kGraphicEq, "CtlEq", "20-Band Graphic Equalizer Stage 1"},
                      OpenCase{"SpectralEq", kSpectralEq, "CtlSGE", "Spectral Graphic Equalizer Stage 1"},
                      OpenCase{"TwoChannelAdaptive", kTwoChannelAdaptive, "Ctl2CH", "2-Channel Adaptive Stage 1"}),
    [](const auto& info) { return std::string(info.param.name); });

// Follows one value through the whole path: slider HScroll3, the dialog's OK, then the Attenuation
// field of the stage 2 record.
TEST(ControlButtonStage2, OkInTheDialogWritesTheRecordTheWindowShows)
{
    MainWindowHarness h;
    ASSERT_TRUE(h.clickTab(5));
    // Mode 1 is Mono Series, which puts stage 2 in use. Under Mono Single stage 2 is held as
    // unused, so its type could not be chosen first.
    ASSERT_TRUE(h.chooseStageMode(1));
    ASSERT_TRUE(h.chooseStageType(2, kNotch));
    const bool seen = h.answerModal([&] { ASSERT_TRUE(h.click(QStringLiteral("Stage2ControlButton"))); },
                                    [&](QWidget& d) {
                                        EXPECT_EQ(d.windowTitle(), QStringLiteral("Notch Stage 2"));
                                        auto* depth = d.findChild<ValueScrollBar*>(QStringLiteral("HScroll3"));
                                        ASSERT_NE(depth, nullptr);
                                        // Press, move and release imitate a drag, so the slider
                                        // emits the same signals as under the mouse.
                                        depth->setSliderDown(true);
                                        depth->setSliderPosition(33);
                                        depth->setSliderDown(false);
                                        d.findChild<QPushButton*>(QStringLiteral("Command1"))->click();
                                    });
    ASSERT_TRUE(seen);
    EXPECT_EQ(h.model.settings.CurrentStage, 2);
    EXPECT_EQ(h.record(2).Attenuation, 33);
    EXPECT_TRUE(h.op.messages.isEmpty());
}

// A stage dialog's OK is an edit: the caption marks it until the session is saved.
TEST(ControlButtonStage1, OkInTheDialogMarksTheCaptionUnsaved)
{
    MainWindowHarness h;
    h.op.files = {h.path(QStringLiteral("kept"))};
    ASSERT_TRUE(h.trigger(QStringLiteral("mnuFileSave")));
    ASSERT_EQ(h.window().windowTitle(), QStringLiteral("Vorantix IV - kept.vrx"));
    ASSERT_TRUE(h.clickTab(4));
    ASSERT_TRUE(h.chooseStageType(1, kNotch));
    // Choosing a type is an edit as well. Saving again clears its mark, so the star checked at the
    // end can come from the dialog's OK alone.
    ASSERT_TRUE(h.trigger(QStringLiteral("mnuFileSave")));
    ASSERT_EQ(h.window().windowTitle(), QStringLiteral("Vorantix IV - kept.vrx"));
    const bool seen = h.answerModal([&] { ASSERT_TRUE(h.click(QStringLiteral("Stage1ControlButton"))); },
                                    [&](QWidget& d) {
                                        auto* depth = d.findChild<ValueScrollBar*>(QStringLiteral("HScroll3"));
                                        ASSERT_NE(depth, nullptr);
                                        depth->setSliderDown(true);
                                        // Moves to a value that differs from the present one: 33
                                        // becomes 34, anything else becomes 33. Without a real
                                        // change the OK might have nothing to mark.
                                        depth->setSliderPosition(depth->sliderPosition() == 33 ? 34 : 33);
                                        depth->setSliderDown(false);
                                        d.findChild<QPushButton*>(QStringLiteral("Command1"))->click();
                                    });
    ASSERT_TRUE(seen);
    EXPECT_EQ(h.window().windowTitle(), QStringLiteral("Vorantix IV - *kept.vrx"));
}

}  // namespace
}  // namespace vx
