// The fixed-filter dialogs offscreen: load, drag, couplings, direction of the
// reversed scroll bars, the save question and the live response plot.

#include "tests/support/DialogTestSupport.h"

#include "ui/dialogs/FixedFilterDialog.h"
#include "ui/dialogs/ResponsePlot.h"
#include "design/ChainResponse.h"

#include <QApplication>
#include <QMouseEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace vx {
namespace {

using test::ScriptedOperator;
using test::dragTo;

class FixedDialog : public ::testing::Test {
protected:
    // Opens the dialog on the record that modelWithStage sets up for the type. A test that needs
    // other stored values must build the model and dialog itself, as the dialog reads the record
    // when it is created.
    void open(int16_t type)
    {
        model = test::modelWithStage(3, 1, type);
        dialog = std::make_unique<FixedFilterDialog>(type, *model, op, QStringLiteral(" Stage 1"));
        dialog->show();
    }
    // A reference into the model, so writing through it changes the stored stage; copy it to keep
    // a snapshot.
    StageRecord& record() { return model->table.at(3, 1); }
    // The name must be the object name of an existing label, because findChild returns null
    // otherwise and the result is used unchecked.
    QString label(const char* name) { return dialog->findChild<QLabel*>(QLatin1String(name))->text(); }

    // Declared before the dialog that is built on them, so that the dialog is destroyed first.
    ScriptedOperator op;
    std::unique_ptr<Model> model;
    std::unique_ptr<FixedFilterDialog> dialog;
};

TEST_F(FixedDialog, CaptionIsTheTypeAndTheStage)
{
    open(kLowpass);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Lowpass Stage 1"));
    EXPECT_EQ(dialog->objectName(), QStringLiteral("CtlLPF"));
    EXPECT_TRUE(dialog->okButton()->isDefault());
    EXPECT_EQ(dialog->cancelButton()->toolTip(), QStringLiteral("Discard filter settings"));
}

TEST_F(FixedDialog, LowpassSlopeReadoutFollowsBothSliders)
{
    open(kLowpass);  // 3600 taps, cutoff 2500, half-length 899
    // The longest half-length follows from the taps: 3600 / 2 - 1 = 1799.
    EXPECT_EQ(dialog->scrollBar("HScroll2")->valueMaximum(), 1799);
    EXPECT_EQ(label("Slope"), QStringLiteral("4618"));
    // The slope depends on cutoff and window length, so both bars are moved before it is read
    // again.
    dragTo(dialog->scrollBar("HScroll1"), 100);
    dragTo(dialog->scrollBar("HScroll2"), 3);
    EXPECT_EQ(label("Cutoff"), QStringLiteral("100"));
    EXPECT_EQ(label("Slope"), QStringLiteral("1"));
}

TEST_F(FixedDialog, BandpassStoredPairOpensUnchangedAndCancelAsksNothing)
{
    // open() is not used here, since the cutoffs have to be in the record before the dialog loads
    // them.
    model = test::modelWithStage(3, 1, kBandpass);
    record().Frequency1 = 1000;
    record().Frequency2 = 2500;
    // A copy, to show that neither loading the pair nor its 100 Hz coupling alters a stored value.
    const StageRecord before = record();
    dialog = std::make_unique<FixedFilterDialog>(kBandpass, *model, op, QStringLiteral(" Stage 1"));
    EXPECT_EQ(dialog->scrollBar("HScroll1")->shownValue(), 1000);
    EXPECT_EQ(label("LoCutoff"), QStringLiteral("1000"));
    EXPECT_EQ(dialog->scrollBar("HScroll4")->shownValue(), 2500);
    dialog->cancelButton()->click();
    EXPECT_TRUE(op.messages.isEmpty());
    EXPECT_EQ(record(), before);
}

TEST_F(FixedDialog, BandpassCouplingsStopEachCutoff100HzFromTheOther)
{
    open(kBandpass);  // 300 .. 2500
    ValueScrollBar* lower = dialog->scrollBar("HScroll1");
    ValueScrollBar* upper = dialog->scrollBar("HScroll4");
    // The moved cutoff gives way, not the other one: with the upper at 2500, a drag to 2450 stops
    // at 2400. The upper, dragged to 2450 next, is then held at 2400 + 100 = 2500.
    dragTo(lower, 2450);
    EXPECT_EQ(lower->shownValue(), 2400);
    EXPECT_EQ(label("LoCutoff"), QStringLiteral("2400"));
    dragTo(upper, 2450);
    EXPECT_EQ(upper->shownValue(), 2500);
    // A lower cutoff of 0 takes that edge out, and the label says so instead of showing a number.
    dragTo(lower, 0);
    EXPECT_EQ(label("LoCutoff"), QStringLiteral("(Out)"));
    EXPECT_EQ(label("Slope1"), QStringLiteral("1")) << "0.5 with the pattern \"0\"";
}

TEST_F(FixedDialog, NotchWidthScrollBarRunsReversed)
{
    open(kNotch);  // half-length 899: 20.50 Hz
    ValueScrollBar* width = dialog->scrollBar("HScroll2");
    EXPECT_EQ(label("NWidth"), QStringLiteral("20.50"));
    // The right arrow button: a shorter window, a wider notch.
    QTest::mouseClick(width, Qt::LeftButton, {}, QPoint(width->width() - 4, width->height() / 2));
    // An arrow button moves the half-length by 2, and the right one lowers it: 899 becomes 897.
    EXPECT_EQ(width->shownValue(), 897);
    // A page click right of the handle: 15 narrower.
    QTest::mouseClick(width, Qt::LeftButton, {}, QPoint(width->width() * 3 / 4, width->height() / 2));
    // A page is 15: 897 - 15 = 882.
    EXPECT_EQ(width->shownValue(), 882);
    // The widths read in this test fit 18000 / (half-length + 1) + 0.5: 899 gives 20.50, 882 gives
    // 20.89 and 3 gives 4500.50.
    EXPECT_EQ(label("NWidth"), QStringLiteral("20.89"));
    // The left end holds the largest value, the right end the smallest.
    width->triggerAction(QAbstractSlider::SliderToMaximum);
    // The slider's own maximum is its right end, where the shown value is smallest. Tests
    // therefore compare shownValue(), not the slider's position.
    EXPECT_EQ(width->shownValue(), 3);
    EXPECT_EQ(label("NWidth"), QStringLiteral("4500.50"));
    width->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(width->shownValue(), 1799);
}

TEST_F(FixedDialog, SlotWidthReadoutAndDirection)
{
    open(kSlot);
    ValueScrollBar* width = dialog->scrollBar("HScroll2");
    EXPECT_EQ(label("SWidth"), QStringLiteral("11.89"));
    // The left arrow raises the value, the same reversed direction as on the notch dialog.
    QTest::mouseClick(width, Qt::LeftButton, {}, QPoint(3, width->height() / 2));  // left arrow
    EXPECT_EQ(width->shownValue(), 901);
}

TEST_F(FixedDialog, CombLimitMinimumFollowsTheFundamental)
{
    open(kComb);  // 60.00 Hz, limit 2500
    // The bar counts in hundredths of a Hz: 6199 is 61.99 Hz.
    ValueScrollBar* fundamental = dialog->scrollBar("HScroll1");
    ValueScrollBar* limit = dialog->scrollBar("HScroll2");
    EXPECT_EQ(fundamental->valueMinimum(), 343);
    EXPECT_EQ(fundamental->valueMaximum(), 12121);
    EXPECT_EQ(limit->valueMinimum(), 150);
    // The limit is put on its minimum first, so that raising the fundamental has to push it along.
    // Both minima fit the fundamental plus 90: 60.00 gives 150, and 61.99 gives 151.99, rounded to
    // 152.
    dragTo(limit, 150);
    dragTo(fundamental, 6199);
    EXPECT_EQ(label("Freq"), QStringLiteral("61.99"));
    EXPECT_EQ(limit->valueMinimum(), 152);
    EXPECT_EQ(limit->shownValue(), 152);
    EXPECT_EQ(label("Limit"), QStringLiteral("152"));
    dialog->findChild<QRadioButton*>(QStringLiteral("Harmonic2"))->click();
    // The fundamental, the pushed limit and the radio button's choice reach the record together,
    // on OK.
    dialog->okButton()->click();
    EXPECT_FLOAT_EQ(record().CombFundamental, 61.99f);
    EXPECT_EQ(record().Frequency2, 152);
    EXPECT_EQ(record().ModeCode, 5);
}

TEST_F(FixedDialog, PlotShowsTheSlidersNotTheStoredRecord)
{
    open(kLowpass);
    ASSERT_TRUE(dialog->plot()->hasResponse());
    dragTo(dialog->scrollBar("HScroll1"), 1000);
    EXPECT_EQ(record().Frequency1, 2500) << "nothing is stored before the dialog closes";

    // A copy of the record with the dragged cutoff, analysed separately to give the response the
    // plot must show.
    StageRecord shown = record();
    shown.Frequency1 = 1000;
    const auto expected = AnalyseStageRecord(shown);
    // Fatal, because the result is dereferenced below and may be empty.
    ASSERT_TRUE(expected);
    EXPECT_EQ(dialog->plot()->mainTrace()->db, expected->db);
    // At 2000 Hz: stopband for the dragged 1000 Hz cutoff, passband for the stored 2500 Hz.
    const size_t at2000 = static_cast<size_t>(2000.0 / expected->binHz);
    // The same bin tells the two filters apart: below -40 dB for the dragged cutoff and above -1
    // dB for the stored one.
    EXPECT_LT(dialog->plot()->mainTrace()->db[at2000], -40.0);
    EXPECT_GT(AnalyseStageRecord(record())->db[at2000], -1.0);
}

TEST_F(FixedDialog, PlotDrawsTheStoredStageBehindAndReadsBothUnderThePointer)
{
    open(kLowpass);
    dialog->show();
    dragTo(dialog->scrollBar("HScroll1"), 1000);
    const ResponseView& view = dialog->plot()->view();
    // The traces are searched by role, so the test does not depend on their order.
    const auto stored = std::find_if(view.traces.begin(), view.traces.end(),
                                     [](const PlotTrace& t) { return t.role == TraceRole::Behind; });
    ASSERT_NE(stored, view.traces.end()) << "the stored stage is drawn behind";
    EXPECT_EQ(stored->label, QStringLiteral("Stored"));
    EXPECT_EQ(stored->db, AnalyseStageRecord(record())->db);

    QWidget* canvas = dialog->plot()->magnitudeCanvas();
    const ResponseAxes axes = dialog->plot()->magnitudeAxes();
    // The plot's own axes turn 2000 Hz and -20 dB into a position, so the test holds at any canvas
    // size.
    const QPointF at(axes.xForHz(2000.0), axes.yForDb(-20.0));
    QMouseEvent move(QEvent::MouseMove, at, canvas->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers the event before it returns, so the pointer text can be read straight
    // away.
    QApplication::sendEvent(canvas, &move);
    const QString text = dialog->plot()->pointerText();
    // Only the start of the level is checked, its minus sign: 2000 Hz lies in the stopband of the
    // dragged 1000 Hz cutoff.
    EXPECT_TRUE(text.contains(QStringLiteral(" Hz   -"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("stored "))) << text.toStdString();

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(canvas, &leave);
    EXPECT_TRUE(dialog->plot()->pointerText().isEmpty()) << "nothing read out once the pointer leaves";
}

// ---- Closing rules, for every fixed type ----------------------------------------

class FixedDialogClosing : public ::testing::TestWithParam<int16_t> {
protected:
    // HScroll3 is the attenuation bar in each type tested here, so one set of closing tests serves
    // them all. The record is copied for comparison with what is stored after closing.
    void SetUp() override
    {
        model = test::modelWithStage(4, 2, GetParam(), 1);
        dialog = std::make_unique<FixedFilterDialog>(GetParam(), *model, op, QStringLiteral(" Stage 2"));
        dialog->show();
        bar = dialog->scrollBar("HScroll3");
        stored = bar->shownValue();
        before = model->table.at(4, 2);
    }
    ScriptedOperator op;
    std::unique_ptr<Model> model;
    std::unique_ptr<FixedFilterDialog> dialog;
    ValueScrollBar* bar = nullptr;
    int stored = 0;
    StageRecord before;
};

TEST_P(FixedDialogClosing, CloseBoxAfterMovingAwayAndBackSavesWithoutAQuestion)
{
    // The first target must differ from the stored value, or nothing would move: 90 is used unless
    // the bar is already there, then 80.
    dragTo(bar, stored == 90 ? 80 : 90);
    dragTo(bar, stored);
    dialog->close();
    EXPECT_TRUE(op.messages.isEmpty());
    EXPECT_EQ(model->table.at(4, 2), before);
}

TEST_P(FixedDialogClosing, CancelAfterAChangeAsksAndCancelThereKeepsTheRecord)
{
    dragTo(bar, 20);
    // Queued before the click, since the question is answered while the click is being handled.
    op.answers.push_back(Answer::Cancel);
    dialog->cancelButton()->click();
    ASSERT_EQ(op.messages.size(), 1);
    EXPECT_EQ(op.messages[0].text, QStringLiteral("Press OK to save changes or Cancel to discard."));
    EXPECT_EQ(op.messages[0].title, QStringLiteral("Do you want to save your changes ?"));
    EXPECT_EQ(op.messages[0].icon, Icon::Exclamation);
    EXPECT_EQ(op.messages[0].buttons, Buttons::OkCancel);
    // Cancel in the question means discard, not stay: the dialog closes and the record is
    // unchanged.
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(model->table.at(4, 2), before);
}

TEST_P(FixedDialogClosing, EscapeAfterAChangeAsksAndOkThereSaves)
{
    dragTo(bar, 20);
    op.answers.push_back(Answer::Ok);
    // Escape takes the same path as the Cancel button, question included, and Ok there stores the
    // new attenuation.
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_EQ(op.messages.size(), 1);
    EXPECT_EQ(model->table.at(4, 2).Attenuation, 20);
}

TEST_P(FixedDialogClosing, EnterPressesOkAndSavesWithoutAQuestion)
{
    dragTo(bar, 21);
    // Return works through the default button, which is OK, so no question comes up.
    QTest::keyClick(dialog.get(), Qt::Key_Return);
    EXPECT_TRUE(op.messages.isEmpty());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(model->table.at(4, 2).Attenuation, 21);
}

// Each type needs an entry in fixedFilterSpec, whose result is dereferenced here. The object names
// become test names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(EveryType, FixedDialogClosing,
                         ::testing::Values(kLowpass, kHighpass, kBandpass, kBandstop, kComb, kNotch, kSlot),
                         [](const auto& info) { return std::string(fixedFilterSpec(info.param)->objectName); });

}  // namespace
}  // namespace vx
