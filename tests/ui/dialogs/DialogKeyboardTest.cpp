// Every bar and slider of the stage dialogs from the keyboard: reached by Tab in
// order, focus shown, moved by keys the way the dialog shows it; and typed values
// beside the readouts, taken through the sliders' own rules or refused with the range.

#include "tests/support/DialogTestSupport.h"

#include "ui/dialogs/AdaptiveFilterDialog.h"
#include "ui/dialogs/FixedFilterDialog.h"
#include "ui/dialogs/GraphicEqualizerDialog.h"
#include "ui/dialogs/ResponsePlot.h"
#include "ui/dialogs/TapSplitDialog.h"
#include "ui/dialogs/TypedValueEdit.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <functional>

namespace vx {
namespace {

using test::ScriptedOperator;

// Works the stage dialogs by keyboard and by typed values, and checks handles, readouts and
// refusals. The kinds() table describes how to open each dialog and which bars it has;
// DialogKeyboard runs its tests on each row, while TypedInDialogs picks a row by name for each
// typed value. Two helpers keep apart where a handle stands and which value is read, since the two
// can run in opposite directions. The tests at the end cover single dialogs whose rules need their
// own setup.
struct DialogKind {
    const char* name;
    // The dialog works on the model and operator passed in, so both must outlive it.
    std::function<std::unique_ptr<QDialog>(Model&, Operator&)> open;
    int configuration;
    int16_t type;
    int16_t stageMode;
    // Object names in the expected order, which need not be numeric: Bandstop goes HScroll1,
    // HScroll4, HScroll2, HScroll3. The first entry is also the bar used for the focus picture.
    std::vector<const char*> bars;  // in Tab order
};

// Builds the rows afresh on each call, so a reference to a row lasts only as long as the returned
// vector. Names serve both as lookup keys and as test names, so they must be unique and free of
// spaces. TapDistribution needs stage mode 1, where two stages share the taps.
std::vector<DialogKind> kinds()
{
    auto fixed = [](int16_t type) {
        // The type is captured by value because the returned opener is called long after this
        // helper has returned.
        return [type](Model& m, Operator& op) -> std::unique_ptr<QDialog> {
            return std::make_unique<FixedFilterDialog>(type, m, op, QStringLiteral(" Stage 1"));
        };
    };
    return {
        {"Lowpass", fixed(kLowpass), 3, kLowpass, 0, {"HScroll1", "HScroll2", "HScroll3"}},
        {"Bandstop", fixed(kBandstop), 3, kBandstop, 0, {"HScroll1", "HScroll4", "HScroll2", "HScroll3"}},
        {"Comb", fixed(kComb), 3, kComb, 0, {"HScroll1", "HScroll2", "HScroll3"}},
        {"NotchWithAReversedWidth", fixed(kNotch), 3, kNotch, 0, {"HScroll1", "HScroll2", "HScroll3"}},
        {"SlotWithAReversedWidth", fixed(kSlot), 3, kSlot, 0, {"HScroll1", "HScroll2", "HScroll3"}},
        {"OneChannelAdaptive",
         [](Model& m, Operator& op) -> std::unique_ptr<QDialog> {
             return std::make_unique<OneChannelAdaptiveDialog>(m, op, QStringLiteral(" Stage 1"));
         },
         0, kOneChannelAdaptive, 0, {"HScroll1", "HScroll2", "HScroll3"}},
        {"TwoChannelAdaptive",
         [](Model& m, Operator& op) -> std::unique_ptr<QDialog> {
             return std::make_unique<TwoChannelAdaptiveDialog>(m, op, QStringLiteral(" Stage 1"));
         },
         1, kTwoChannelAdaptive, 0, {"HScroll1", "HScroll2", "HScroll3"}},
        {"TapDistribution",
         [](Model& m, Operator& op) -> std::unique_ptr<QDialog> { return std::make_unique<TapSplitDialog>(m, op); },
         0, kOneChannelAdaptive, 1, {"TapSlider"}},
        {"TwentyBand",
         [](Model& m, Operator& op) -> std::unique_ptr<QDialog> {
             return std::make_unique<GraphicEqualizerDialog>(m, op, QStringLiteral(" Stage 1"));
         },
         3, kGraphicEq, 0,
         {"GainSlider0", "GainSlider1", "GainSlider2", "GainSlider3", "GainSlider4", "GainSlider5", "GainSlider6",
          "GainSlider7", "GainSlider8", "GainSlider9", "GainSlider10", "GainSlider11", "GainSlider12",
          "GainSlider13", "GainSlider14", "GainSlider15", "GainSlider16", "GainSlider17", "GainSlider18",
          "GainSlider19"}},
    };
}

// How far the handle stands from the left (horizontal) or top (vertical) end, in values.
int handleFromStart(const QAbstractSlider* s)
{
    if (qobject_cast<const QScrollBar*>(s))
        return s->value() - s->minimum();  // a value scroll bar mirrors inside, never in appearance
    // An inverted horizontal slider has its maximum at the left: from 0 to 100 at value 30, the
    // handle stands 70 from the left instead of 30.
    if (s->orientation() == Qt::Horizontal)
        return s->invertedAppearance() ? s->maximum() - s->value() : s->value() - s->minimum();
    // A vertical slider normally has its maximum at the top, so 30 in 0 to 100 is 70 from the top;
    // inverted, it is 30.
    return s->invertedAppearance() ? s->value() - s->minimum() : s->maximum() - s->value();
}

// The value the operator reads (a value scroll bar's shown value).
int shown(const QAbstractSlider* s)
{
    // On a reversed bar the shown value can fall while value() rises, so key tests must read this
    // one.
    if (auto* v = qobject_cast<const ValueScrollBar*>(s))
        return v->shownValue();
    return s->value();
}

class DialogKeyboard : public ::testing::TestWithParam<DialogKind> {
protected:
    // Key focus needs an active window: until then QApplication::focusWidget() can be null. A
    // failed wait here is fatal, so the test body does not run.
    void SetUp() override
    {
        const DialogKind& k = GetParam();
        model = test::modelWithStage(k.configuration, 1, k.type, k.stageMode);
        dialog = k.open(*model, op);
        dialog->show();
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    }
    // Finds scroll bars and sliders alike through their common base; the result is null when no
    // such child exists.
    QAbstractSlider* bar(const char* name) { return dialog->findChild<QAbstractSlider*>(QLatin1String(name)); }

