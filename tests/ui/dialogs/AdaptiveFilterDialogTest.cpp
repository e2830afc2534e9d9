// The adaptive dialogs and the tap distribution dialog offscreen.

#include "tests/support/DialogTestSupport.h"

#include "ui/dialogs/AdaptiveFilterDialog.h"
#include "ui/dialogs/TapSplitDialog.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QTest>

namespace vx {
namespace {

using test::ScriptedOperator;
using test::dragTo;

// Drives the adaptive filter dialogs and the tap distribution dialog through their own widgets,
// then checks the readouts and the records written to the model. A ScriptedOperator takes the
// place of the person: answers queued beforehand go to the save question, and what was asked is
// kept in its messages. Each test prepares its model before opening the dialog, which writes its
// results back into that same model. Labels are found by object name, so a renamed widget breaks
// the lookup here.
QString text(QWidget* dialog, const char* name)
{
    return dialog->findChild<QLabel*>(QLatin1String(name))->text();
}

TEST(AdaptiveDialog, AnOddFilterSizeShowsTheNextEvenValueWithinTheStageTaps)
{
    // Stage 1 holds 1024 of the 3600 taps that the two stages share and stage 2 the other 2576, so
    // the size bar has to end at 1024 and not at the whole pool.
    auto model = test::modelWithStage(0, 1, kOneChannelAdaptive, 1);
    model->table.at(0, 1).StageTaps = 1024;
    model->table.at(0, 2).StageTaps = 2576;
    ScriptedOperator op;
    OneChannelAdaptiveDialog dialog(*model, op, QStringLiteral(" Stage 1"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("1-Channel Adaptive Stage 1"));
    QScrollBar* size = dialog.filterSizeBar();
    EXPECT_EQ(size->maximum(), 1024);
    // An odd position goes up to the next even size, so 1023 becomes 1024, still within the
    // maximum, and 17 becomes 18. The time readout is taps divided by 12 per millisecond: 1024 /
    // 12 = 85.333.
    dragTo(size, 1023);
    EXPECT_EQ(size->value(), 1024);
    EXPECT_EQ(text(&dialog, "FilterSize"), QStringLiteral("1024"));
    EXPECT_EQ(text(&dialog, "FilterSizeTime"), QStringLiteral("0085.333"));
    dragTo(size, 17);
    EXPECT_EQ(text(&dialog, "FilterSize"), QStringLiteral("18"));
    // The smallest size shows through its time: 16 taps / 12 = 1.333 ms.
    size->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(text(&dialog, "FilterSizeTime"), QStringLiteral("0001.333"));
}

TEST(AdaptiveDialog, SpanAndDelayReadoutsInMilliseconds)
{
    auto model = test::modelWithStage(0, 1, kOneChannelAdaptive);
    ScriptedOperator op;
    {
        // The one-channel span starts at 1 sample (1 / 12 = 0.083 ms), while the two-channel delay
        // further down may be 0.
        OneChannelAdaptiveDialog one(*model, op, QStringLiteral(" Stage 1"));
        EXPECT_EQ(one.spanBar()->minimum(), 1);
        dragTo(one.spanBar(), 1);
        EXPECT_EQ(text(&one, "PSpanTime"), QStringLiteral("0000.083"));
        dragTo(one.adaptRateBar(), 4);
        EXPECT_EQ(text(&one, "AdaptRate"), QStringLiteral("Mu = 4 x 2<sup>-14</sup>"));
        one.okButton()->click();
    }
    EXPECT_EQ(model->table.at(0, 1).PredictionSpan, 1);
    EXPECT_EQ(model->table.at(0, 1).AdaptRate, 4);

    auto two = test::modelWithStage(1, 1, kTwoChannelAdaptive);
    TwoChannelAdaptiveDialog dialog(*two, op, QStringLiteral(" Stage 1"));
    dragTo(dialog.spanBar(), 0);
    EXPECT_EQ(text(&dialog, "PSpan"), QStringLiteral("0"));
    EXPECT_EQ(text(&dialog, "PSpanTime"), QStringLiteral("0000.000"));
}

TEST(AdaptiveDialog, CancelAfterChangingOnlyTheModeAsksAndOkStoresFixed)
{
    auto model = test::modelWithStage(0, 1, kOneChannelAdaptive);
    ScriptedOperator op;
    OneChannelAdaptiveDialog dialog(*model, op, QStringLiteral(" Stage 1"));
    dialog.show();
    dialog.findChild<QRadioButton*>(QStringLiteral("AdaptMode2"))->click();
    // The answer has to be queued before the click, because the question is asked and answered
    // while the click is being handled.
    op.answers.push_back(Answer::Ok);
    dialog.cancelButton()->click();
    // A fatal check, since the next line indexes the first message.
    ASSERT_EQ(op.messages.size(), 1);
    EXPECT_EQ(op.messages[0].title, QStringLiteral("Do you want to save your changes ?"));
    // Ok to the question saves even though the dialog was left through Cancel.
    EXPECT_EQ(model->table.at(0, 1).ModeCode, 2);
}

TEST(AdaptiveDialog, TwoChannelOptionsAreComparedAndStored)
{
    auto model = test::modelWithStage(1, 1, kTwoChannelAdaptive);
    const StageRecord before = model->table.at(1, 1);
    ScriptedOperator op;
    {
        TwoChannelAdaptiveDialog dialog(*model, op, QStringLiteral(" Stage 1"));
        dialog.show();
        dialog.close();  // nothing changed: saved without a question
    }
    // Both dialogs share this operator, so an empty list here also means that the single message
    // counted below comes from the second dialog.
    EXPECT_TRUE(op.messages.isEmpty());
    EXPECT_EQ(model->table.at(1, 1), before);

    TwoChannelAdaptiveDialog dialog(*model, op, QStringLiteral(" Stage 1"));
    dialog.show();
    dialog.findChild<QRadioButton*>(QStringLiteral("DelayChannel1"))->click();
    dialog.findChild<QAbstractButton*>(QStringLiteral("ReferenceComp"))->click();
    // Answering Cancel drops both changed options, so the record must still equal the copy taken
    // at the start.
    op.answers.push_back(Answer::Cancel);
    dialog.close();
    EXPECT_EQ(op.messages.size(), 1);
    EXPECT_EQ(model->table.at(1, 1), before);
}

// One row per stage mode of the same configuration; the name becomes part of the test name, so it
// must be unique and made of letters, digits or underscores.
struct AdjustCase {
    const char* name;
    int configuration;
    int16_t stageMode;
    bool shown;
};

class AdjustButton : public ::testing::TestWithParam<AdjustCase> {};

TEST_P(AdjustButton, IsShownOnlyInMonoSeries)
{
    auto model = test::modelWithStage(GetParam().configuration, 1, kOneChannelAdaptive, GetParam().stageMode);
    ScriptedOperator op;
    OneChannelAdaptiveDialog dialog(*model, op, QStringLiteral(" Stage 1"));
    // A child of a window that was not shown reports itself invisible, so without this the
    // MonoSeries row would fail.
    dialog.show();
    EXPECT_EQ(dialog.adjustTapsButton()->isVisible(), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Table, AdjustButton,
                         ::testing::Values(AdjustCase{"MonoSingle", 3, 0, false}, AdjustCase{"MonoSeries", 3, 1, true},
                                           AdjustCase{"StereoLinked", 3, 2, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AdaptiveDialog, FilterSizeFollowsANewSplitAsSoonAsTheDistributionDialogCloses)
{
    auto model = test::modelWithStage(0, 1, kOneChannelAdaptive, 1);
    model->table.at(0, 1).StageTaps = 3000;
    model->table.at(0, 2).StageTaps = 600;
    // 2800 fits the old 3000 taps but not the 1800 of an equal split, so the size has to come down
    // with the new limit.
    model->table.at(0, 1).AdaptiveTaps = 2800;
    ScriptedOperator op;
    OneChannelAdaptiveDialog dialog(*model, op, QStringLiteral(" Stage 1"));
    dialog.show();
    // Set up before the click that opens the distribution dialog: the checks straight after that
    // click count on the dialog having been worked and closed by then.
    const test::WhenShown<TapSplitDialog> modal([](TapSplitDialog& split) {
        EXPECT_EQ(split.windowTitle(), QStringLiteral("Adjust Maximum Filter Size For Filter 1"));
        // Escape presses the equal split button here and leaves the dialog open, which is why OK
        // is still needed to store 1800 and 1800.
        QTest::keyClick(&split, Qt::Key_Escape);  // "&Equal Size"
        split.okButton()->click();
    });
    dialog.adjustTapsButton()->click();
    EXPECT_EQ(model->table.at(0, 1).StageTaps, 1800);
    EXPECT_EQ(model->table.at(0, 2).StageTaps, 1800);
    EXPECT_EQ(dialog.filterSizeBar()->maximum(), 1800);
    EXPECT_EQ(dialog.filterSizeBar()->value(), 1800);
    EXPECT_EQ(text(&dialog, "FilterSize"), QStringLiteral("1800"));
    dialog.okButton()->click();
    EXPECT_EQ(model->table.at(0, 1).AdaptiveTaps, 1800);
}

// ---- Tap distribution dialog -------------------------------------------------------

class TapDistribution : public ::testing::Test {
protected:
    // Stage 2 is filled in by hand: its type comes first, because the defaults are applied for the
    // type, and both stages are normalised once the two types are in place. The configuration
    // index 3 appears as "Filter 4" in the title.
    void open(int16_t stage1Type, int16_t stage2Type)
    {
        model = test::modelWithStage(3, 1, stage1Type, 1);
        model->table.at(3, 2).FilterType = stage2Type;
        ApplyTypeDefaults(model->table, 3, 2);
        NormaliseStage(model->table, 3, 1);
        NormaliseStage(model->table, 3, 2);
        dialog = std::make_unique<TapSplitDialog>(*model, op);
        dialog->show();
    }
    // Members are destroyed in reverse order, so the dialog goes before the model and the operator
    // it was given.
    ScriptedOperator op;
    std::unique_ptr<Model> model;
    std::unique_ptr<TapSplitDialog> dialog;
};

TEST_F(TapDistribution, SliderIsClampedToWhatBothStagesNeed)
{
    open(kLowpass, kOneChannelAdaptive);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Adjust Maximum Filter Size For Filter 4"));
    QSlider* slider = dialog->slider();
    EXPECT_EQ(slider->maximum(), 3600);
    dragTo(slider, 1001);
    EXPECT_EQ(slider->value(), 1002);
    EXPECT_EQ(dialog->stage2Taps(), 2598);
    // A lowpass stage keeps at least 1000 taps and an adaptive one at least 16, so stage 1 runs
    // from 1000 to 3600 - 16 = 3584, although the slider itself reaches 3600.
    dragTo(slider, 1);
    EXPECT_EQ(dialog->stage1Taps(), 1000);
    slider->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(dialog->stage1Taps(), 3584);
    EXPECT_EQ(dialog->stage2Taps(), 16);
}

TEST_F(TapDistribution, AdaptiveStage1BeforeAFixedStage2AllowsUpTo2600)
{
    open(kOneChannelAdaptive, kLowpass);
    // The same limits with the stages swapped: 3600 - 1000 = 2600 at the top and 16 at the bottom.
    dragTo(dialog->slider(), 3500);
    EXPECT_EQ(dialog->stage1Taps(), 2600);
    dragTo(dialog->slider(), 1);
    EXPECT_EQ(dialog->stage1Taps(), 16);
}

TEST_F(TapDistribution, EscapeAndEnterPressEqualSizeAndTheDialogStaysOpen)
{
    open(kOneChannelAdaptive, kOneChannelAdaptive);
    dragTo(dialog->slider(), 600);
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->stage1Taps(), 1800);
    EXPECT_EQ(dialog->slider()->value(), 1800);
    // Moved away again, so that Return has an uneven split to undo.
    dragTo(dialog->slider(), 600);
    QTest::keyClick(dialog.get(), Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->stage2Taps(), 1800);
    EXPECT_TRUE(op.messages.isEmpty());
}

TEST_F(TapDistribution, CancelAfterAMoveAsksAndOkKeepsTheNormalisedSplit)
{
    open(kOneChannelAdaptive, kOneChannelAdaptive);
    // Larger than the 700 taps stage 1 is about to get, so saving has to cut it to 700.
    model->table.at(3, 1).AdaptiveTaps = 1024;
    dragTo(dialog->slider(), 700);
    op.answers.push_back(Answer::Ok);
    dialog->cancelButton()->click();
    ASSERT_EQ(op.messages.size(), 1);
    EXPECT_EQ(op.messages[0].icon, Icon::Exclamation);
    EXPECT_EQ(model->table.at(3, 1).StageTaps, 700);
    EXPECT_EQ(model->table.at(3, 2).StageTaps, 2900);
    EXPECT_EQ(model->table.at(3, 1).AdaptiveTaps, 700) << "normalised against the new allocation";
}

TEST_F(TapDistribution, CloseBoxAfterAMoveAnsweredCancelKeepsTheRecords)
{
    open(kOneChannelAdaptive, kOneChannelAdaptive);
    // Copied after open(), which itself changes the records.
    const ConfigurationTable before = model->table;
    dragTo(dialog->slider(), 700);
    op.answers.push_back(Answer::Cancel);
    dialog->close();
    EXPECT_EQ(op.messages.size(), 1);
    EXPECT_EQ(model->table, before);
}

TEST_F(TapDistribution, CloseBoxWithoutAMoveAsksNothing)
{
    open(kLowpass, kOneChannelAdaptive);
    // Opening alone must not count as a change, even with two stages of different types.
    dialog->close();
    EXPECT_TRUE(op.messages.isEmpty());
}

}  // namespace
}  // namespace vx
