// The stage dialogs' rules without widgets: readouts at worked values, ranges,
// couplings, load order, the change comparison and the tap split.

#include "ui/rules/AdaptiveRules.h"
#include "ui/rules/FixedFilterRules.h"
#include "ui/rules/TapSplitRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vx {
namespace {

// The expected numbers in the tables below are worked out for these two values, so changing either
// means recalculating them. At 12000 a millisecond is 12 taps, which gives the adaptive readouts,
// and the cutoff sliders in the range table end at 5400 or 100 below it.
constexpr int kFs = 12000;
constexpr int kFmax = 5400;

// A record with a usable value in the fields the fixed filter tests read, so one helper serves
// every type and a test overrides just what it is about. Half length 899 and upper cutoff 2500 are
// also the inputs of the 4618 slope rows, and ModeCode 3 is the lowest of the comb's three
// harmonics codes.
StageRecord fixedRecord(int16_t type, int taps = 3600)
{
    StageRecord r;
    r.FilterType = type;
    r.StageTaps = static_cast<int16_t>(taps);
    r.Frequency1 = 300;
    r.Frequency2 = 2500;
    r.WindowHalfLength = 899;
    r.Attenuation = 60;
    r.CombFundamental = 60.0f;
    r.ModeCode = 3;
    return r;
}

// The result of fixedFilterSpec is dereferenced without a check, so the record's type must be one
// that has a fixed filter spec; an adaptive type does not belong here.
FixedFilterState stateFor(const StageRecord& r)
{
    return FixedFilterState(*fixedFilterSpec(r.FilterType), r, kFs, kFmax);
}

// ---- Readouts at worked values ---------------------------------------------------

struct ReadoutCase {
    // Becomes the suffix of the generated test name, so it must be unique in its table and hold
    // only letters, digits and underscores, as GoogleTest requires.
    const char* name;
    int16_t type;
    FixedField frequencyField;  // set to `frequency` before reading
    int frequency;
    FixedField slider;  // slider whose readout is read, moved to `value`
    // In slider units, which may differ from what is shown: the comb fundamental counts
    // hundredths, so 6199 reads as 61.99.
    int value;
    // Picks one of the texts belonging to the same slider. The bandpass slope slider has two: 0 is
    // the slope at the lower cutoff, 1 the slope at the upper.
    int which;
    const char* expected;
};

class FixedReadouts : public ::testing::TestWithParam<ReadoutCase> {};

TEST_P(FixedReadouts, ShowTheWorkedValue)
{
    const ReadoutCase& c = GetParam();
    FixedFilterState s = stateFor(fixedRecord(c.type));
    // Both moves come before the read, because a slope or width text can depend on the frequency
    // as well as on the slider it belongs to.
    s.move(s.sliderFor(c.frequencyField), c.frequency);
    const int slider = s.sliderFor(c.slider);
    s.move(slider, c.value);
    EXPECT_EQ(s.readout(slider, c.which), QString::fromLatin1(c.expected));
}

// The bandpass upper slope row moves just the lower cutoff, so its 4618 comes from the record's
// own 2500 Hz and agrees with the lowpass row at that frequency. The two notch widths fit 18000 /
// (half length + 1) + 0.5: 18000 / 900 gives 20.50 and 18000 / 4 gives 4500.50.
INSTANTIATE_TEST_SUITE_P(
    Table, FixedReadouts,
    ::testing::Values(
        ReadoutCase{"LowpassSlopeAt2500HzAndHalfLength899", kLowpass, FixedField::Frequency1, 2500,
                    FixedField::WindowHalfLength, 899, 0, "4618"},
        ReadoutCase{"LowpassSlopeAt100HzAndHalfLength3", kLowpass, FixedField::Frequency1, 100,
                    FixedField::WindowHalfLength, 3, 0, "1"},
        ReadoutCase{"HighpassSlopeUsesItsCutoff", kHighpass, FixedField::Frequency1, 2500,
                    FixedField::WindowHalfLength, 899, 0, "4618"},
        ReadoutCase{"BandpassLowerSlopeAtHalfTheLowerCutoff", kBandpass, FixedField::Frequency1, 300,
                    FixedField::WindowHalfLength, 899, 0, "278"},
        ReadoutCase{"BandpassUpperSlopeAtTheUpperCutoff", kBandpass, FixedField::Frequency1, 300,
                    FixedField::WindowHalfLength, 899, 1, "4618"},
        ReadoutCase{"BandpassLowerCutoffAtZeroReadsOut", kBandpass, FixedField::Frequency2, 2500,
                    FixedField::Frequency1, 0, 0, "(Out)"},
        ReadoutCase{"BandstopLowerSlopeWithCutoffOutIsComputedAtZero", kBandstop, FixedField::Frequency1, 0,
                    FixedField::WindowHalfLength, 899, 0, "1"},
        ReadoutCase{"NotchWidthAt899", kNotch, FixedField::Frequency1, 400, FixedField::WindowHalfLength, 899, 0,
                    "20.50"},
        ReadoutCase{"NotchWidthAt3", kNotch, FixedField::Frequency1, 400, FixedField::WindowHalfLength, 3, 0,
                    "4500.50"},
        ReadoutCase{"SlotWidthAt899", kSlot, FixedField::Frequency1, 1000, FixedField::WindowHalfLength, 899, 0,
                    "11.89"},
        ReadoutCase{"CombFundamentalInHundredths", kComb, FixedField::Frequency2, 2500, FixedField::CombFundamental,
                    6199, 0, "61.99"},
        ReadoutCase{"NotchDepthIsTheValue", kNotch, FixedField::Frequency1, 400, FixedField::Attenuation, 42, 0,
                    "42"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FixedReadoutsMove, SlopeFollowsTheCutoffSlider)
{
    FixedFilterState s = stateFor(fixedRecord(kLowpass));
    const int slope = s.sliderFor(FixedField::WindowHalfLength);
    s.move(s.sliderFor(FixedField::Frequency1), 100);
    const QString at100 = s.readout(slope);
    // Only the cutoff moves between the two reads while the half length stays at 899, so the text
    // has to be worked out from the current cutoff and not kept from the slope slider's last move.
    s.move(s.sliderFor(FixedField::Frequency1), 2500);
    EXPECT_NE(s.readout(slope), at100);
    EXPECT_EQ(s.readout(slope), QStringLiteral("4618"));
}

// ---- Ranges set at load ----------------------------------------------------------

struct RangeCase {
    const char* name;
    int16_t type;
    int taps;
    FixedField field;
    SliderRange expected;
    bool reversed;
};

class FixedRanges : public ::testing::TestWithParam<RangeCase> {};

TEST_P(FixedRanges, FollowTheStageTapsAndTheUnitConstants)
{
    const RangeCase& c = GetParam();
    const FixedFilterState s = stateFor(fixedRecord(c.type, c.taps));
    const int i = s.sliderFor(c.field);
    // The index goes straight into range() and sliders[i] below, so a field without a slider must
    // end the case here instead of reading outside the table.
    ASSERT_GE(i, 0);
    EXPECT_EQ(s.range(i), c.expected);
    // Direction is a separate flag in the spec: a reversed slider still reports its range with the
    // smaller number first, as the notch and slot width rows show.
    EXPECT_EQ(s.spec().sliders[i].reversed, c.reversed);
}

// The half length ends at taps / 2 - 1, so 3600 taps give 1799 and 1800 give 899. The band cutoffs
// stop 100 short of each other's ends, which leaves room for their gap at both extremes. The comb
// fundamental is in hundredths: 12000 / 3501 is 3.4276, giving 343, and 12000 / 99 is 121.21,
// giving 12121. Its limit starts at 2.5 times the fundamental, 150 for 60 Hz.
INSTANTIATE_TEST_SUITE_P(
    Table, FixedRanges,
    ::testing::Values(RangeCase{"LowpassSlope3600Taps", kLowpass, 3600, FixedField::WindowHalfLength, {3, 1799}, false},
                      RangeCase{"LowpassCutoff", kLowpass, 3600, FixedField::Frequency1, {100, 5400}, false},
                      RangeCase{"BandpassLower", kBandpass, 3600, FixedField::Frequency1, {0, 5300}, false},
                      RangeCase{"BandpassUpper", kBandpass, 3600, FixedField::Frequency2, {100, 5400}, false},
                      RangeCase{"NotchWidthReversed", kNotch, 3600, FixedField::WindowHalfLength, {3, 1799}, true},
                      RangeCase{"SlotWidthReversed1800Taps", kSlot, 1800, FixedField::WindowHalfLength, {3, 899}, true},
                      RangeCase{"SlotFrequency", kSlot, 3600, FixedField::Frequency1, {30, 5400}, false},
                      RangeCase{"CombFundamental3600Taps", kComb, 3600, FixedField::CombFundamental, {343, 12121},
                                false},
                      RangeCase{"CombLimitFor60Hz", kComb, 3600, FixedField::Frequency2, {150, 5400}, false},
                      RangeCase{"CombDepth", kComb, 3600, FixedField::Attenuation, {10, 90}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Couplings -----------------------------------------------------------------

class BandCouplings : public ::testing::TestWithParam<int16_t> {};

// The slider being moved is the one that gives way; its partner stays put. With the upper at 2500
// a lower of 2450 is held at 2400, and an upper of 2450 is then pushed back to 2500.
TEST_P(BandCouplings, KeepTheUpperCutoff100HzAboveTheLower)
{
    StageRecord r = fixedRecord(GetParam());
    r.Frequency1 = 300;
    r.Frequency2 = 2500;
    FixedFilterState s = stateFor(r);
    const int lower = s.sliderFor(FixedField::Frequency1);
    const int upper = s.sliderFor(FixedField::Frequency2);
    s.move(lower, 2450);
    EXPECT_EQ(s.value(lower), 2400);
    EXPECT_EQ(s.value(upper), 2500);
    s.move(upper, 2450);
    EXPECT_EQ(s.value(upper), 2500);
    EXPECT_EQ(s.value(lower), 2400);
    // The upper cutoff has to go up first, since with it still at 2500 the lower would be held at
    // 2400. At 5400 it lets the lower reach 5300, the end of its range and exactly the permitted
    // gap.
    s.move(upper, 5400);
    s.move(lower, 5300);
    EXPECT_EQ(s.value(lower), 5300);
}

// Loading must leave both stored cutoffs as they are and not let the coupling shift either of
// them, or opening a dialog would already count as an edit.
TEST_P(BandCouplings, AStoredPairOpensUnchangedAndIsNotAChange)
{
    StageRecord r = fixedRecord(GetParam());
    r.Frequency1 = 1000;
    r.Frequency2 = 2500;
    const FixedFilterState s = stateFor(r);
    EXPECT_EQ(s.value(s.sliderFor(FixedField::Frequency1)), 1000);
    EXPECT_EQ(s.value(s.sliderFor(FixedField::Frequency2)), 2500);
    EXPECT_EQ(s.readout(s.sliderFor(FixedField::Frequency1)), QStringLiteral("1000"));
    EXPECT_FALSE(s.differsFrom(r));
}

// The name function calls anything that is not a bandpass "Bandstop", so a third type needs a name
// of its own here; GoogleTest rejects duplicate names.
INSTANTIATE_TEST_SUITE_P(BandpassAndBandstop, BandCouplings, ::testing::Values(kBandpass, kBandstop),
                         [](const auto& info) { return info.param == kBandpass ? "Bandpass" : "Bandstop"; });

TEST(CombLimit, MinimumFollowsTheFundamentalDifferentlyAtLoadAndWhileMoving)
{
    StageRecord r = fixedRecord(kComb);
    r.Frequency2 = 150;
    FixedFilterState s = stateFor(r);
    const int fundamental = s.sliderFor(FixedField::CombFundamental);
    const int limit = s.sliderFor(FixedField::Frequency2);
    EXPECT_EQ(s.range(limit).minimum, 150);

    s.move(fundamental, 6199);
    EXPECT_EQ(s.range(limit).minimum, 152);
    EXPECT_EQ(s.value(limit), 152) << "a limit below the new minimum rises to it";
    EXPECT_EQ(s.readout(limit), QStringLiteral("152"));

    r.CombFundamental = 61.99f;
    r.Frequency2 = 155;
    const FixedFilterState opened = stateFor(r);
    // The index found on the first state is reused here, which holds because both states are built
    // from a comb record and so share the same slider layout.
    EXPECT_EQ(opened.range(limit).minimum, 155);
}

// The stored 3.4276 lies between two slider steps, 3.42 and 3.43. Comparing or saving through the
// slider position would report a change nobody made and rewrite the value, so an untouched slider
// must leave the stored float as it is. Once moved, the slider's hundredths count: 6000 is saved
// as 60.0.
TEST(CombFundamental, AStoredValueBetweenHundredthsIsKeptWhenTheSliderIsNotMoved)
{
    StageRecord r = fixedRecord(kComb);
    r.CombFundamental = static_cast<float>(12000.0 / 3501.0);  // what normalisation stores for 3600 taps
    r.Frequency2 = 5000;
    FixedFilterState s = stateFor(r);
    EXPECT_FALSE(s.differsFrom(r));
    StageRecord saved = r;
    s.saveTo(saved);
    EXPECT_EQ(saved.CombFundamental, r.CombFundamental);

    const int fundamental = s.sliderFor(FixedField::CombFundamental);
    s.move(fundamental, 6000);
    EXPECT_TRUE(s.differsFrom(r));
    s.saveTo(saved);
    EXPECT_EQ(saved.CombFundamental, 60.0f);
}

// The option index starts at 0 and the stored code is that index plus 3, so code 4 opens as option
// 1 and option 2 is saved as code 5.
TEST(CombHarmonics, OptionsStoreModeCodes3To5)
{
    StageRecord r = fixedRecord(kComb);
    r.ModeCode = 4;
    FixedFilterState s = stateFor(r);
    EXPECT_EQ(s.harmonicsOption(), 1);
    EXPECT_FALSE(s.differsFrom(r));
    s.setHarmonicsOption(2);
    EXPECT_TRUE(s.differsFrom(r));
    StageRecord saved = r;
    s.saveTo(saved);
    EXPECT_EQ(saved.ModeCode, 5);
}

// ---- Change comparison and save -----------------------------------------------

TEST(FixedChange, MovingAwayAndBackIsNoChange)
{
    const StageRecord r = fixedRecord(kNotch);
    FixedFilterState s = stateFor(r);
    const int width = s.sliderFor(FixedField::WindowHalfLength);
    s.move(width, 3);
    EXPECT_TRUE(s.differsFrom(r));
    s.move(width, 899);
    EXPECT_FALSE(s.differsFrom(r));
}

TEST(FixedChange, SaveWritesOnlyTheDialogsFields)
{
    StageRecord r = fixedRecord(kLowpass);
    r.Frequency2 = 1234;  // not a lowpass field
    // Together with the 1234 above, a marker in a field this dialog does not own. The comparison
    // of whole records at the end then catches a save that touches either one.
    r.EqBandAttenuation[3] = 7;
    FixedFilterState s = stateFor(r);
    s.move(s.sliderFor(FixedField::Frequency1), 1000);
    s.move(s.sliderFor(FixedField::Attenuation), 90);
    StageRecord saved = r;
    s.saveTo(saved);
    StageRecord expected = r;
    expected.Frequency1 = 1000;
    expected.Attenuation = 90;
    EXPECT_EQ(saved, expected);
}

// An out-of-range move is clamped to the nearest end, not ignored. With 1000 taps the half length
// runs from 3 to 1000 / 2 - 1 = 499, so 5000 lands on 499 and -4 on 3.
TEST(FixedChange, MovesAreLimitedToTheSliderRange)
{
    FixedFilterState s = stateFor(fixedRecord(kLowpass, 1000));
    const int slope = s.sliderFor(FixedField::WindowHalfLength);
    s.move(slope, 5000);
    EXPECT_EQ(s.value(slope), 499);
    s.move(slope, -4);
    EXPECT_EQ(s.value(slope), 3);
}

// ---- Adaptive rules ------------------------------------------------------------

struct SizeCase {
    int value;
    int stageTaps;
    int expected;
};

class AdaptiveFilterSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(AdaptiveFilterSize, IsEvenAndWithin16AndTheStageTaps)
{
    EXPECT_EQ(adaptiveFilterSize(GetParam().value, GetParam().stageTaps), GetParam().expected);
}

// Odd values go up to the next even one and the result is then kept between 16 and the stage taps:
// 17 becomes 18, 3 becomes 4 and is raised to 16, and 1025 becomes 1026 and is cut to 1024.
INSTANTIATE_TEST_SUITE_P(Table, AdaptiveFilterSize,
                         ::testing::Values(SizeCase{1023, 1024, 1024}, SizeCase{1025, 1024, 1024},
                                           SizeCase{17, 3600, 18}, SizeCase{15, 3600, 16}, SizeCase{3, 3600, 16},
                                           SizeCase{3599, 3600, 3600}, SizeCase{2000, 1800, 1800}));

// Taps * 1000 / rate, padded with zeros to a fixed width: 1024 taps at 12000 are 85.333 ms, and a
// single tap is 0.083 ms.
TEST(AdaptiveReadouts, MillisecondsWithFourIntegerDigitsAndThreeDecimals)
{
    EXPECT_EQ(millisecondsText(1024, kFs), QStringLiteral("0085.333"));
    EXPECT_EQ(millisecondsText(16, kFs), QStringLiteral("0001.333"));
    EXPECT_EQ(millisecondsText(1, kFs), QStringLiteral("0000.083"));
    EXPECT_EQ(millisecondsText(0, kFs), QStringLiteral("0000.000"));
    EXPECT_EQ(millisecondsText(3600, kFs), QStringLiteral("0300.000"));
}

// The flag passed in decides whether the two-channel fields count, not the record's own type: this
// record is a two-channel one, yet with false a different delay channel is no change. The mode
// code counts in either case.
TEST(AdaptiveChange, OnlyTheTwoChannelDialogComparesItsOwnFields)
{
    StageRecord r;
    r.FilterType = kTwoChannelAdaptive;
    r.StageTaps = 3472;
    r.AdaptiveTaps = 3472;
    r.PredictionSpan = 100;
    r.AdaptRate = 16;
    r.ModeCode = 1;
    r.ProcessorOutput = 1;
    r.AdaptAlgorithm = 1;
    r.CrashDetect = 1;
    r.DelayChannel = 0;
    r.ReferenceCompensation = 1;
    AdaptiveValues v = AdaptiveValues::fromRecord(r);
    EXPECT_FALSE(v.differsFrom(r, true));
    v.delayChannel = 1;
    EXPECT_TRUE(v.differsFrom(r, true));
    EXPECT_FALSE(v.differsFrom(r, false));
    // Reloading drops the delay channel edit, so the difference found next can come from the mode
    // code alone.
    v = AdaptiveValues::fromRecord(r);
    v.modeCode = 2;
    EXPECT_TRUE(v.differsFrom(r, false));
    StageRecord saved = r;
    v.saveTo(saved, false);
    EXPECT_EQ(saved.ModeCode, 2);
    EXPECT_EQ(saved.DelayChannel, r.DelayChannel);
}

// ---- Tap split -------------------------------------------------------------------

struct LimitCase {
    const char* name;
    int16_t stage1;
    int16_t stage2;
    TapSplitLimits expected;
};

class TapSplit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(TapSplit, LimitsFollowTheTypeMinimums)
{
    const TapSplitLimits l = tapSplitLimits(GetParam().stage1, GetParam().stage2);
    EXPECT_EQ(l.minimum, GetParam().expected.minimum);
    EXPECT_EQ(l.maximum, GetParam().expected.maximum);
}

// Both stages share 3600 taps; a fixed stage needs at least 1000 and an adaptive one 16. The
// minimum is stage 1's own need and the maximum is what stage 2's need leaves over: 3600 - 16 =
// 3584 or 3600 - 1000 = 2600.
INSTANTIATE_TEST_SUITE_P(
    Table, TapSplit,
    ::testing::Values(LimitCase{"FixedThenAdaptive", kLowpass, kOneChannelAdaptive, {1000, 3584}},
                      LimitCase{"AdaptiveThenFixed", kOneChannelAdaptive, kLowpass, {16, 2600}},
                      LimitCase{"BothAdaptive", kOneChannelAdaptive, kOneChannelAdaptive, {16, 3584}},
                      LimitCase{"TwoChannelThenAdaptive", kTwoChannelAdaptive, kOneChannelAdaptive, {16, 3584}},
                      LimitCase{"BothFixed", kBandpass, kNotch, {1000, 2600}}),
    [](const auto& info) { return std::string(info.param.name); });

// The limits here are 1000 to 3584. Rounding goes up, so 1001 becomes 1002 and 3583 becomes 3584,
// while 1 becomes 2 and is then raised to 1000. Both limits are even, so clamping last cannot
// bring back an odd split.
TEST(TapSplitSlider, ValuesAreMadeEvenThenClamped)
{
    const TapSplitLimits l = tapSplitLimits(kLowpass, kOneChannelAdaptive);
    EXPECT_EQ(tapSplitFor(1001, l), 1002);
    EXPECT_EQ(tapSplitFor(1, l), 1000);
    EXPECT_EQ(tapSplitFor(3600, l), 3584);
    EXPECT_EQ(tapSplitFor(3583, l), 3584);
}

TEST(TapBars, LabelsAreCentredButKeptOffThePictureEdges)
{
    // Wide bars: each label centred over its bar.
    TapBarLayout l = tapBarLayout(1800, 1800, 400, 400);
    // The picture is 3600 units wide, one per tap, and both labels are 400 wide. The first bar's
    // centre is 900, less half a label gives 700; the second bar's centre is 2700, giving 2500.
    EXPECT_DOUBLE_EQ(l.label1Left, 700);
    EXPECT_DOUBLE_EQ(l.label2Left, 2500);
    EXPECT_DOUBLE_EQ(l.bar2Left, 1800);
    // A narrow stage 1 bar: its label stays 50 units from the left edge.
    l = tapBarLayout(16, 3584, 400, 400);
    // Centring on a 16 unit bar would put the label at 8 - 200 = -192, outside the picture.
    EXPECT_DOUBLE_EQ(l.label1Left, 50);
    // A narrow stage 2 bar: its label's right edge stays 50 units from the right.
    l = tapBarLayout(3584, 16, 400, 400);
    // Centring would give a left edge of 3592 - 200 = 3392 and a right edge of 3792, past the
    // picture's 3600, so the label is pulled back to end at 3550.
    EXPECT_DOUBLE_EQ(l.label2Left + 400, 3550);
}

}  // namespace
}  // namespace vx