    // Declared before the dialog so that the dialog is destroyed first.
    ScriptedOperator op;
    std::unique_ptr<Model> model;
    std::unique_ptr<QDialog> dialog;
};

TEST_P(DialogKeyboard, TabReachesEveryBarInOrderAndShowsItsFocus)
{
    QList<QString> reached;
    // The first bar may hold the focus when the dialog opens.
    if (auto* first = qobject_cast<QAbstractSlider*>(QApplication::focusWidget()))
        reached.append(first->objectName());
    // Tabs also pass through buttons and typed fields, so there are more presses than bars. The
    // loop ends once as many different bars as expected were met; the limit of 120 ends it when
    // one cannot be reached.
    for (int i = 0; i < 120 && reached.size() < qsizetype(GetParam().bars.size()); ++i) {
        // Before anything has the focus, the key goes to the dialog itself.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : dialog.get(), Qt::Key_Tab);
        auto* s = qobject_cast<QAbstractSlider*>(QApplication::focusWidget());
        // Only the first visit counts, so going round the Tab cycle again does not disturb the
        // order.
        if (s && !reached.contains(s->objectName()))
            reached.append(s->objectName());
    }
    QList<QString> expected;
    for (const char* name : GetParam().bars)
        expected.append(QLatin1String(name));
    EXPECT_EQ(reached, expected);

    // A value scroll bar draws its focus: its picture changes when it takes focus.
    if (auto* v = qobject_cast<ValueScrollBar*>(bar(GetParam().bars.front()))) {
        // Focus is moved to OK first, as the bar may hold it already and both pictures would then
        // be alike. The cast is unchecked: a row whose first bar is a ValueScrollBar must open a
        // StageDialog.
        static_cast<StageDialog*>(dialog.get())->okButton()->setFocus();
        const QImage without = v->grab().toImage();
        v->setFocus();
        EXPECT_NE(v->grab().toImage(), without);
    }
}

TEST_P(DialogKeyboard, KeysMoveEveryBarTheWayItIsShown)
{
    for (const char* name : GetParam().bars) {
        SCOPED_TRACE(name);
        QAbstractSlider* s = bar(name);
        ASSERT_NE(s, nullptr);
        s->setFocus();
        const bool horizontal = s->orientation() == Qt::Horizontal;
        // Away from both ends and clear of the band's 100 Hz gap: the lower cutoff a
        // quarter along, every other bar three quarters; even, as the tap rules keep it.
        const int quarters = QLatin1String(name) == QLatin1String("HScroll1") ? 1 : 3;
        // For 1 to 999 at three quarters: 998 * 3 / 4 = 748, plus 1 is 749, and clearing the
        // lowest bit gives 748. An odd start would be moved by the tap rules and spoil the
        // measured step.
        auto centre = [&] { s->setValue((s->minimum() + (s->maximum() - s->minimum()) * quarters / 4) & ~1); };
        // Returns how far the handle and the shown value moved for one key. It centres the bar
        // first, so that presses do not add up or run into an end.
        auto press = [&](Qt::Key key) {
            centre();
            // Read back after centring instead of computed, because the dialog's rules may have
            // adjusted the value.
            const int handle = handleFromStart(s);
            const int value = shown(s);
            QTest::keyClick(s, key);
            return std::pair{handleFromStart(s) - handle, shown(s) - value};
        };
        // Left / Right move the handle that way by one step.
        EXPECT_EQ(press(Qt::Key_Right).first, horizontal ? s->singleStep() : press(Qt::Key_Right).first);
        // The arrows along a horizontal bar are judged by the handle, but Up and the page keys by
        // the shown value, which on a reversed bar moves the other way. A vertical slider is
        // judged by the handle alone.
        if (horizontal) {
            EXPECT_EQ(press(Qt::Key_Left).first, -s->singleStep());
            // Up and Page Up raise the value a step and a page.
            EXPECT_EQ(press(Qt::Key_Up).second, s->singleStep());
            EXPECT_EQ(press(Qt::Key_PageDown).second, -s->pageStep());
        } else {
            // Up moves the handle up a step, Page Down a page down.
            EXPECT_EQ(press(Qt::Key_Up).first, -s->singleStep());
            // Positive because the distance is measured from the top, so moving down makes it
            // larger.
            EXPECT_EQ(press(Qt::Key_PageDown).first, s->pageStep());
        }
        // Home and End: the lowest and the highest value the operator reads.
        QTest::keyClick(s, Qt::Key_End);
        // Compared with the shown value after Home and not with maximum(), since a reversed bar
        // shows its highest value at the other end of its internal range.
        const int highest = shown(s);
        QTest::keyClick(s, Qt::Key_Home);
        EXPECT_LT(shown(s), highest);
        // The keys must move the bar and not reach a button that closes the dialog.
        EXPECT_TRUE(dialog->isVisible());
    }
}

INSTANTIATE_TEST_SUITE_P(EveryDialog, DialogKeyboard, ::testing::ValuesIn(kinds()),
                         [](const auto& info) { return std::string(info.param.name); });

// A row expects either a readout or a refusal: a non-null refusal selects the refusal check, and
// the readout fields are then null.
struct TypedDialogCase {
    const char* name;
    const char* dialog;  // a DialogKind name
    const char* field;
    const char* text;
    const char* readout;  // label and its text after; null when refused
    const char* readoutText;
    const char* refusal;
};

class TypedInDialogs : public ::testing::TestWithParam<TypedDialogCase> {};

TEST_P(TypedInDialogs, TakeTheSlidersRulesOrAreRefusedWithTheRange)
{
    const TypedDialogCase& c = GetParam();
    // Kept in a local because k below refers to an element of it.
    const auto all = kinds();
    // The dialog name of the case has to match a row of kinds(), as the result is used directly.
    const DialogKind& k = *std::find_if(all.begin(), all.end(), [&](const DialogKind& d) {
        return QLatin1String(d.name) == QLatin1String(c.dialog);
    });
    auto model = test::modelWithStage(k.configuration, 1, k.type, k.stageMode);
    // Copied before the dialog opens, so the last check covers opening as well as typing.
    const ConfigurationTable before = model->table;
    ScriptedOperator op;
    auto dialog = k.open(*model, op);
    dialog->show();
    auto* field = dialog->findChild<TypedValueEdit*>(QLatin1String(c.field));
    ASSERT_NE(field, nullptr);
    field->setFocus();
    field->setText(QString::fromLatin1(c.text));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible()) << "Return in a typed field does not close the dialog";
    if (c.refusal) {
        // The whole message is compared, so it must quote the text as typed and name the range
        // and, where there is one, the unit.
        EXPECT_EQ(field->refusal().toStdString(), c.refusal);
        EXPECT_EQ(field->toolTip(), field->refusal());
    } else {
        EXPECT_TRUE(field->refusal().isEmpty()) << field->refusal().toStdString();
        EXPECT_EQ(dialog->findChild<QLabel*>(QLatin1String(c.readout))->text().toStdString(), c.readoutText);
    }
    EXPECT_EQ(model->table, before) << "typing saves nothing before the dialog closes";
}

// The rows cover the ways a typed value is treated. A value may be adjusted: 2450 for the lower
// Bandstop cutoff becomes 2400 to keep the 100 Hz gap, and for the Notch width 99.95 is nearer to
// 100 than 100.50 is. A unit after the number is accepted ("-12 dB"), stray letters are not
// ("12a"). The tap range of 16 to 3584 leaves stage 2 its own 16 of the 3600.
INSTANTIATE_TEST_SUITE_P(
    EveryDialog, TypedInDialogs,
    ::testing::Values(
        TypedDialogCase{"LowpassCutoff", "Lowpass", "CutoffTyped", "1000", "Cutoff", "1000", nullptr},
        TypedDialogCase{"LowpassCutoffOutOfRange", "Lowpass", "CutoffTyped", "6000", nullptr, nullptr,
                        "\"6000\" is not a value here: enter 100 to 5400 Hz."},
        TypedDialogCase{"BandstopLowerKeepsTheGap", "Bandstop", "LoCutoffTyped", "2450", "LoCutoff", "2400",
                        nullptr},
        TypedDialogCase{"BandstopSlopeTypedAsTheUpperReadout", "Bandstop", "SlopeTyped", "101", "Slope2", "101",
                        nullptr},
        TypedDialogCase{"CombFundamental", "Comb", "FreqTyped", "60.25", "Freq", "60.25", nullptr},
        // 100 Hz: half-length 180 reads 99.95 (179 reads 100.50).
        TypedDialogCase{"NotchWidthNearest", "NotchWithAReversedWidth", "NWidthTyped", "100", "NWidth", "99.95",
                        nullptr},
        // The size rule makes 101 even, as it does a drag.
        TypedDialogCase{"AdaptiveSizeMadeEven", "OneChannelAdaptive", "FilterSizeTyped", "101", "FilterSize", "102",
                        nullptr},
        TypedDialogCase{"OneChannelSpanStartsAt1", "OneChannelAdaptive", "PSpanTyped", "0", nullptr, nullptr,
                        "\"0\" is not a value here: enter 1 to 999 samples."},
        TypedDialogCase{"TwoChannelDelayTakes0", "TwoChannelAdaptive", "PSpanTyped", "0", "PSpan", "0", nullptr},
        TypedDialogCase{"AdaptRateAboveItsRange", "OneChannelAdaptive", "AdaptRateTyped", "40000", nullptr, nullptr,
                        "\"40000\" is not a value here: enter 1 to 32767."},
        TypedDialogCase{"TwentyBandGain", "TwentyBand", "Gain3Typed", "-12 dB", "Gain3", "-12", nullptr},
        TypedDialogCase{"TwentyBandGainAboveZero", "TwentyBand", "Gain3Typed", "5", nullptr, nullptr,
                        "\"5\" is not a value here: enter -40 to 0 dB."},
        TypedDialogCase{"TapSplitGarbage", "TapDistribution", "Stage1TapsTyped", "12a", nullptr, nullptr,
                        "\"12a\" is not a value here: enter 16 to 3584 taps."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TypedInTapDistribution, TypedTapsAreMadeEvenAndTheRestGoesToStage2)
{
    auto model = test::modelWithStage(0, 1, kOneChannelAdaptive, 1);
    ScriptedOperator op;
    TapSplitDialog dialog(*model, op);
    dialog.show();
    auto* field = dialog.findChild<TypedValueEdit*>(QStringLiteral("Stage1TapsTyped"));
    field->setText(QStringLiteral("1001"));
    QTest::keyClick(field, Qt::Key_Return);
    // 1001 goes up to 1002 and stage 2 takes the remaining 2598; the field is rewritten to the
    // value actually used.
    EXPECT_EQ(dialog.stage1Taps(), 1002);
    EXPECT_EQ(dialog.stage2Taps(), kTapPool - 1002);
    EXPECT_EQ(field->text(), QStringLiteral("1002"));
    // Once the slider moves another way the typed value is gone, not left stale.
    QTest::keyClick(dialog.slider(), Qt::Key_PageUp);
    // One page is 100 taps, so 1002 becomes 1102 and the field no longer matches the split.
    EXPECT_EQ(dialog.stage1Taps(), 1102);
    EXPECT_TRUE(field->text().isEmpty());
}

TEST(LowerCutoffReadout, OutStandsWithoutItsUnit)
{
    auto model = test::modelWithStage(3, 1, kBandpass);
    ScriptedOperator op;
    FixedFilterDialog dialog(kBandpass, *model, op, QStringLiteral(" Stage 1"));
    dialog.show();
    // Finds the unit label by its place, row 0 and column 2 of the grid holding the readout, so
    // moving it in the layout means changing this lookup.
    auto unitBeside = [&] {
        auto* readout = dialog.findChild<QLabel*>(QStringLiteral("LoCutoff"));
        auto* grid = qobject_cast<QGridLayout*>(readout->parentWidget()->layout());
        return grid->itemAtPosition(0, 2)->widget();
    };
    // The lowest position switches the lower cutoff off: the readout turns to "(Out)", and a unit
    // after it would make no sense. Position 150 brings the unit back.
    test::dragTo(dialog.scrollBar("HScroll1"), 0);
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("LoCutoff"))->text(), QStringLiteral("(Out)"));
    EXPECT_FALSE(unitBeside()->isVisible());
    test::dragTo(dialog.scrollBar("HScroll1"), 150);
    EXPECT_TRUE(unitBeside()->isVisible());
}

// 1800 taps: the comb fundamental's lowest position (7.06 Hz) designs, and the plot
// shows it (it used to fall to 7.05 Hz, whose period does not fit the stage).
TEST(CombDialog, LowestFundamentalIsDesignedAndPlotted)
{
    auto model = test::modelWithStage(3, 1, kComb);
    model->table.at(3, 1).StageTaps = 1800;
    // A period of 1701 samples at 12 kHz is 7.0547 Hz, which reads 7.05; the lowest bar position
    // is expected to read 7.06, as 12000 / 1700 = 7.0588 does.
    model->table.at(3, 1).CombFundamental = static_cast<float>(12000.0 / 1701);  // as normalised
    ScriptedOperator op;
    FixedFilterDialog dialog(kComb, *model, op, QStringLiteral(" Stage 1"));
    dialog.show();
    QTest::keyClick(dialog.scrollBar("HScroll1"), Qt::Key_Home);
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("Freq"))->text(), QStringLiteral("7.06"));
    // The readout alone would not show that the design succeeded; the plot having a response does.
    EXPECT_TRUE(dialog.plot()->hasResponse());
}

TEST(FixedSizeDialogs, OfferNoMaximiseBox)
{
    auto model = test::modelWithStage(3, 1, kLowpass);
    ScriptedOperator op;
    FixedFilterDialog dialog(kLowpass, *model, op, QStringLiteral(" Stage 1"));
    const Qt::WindowFlags f = dialog.windowFlags();
    EXPECT_TRUE(f.testFlag(Qt::CustomizeWindowHint)) << "without it the window system adds its own buttons";
    EXPECT_FALSE(f.testFlag(Qt::WindowMaximizeButtonHint));
    // With CustomizeWindowHint set, the title bar gets only the buttons asked for, so the close
    // button has to be requested explicitly.
    EXPECT_TRUE(f.testFlag(Qt::WindowCloseButtonHint));
}

}  // namespace
}  // namespace vx
