// Typed values in the fixed-filter dialogs' rules, and the comb fundamental's range.
// Expected numbers are worked by hand from the readout formulas at 12000 Hz:
// notch width 3 fs / (2 (h + 1)) + 0.5, slope (2h - 1) 37 f / (3 fs) + 0.5.

#include "design/CoefGen.h"
#include "design/FirFilters.h"
#include "ui/rules/FixedFilterRules.h"
#include "ui/rules/PanelLockRules.h"
#include "ui/rules/TypedValueRules.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace vx {
namespace {

struct TypedCase {
    const char* name;
    int16_t type;
    const char* slider;  // object name
    const char* text;
    std::vector<std::pair<const char*, int>> kept;  // slider -> value after; empty when refused
    const char* refusal;                            // expected refusal, or null
};

StageRecord stageOf(int16_t type)
{
    ConfigurationTable table;
    table.at(3, 1).FilterType = type;
    NormaliseStage(table, 3, 1);
    ConfigurationTable defaults = table;
    ApplyTypeDefaults(defaults, 3, 1);
    return defaults.at(3, 1);
}

int sliderIndex(const FixedFilterState& s, const char* name)
{
    for (int i = 0; i < s.sliderCount(); ++i) {
        if (QLatin1String(s.spec().sliders[i].objectName) == QLatin1String(name))
            return i;
    }
    return -1;
}

class TypedValues : public ::testing::TestWithParam<TypedCase> {};

TEST_P(TypedValues, GoThroughTheSlidersRulesOrAreRefusedWithTheRange)
{
    const TypedCase& c = GetParam();
    FixedFilterState state(*fixedFilterSpec(c.type), stageOf(c.type), SampleRate(3), MaxFilterFrequency(3));
    const FixedFilterState before = state;
    const QString refusal = state.type(sliderIndex(state, c.slider), QString::fromLatin1(c.text));
    if (c.refusal) {
        EXPECT_EQ(refusal.toStdString(), c.refusal);
        for (int i = 0; i < state.sliderCount(); ++i)
            EXPECT_EQ(state.value(i), before.value(i)) << "nothing changes on a refusal";
        return;
    }
    EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
    for (const auto& [slider, value] : c.kept)
        EXPECT_EQ(state.value(sliderIndex(state, slider)), value) << slider;
}

// The stage after normalisation has all 3600 taps (notch half-length 3 .. 1799);
// defaults: lowpass cutoff 2500, bandpass 300 / 2500, bandstop 2000 / 2500.
INSTANTIATE_TEST_SUITE_P(
    FixedFilters, TypedValues,
    ::testing::Values(
        TypedCase{"CutoffTakenAsTyped", kLowpass, "HScroll1", "1000", {{"HScroll1", 1000}}, nullptr},
        TypedCase{"UnitAfterTheNumberIsAccepted", kLowpass, "HScroll1", " 1234 hz ", {{"HScroll1", 1234}}, nullptr},
        TypedCase{"CutoffBelowItsRangeRefused", kLowpass, "HScroll1", "99", {},
                  "\"99\" is not a value here: enter 100 to 5400 Hz."},
        TypedCase{"TextThatIsNoNumberRefused", kLowpass, "HScroll1", "fast", {},
                  "\"fast\" is not a value here: enter 100 to 5400 Hz."},
        TypedCase{"EmptyTextRefused", kHighpass, "HScroll3", "", {}, "\"\" is not a value here: enter 0 to 90 dB."},
        // 100 dB/octave at 2500 Hz: h = 20 reads 101, h = 19 reads 96.
        TypedCase{"SlopeTakesTheNearestReadout", kLowpass, "HScroll2", "100", {{"HScroll2", 20}}, nullptr},
        TypedCase{"LowerCutoffOutIsZero", kBandpass, "HScroll1", "(Out)", {{"HScroll1", 0}}, nullptr},
        // The lower cutoff stays 100 Hz under the upper (2500), as when dragged.
        TypedCase{"LowerCutoffKeepsTheGapBelowTheUpper", kBandpass, "HScroll1", "3000",
                  {{"HScroll1", 2400}, {"HScroll4", 2500}}, nullptr},
        TypedCase{"UpperCutoffKeepsTheGapAboveTheLower", kBandstop, "HScroll4", "2050",
                  {{"HScroll1", 2000}, {"HScroll4", 2100}}, nullptr},
        TypedCase{"UpperCutoffAboveFmaxRefused", kBandpass, "HScroll4", "5401", {},
                  "\"5401\" is not a value here: enter 100 to 5400 Hz."},
        // 100 Hz: h = 180 reads 99.95, h = 179 reads 100.50.
        TypedCase{"NotchWidthTakesTheNearestHalfLength", kNotch, "HScroll2", "100", {{"HScroll2", 180}}, nullptr},
        TypedCase{"NotchWidthRangeIsShownLowestFirst", kNotch, "HScroll2", "5000", {},
                  "\"5000\" is not a value here: enter 10.50 to 4500.50 Hz."},
        // 100.5 Hz: position 10050; the limit (2500) stays above 2 * 100 + 100 \ 2.
        TypedCase{"CombFundamentalTypedInHertz", kComb, "HScroll1", "100.5",
                  {{"HScroll1", 10050}, {"HScroll2", 2500}}, nullptr},
        // 3600 taps: the lowest position that designs is 343, the highest 12000 / 99.
        TypedCase{"CombFundamentalAboveItsRangeRefused", kComb, "HScroll1", "122", {},
                  "\"122\" is not a value here: enter 3.43 to 121.21 Hz."},
        TypedCase{"CombDepthBelowTenRefused", kComb, "HScroll3", "9", {},
                  "\"9\" is not a value here: enter 10 to 90 dB."},
        TypedCase{"SlotFrequencyTypedInHertz", kSlot, "HScroll1", "30", {{"HScroll1", 30}}, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TypedLevels, PanelLockLevelsAreTypedInDecibels)
{
    TypedValueField f;
    f.minimum = 128;
    f.maximum = 255;
    f.decimals = 1;
    f.unit = QStringLiteral("dB");
    f.readoutAt = [](int code) { return LevelReadout(code).chopped(3).toDouble(); };
    // 0.5 x code - 95.5: -15.5 dB is 160, 0 dB is 191, 32 dB the top (255).
    EXPECT_EQ(readTypedValue(QStringLiteral("-15.5"), f).position, 160);
    EXPECT_EQ(readTypedValue(QStringLiteral("0 dB"), f).position, 191);
    EXPECT_EQ(readTypedValue(QStringLiteral("32"), f).position, 255);
    const TypedValue low = readTypedValue(QStringLiteral("-40"), f);
    EXPECT_FALSE(low.position);
    EXPECT_EQ(low.refusal, QStringLiteral("\"-40\" is not a value here: enter -31.5 to 32.0 dB."));
    EXPECT_FALSE(readTypedValue(QStringLiteral("1e400"), f).position);
}

// Worked: 12000 / (N - 99) x 100 rounded to the nearest position fell below what the
// design accepts at 1800 (705, period 1702 > 1701) and 3584 (344, period 3488 > 3485).
TEST(CombFundamentalRange, LowestPositionIsTheFirstWhosePeriodFits)
{
    const std::array<std::pair<int, int>, 4> lowest{{{1000, 1332}, {1800, 706}, {3584, 345}, {3600, 343}}};
    for (const auto& [taps, position] : lowest)
        EXPECT_EQ(combFundamentalRange(taps, 12000), (SliderRange{position, 12121})) << taps;
}

TEST(CombFundamentalRange, EverySliderPositionDesignsForEveryEvenStageSize)
{
    auto coefs = std::make_unique<std::array<float, kCoefficientArrayLength>>();
    for (int taps = 16; taps <= 3600; taps += 2) {
        const SliderRange r = combFundamentalRange(taps, 12000);
        if (taps - kCombKernelLength < kCombKernelLength) {
            // Too short for the period of even the highest fundamental (fs / 99, period
            // 99 after the 99-tap kernel): one position, and no comb designs.
            EXPECT_EQ(r.minimum, r.maximum) << taps;
            continue;
        }
        // The period shrinks as the fundamental rises: the ends decide every position.
        for (int position : {r.minimum, r.minimum + 1, r.maximum}) {
            for (int16_t mode : {3, 4, 5}) {
                StageRecord s;
                s.FilterType = kComb;
                s.StageTaps = static_cast<int16_t>(taps);
                s.CombFundamental = static_cast<float>(position) / 100.0f;
                s.Frequency2 = 5400;
                s.Attenuation = 40;
                s.ModeCode = mode;
                ASSERT_TRUE(GenerateStageCoefficients(s, 12000, *coefs))
                    << taps << " taps, position " << position << ", mode " << mode;
            }
        }
    }
}

}  // namespace
}  // namespace vx
