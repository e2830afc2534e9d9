// The configuration model: type and factory defaults, New, the tap budget and the
// normalisation of records. Expected values are the worked examples of the record and
// tap-budget descriptions, worked by hand.

#include "config/ConfigurationTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>

namespace vx {
namespace {

// Checks the configuration table by putting chosen values into stage records, calling one of the
// table's functions and comparing the fields with numbers worked by hand. ModelTest gives each
// test a fresh Model and short access to its records; the parameterised classes add case lists,
// some as plain numbers and some as small functions that prepare and check a record. The tests go
// from defaults, through the division of a 3600-tap pool between two stages, to normalisation,
// which applies that division before limiting the fields that depend on a stage's length. Values
// set by a test must therefore be in place before the call.
class ModelTest : public ::testing::Test {
protected:
    std::unique_ptr<Model> model = std::make_unique<Model>();
    ConfigurationTable& table() { return model->table; }
    // Returns a reference into the table, so tests both write their input and read the result
    // through it. The stage is 1 or 2.
    StageRecord& rec(int configuration, int stage) { return model->table.at(configuration, stage); }

    // The mode belongs to the whole configuration but is stored in both records, so tests set both
    // to start from a consistent state.
    void setMode(int configuration, int16_t mode)
    {
        rec(configuration, 1).StageMode = mode;
        rec(configuration, 2).StageMode = mode;
    }
};

// ---- Type defaults ---------------------------------------------------------------

struct TypeDefaultCase {
    const char* name;
    int16_t filterType;
    int16_t stageTaps;
    // Checks only the fields its case is about, so a case can stay silent on the rest.
    std::function<void(const StageRecord&)> check;
};

class TypeDefaults : public ModelTest, public ::testing::WithParamInterface<TypeDefaultCase> {};

TEST_P(TypeDefaults, SetTheFieldsOfTheChosenType)
{
    const TypeDefaultCase& c = GetParam();
    StageRecord& r = rec(3, 1);
    // Type and length come first because the defaults are derived from them.
    r.FilterType = c.filterType;
    r.StageTaps = c.stageTaps;
    r.WindowHalfLength = -7;  // a marker that types without a half-length default keep
    ApplyTypeDefaults(table(), 3, 1);
    c.check(r);
}

INSTANTIATE_TEST_SUITE_P(
    ConfigurationTable, TypeDefaults,
    ::testing::Values(
        TypeDefaultCase{"LowpassWith1800TapsGetsHalfLength449", kLowpass, 1800,
                        [](const StageRecord& r) {
                            // For windowed filters the half-length is a quarter of the taps less
                            // one: 1800 / 4 - 1 = 449, and in the next cases 3600 gives 899 and
                            // 1000 gives 249.
                            EXPECT_EQ(r.Frequency1, 2500);
                            EXPECT_EQ(r.Attenuation, 60);
                            EXPECT_EQ(r.WindowHalfLength, 449);
                        }},
        TypeDefaultCase{"LowpassWith3600TapsGetsHalfLength899", kLowpass, 3600,
                        [](const StageRecord& r) { EXPECT_EQ(r.WindowHalfLength, 899); }},
        TypeDefaultCase{"NotchWith1000TapsGetsHalfLength249", kNotch, 1000,
                        [](const StageRecord& r) {
                            EXPECT_EQ(r.Frequency1, 400);
                            EXPECT_EQ(r.WindowHalfLength, 249);
                        }},
        TypeDefaultCase{"OneChannelAdaptiveOn512TapsRunsAll512", kOneChannelAdaptive, 512,
                        [](const StageRecord& r) {
                            // The one-channel default is 1024 adaptive taps but never more than
                            // the stage has, so a stage of 512 runs all 512 and one of 3600 runs
                            // 1024.
                            EXPECT_EQ(r.AdaptiveTaps, 512);
                            EXPECT_EQ(r.PredictionSpan, 2);
                            EXPECT_EQ(r.AdaptRate, 8);
                        }},
        TypeDefaultCase{"OneChannelAdaptiveOn3600TapsRuns1024", kOneChannelAdaptive, 3600,
                        [](const StageRecord& r) { EXPECT_EQ(r.AdaptiveTaps, 1024); }},
        TypeDefaultCase{"TwoChannelAdaptiveOn3600TapsRuns1800", kTwoChannelAdaptive, 3600,
                        [](const StageRecord& r) {
                            // The two-channel type goes beyond the 1024 of the one-channel type on
                            // the same 3600 taps.
                            EXPECT_EQ(r.AdaptiveTaps, 1800);
                            EXPECT_EQ(r.PredictionSpan, 100);
                            EXPECT_EQ(r.AdaptRate, 16);
                            EXPECT_EQ(r.ReferenceCompensation, 1);
                            EXPECT_EQ(r.DelayChannel, 0);
                        }},
        TypeDefaultCase{"CombLeavesTheHalfLengthAlone", kComb, 1800,
                        [](const StageRecord& r) {
                            EXPECT_EQ(r.CombFundamental, 60.0f);
                            EXPECT_EQ(r.Frequency2, 2500);
                            EXPECT_EQ(r.ModeCode, 3);
                            // The marker is still there, which shows that the comb defaults do not
                            // write this field. Normalisation sets it later.
                            EXPECT_EQ(r.WindowHalfLength, -7);
                        }},
        TypeDefaultCase{"ImportedFileBecomesAUnitImpulseWithoutName", kImportedFile, 3600,
                        [](const StageRecord& r) {
                            EXPECT_TRUE(r.ImportFileName.isEmpty());
                            // A single 1 followed by zeros passes the signal unchanged. Index 3599
                            // is the last tap of a full-length stage, so the zeros are checked to
                            // the far end.
                            EXPECT_EQ(r.ImportCoefficients[0], 1.0f);
                            EXPECT_EQ(r.ImportCoefficients[1], 0.0f);
                            EXPECT_EQ(r.ImportCoefficients[3599], 0.0f);
                        }}),
    [](const auto& info) { return std::string(info.param.name); });

// The record is filled with values that other types would overwrite, and then compared whole, so
// any write at all would be noticed.
TEST_F(ModelTest, TypeDefaultsOfPassThruAndUnusedStagesChangeNothing)
{
    for (int16_t type : {kPassThru, kStageNotUsed}) {
        StageRecord& r = rec(4, 1);
        r.FilterType = type;
        r.StageTaps = 1800;
        r.WindowHalfLength = -7;
        r.Frequency1 = 12;
        r.ImportFileName = QStringLiteral("kept.txt");
        // A copy, not a reference; a reference would follow the changes and always compare equal.
        const StageRecord before = r;
        ApplyTypeDefaults(table(), 4, 1);
        EXPECT_EQ(r, before) << "type " << type;
    }
}

// ---- Factory defaults, New, CopyStage ----------------------------------------------

TEST_F(ModelTest, FactoryDefaultsOfConfiguration1SplitThePoolBetweenTwoAdaptiveStages)
{
    // The defaults are followed by normalisation of both stages to show that the 3472 and 128 taps
    // survive it: together they use exactly 3600, so nothing needs to be moved.
    ApplyFactoryDefaults(table(), 1);
    NormaliseStage(table(), 1, 1);
    NormaliseStage(table(), 1, 2);
    EXPECT_EQ(rec(1, 1).FilterType, kTwoChannelAdaptive);
    EXPECT_EQ(rec(1, 1).StageTaps, 3472);
    EXPECT_EQ(rec(1, 1).AdaptiveTaps, 3472);
    EXPECT_EQ(rec(1, 2).FilterType, kOneChannelAdaptive);
    EXPECT_EQ(rec(1, 2).StageTaps, 128);
    EXPECT_EQ(rec(1, 1).StageTaps + rec(1, 2).StageTaps, kTapPool);
    for (int stage = 1; stage <= 2; ++stage) {
        EXPECT_EQ(rec(1, stage).StageMode, 1);
        EXPECT_EQ(rec(1, stage).AgcSetting, 1);
        EXPECT_EQ(rec(1, stage).LimiterSetting, 1);
        EXPECT_EQ(rec(1, stage).HpfSetting, 2);
        EXPECT_EQ(rec(1, stage).HissFilterSetting, 2);
    }
}

// The factory defaults give the two stages different adapt rates, 8 and 32. Configuration 2 is
// always linked, so normalising stage 1 copies it over stage 2 and the 32 is lost.
TEST_F(ModelTest, FactoryDefaultsOfConfiguration2BecomeAMirrorAtTheNextNormalisation)
{
    ApplyFactoryDefaults(table(), 2);
    EXPECT_EQ(rec(2, 2).AdaptRate, 32);
    NormaliseStage(table(), 2, 1);
    EXPECT_EQ(rec(2, 2), rec(2, 1));
    EXPECT_EQ(rec(2, 2).AdaptRate, 8);
}

TEST_F(ModelTest, NewGivesPassThruForConfigurableConfigurationsAndDefaultPanelSettings)
{
    // Everything checked below is first moved away from its default where it matters, so the test
    // proves that New resets old values and does not merely find an untouched model.
    model->settings.PanelLock = 2;
    model->settings.ModeSwitch = 5;
    model->settings.InputLevel = {130, 250};
    rec(3, 1).StageMode = 1;
    rec(3, 1).AgcSetting = 3;
    ResetAllConfigurations(*model);

    EXPECT_EQ(model->settings.InputLevel[0], 191);
    EXPECT_EQ(model->settings.InputLevel[1], 191);
    EXPECT_EQ(model->settings.PanelLock, 0);
    EXPECT_EQ(model->settings.ModeSwitch, 0);
    for (int configuration = 3; configuration <= 6; ++configuration) {
        EXPECT_EQ(rec(configuration, 1).StageMode, 0);
        // These follow from Mono Single: stage 1 gets the whole pool of 3600 and stage 2 is marked
        // unused with 0 taps.
        EXPECT_EQ(rec(configuration, 1).FilterType, kPassThru);
        EXPECT_EQ(rec(configuration, 1).StageTaps, 3600);
        EXPECT_EQ(rec(configuration, 2).FilterType, kStageNotUsed);
        EXPECT_EQ(rec(configuration, 2).StageTaps, 0);
        for (int stage = 1; stage <= 2; ++stage) {
            EXPECT_EQ(rec(configuration, stage).AgcSetting, 0);
            EXPECT_EQ(rec(configuration, stage).LimiterSetting, 0);
            EXPECT_EQ(rec(configuration, stage).HpfSetting, 0);
            EXPECT_EQ(rec(configuration, stage).HissFilterSetting, 0);
        }
    }
}

TEST_F(ModelTest, NewGivesAdaptiveFirstThreeConfigurations)
{
    ResetAllConfigurations(*model);
    EXPECT_EQ(rec(0, 1).FilterType, kOneChannelAdaptive);
    EXPECT_EQ(rec(0, 1).StageTaps, 3600);
    EXPECT_EQ(rec(0, 1).AdaptiveTaps, 1024);
    EXPECT_EQ(rec(0, 2).FilterType, kStageNotUsed);
    EXPECT_EQ(rec(1, 1).FilterType, kTwoChannelAdaptive);
    EXPECT_EQ(rec(1, 1).AdaptiveTaps, 1800);
    // Mode 2 is Stereo Linked, so both stages run the same filter on 1800 taps each, enough for
    // the usual 1024 adaptive taps.
    EXPECT_EQ(rec(2, 1).StageMode, 2);
    for (int stage = 1; stage <= 2; ++stage) {
        EXPECT_EQ(rec(2, stage).FilterType, kOneChannelAdaptive);
        EXPECT_EQ(rec(2, stage).StageTaps, 1800);
        EXPECT_EQ(rec(2, stage).AdaptiveTaps, 1024);
    }
}

TEST_F(ModelTest, CopyStageCopiesEveryFieldAndAnIndependentFileName)
{
    // The last elements of the arrays are set (3599, 19 and 114), so a copy that stopped short
    // would be found.
    StageRecord& source = rec(5, 1);
    source.FilterType = kImportedFile;
    source.CrashDetect = 1;
    source.ImportFileName = QStringLiteral("/data/coefficients.txt");
    source.ImportCoefficients[3599] = -0.5f;
    source.CombFundamental = 61.5f;
    source.EqBandAttenuation[19] = 33;
    source.SpectralEqCurve[114] = -12.25f;
    source.HissFilterSetting = 4;
    // Makes the two records differ in this field before the copy.
    rec(5, 2).CrashDetect = 0;

    // The arguments after the configuration are the source stage, then the destination stage.
    CopyStage(table(), 5, 1, 2);
    EXPECT_EQ(rec(5, 2), source);

    // QString shares its data until one side is modified. Appending to the copy must leave the
    // source's name as it was.
    rec(5, 2).ImportFileName.append(QStringLiteral(".bak"));
    EXPECT_EQ(source.ImportFileName, QStringLiteral("/data/coefficients.txt"));
}

// ---- RoundUpToEven and ClampToRange --------------------------------------------------

struct RoundCase {
    int in;
    int out;
};
class RoundUpToEvenValues : public ::testing::TestWithParam<RoundCase> {};

TEST_P(RoundUpToEvenValues, AddOneToOddValuesOnly)
{
    // The function changes its argument through a reference, so the case value is copied into a
    // variable first.
    int value = GetParam().in;
    RoundUpToEven(value);
    EXPECT_EQ(value, GetParam().out);
}

// Rounding goes upward, not away from zero: -3 becomes -2. Even values, including the lowest
// 16-bit one, stay.
INSTANTIATE_TEST_SUITE_P(ConfigurationTable, RoundUpToEvenValues,
                         ::testing::Values(RoundCase{3599, 3600}, RoundCase{3600, 3600}, RoundCase{-3, -2},
                                           RoundCase{-32768, -32768}, RoundCase{0, 0},
                                           // Wider than 16 bits: the largest odd value does not wrap.
                                           RoundCase{32767, 32768}));

TEST(ConfigurationTableClamp, ClampToRangeRaisesLowAndLowersHighValues)
{
    // The two extremes of the 16-bit type lie outside the range on either side, and 50 lies inside
    // it and must not change.
    int16_t low = -32768, high = 32767, inside = 50;
    ClampToRange(low, 0, 90);
    ClampToRange(high, 0, 90);
    ClampToRange(inside, 0, 90);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 90);
    EXPECT_EQ(inside, 50);
}

// ---- Tap budget ----------------------------------------------------------------------

struct SplitCase {
    const char* name;
    int configuration;
    int16_t mode;
    int16_t type1;
    int16_t type2;
    // The length asked for in stage 1. The length of stage 2 is no input, since it follows from
    // the pool.
    int16_t taps1;
    int16_t expectType1;
    int16_t expectType2;
    int16_t expectTaps1;
    int16_t expectTaps2;
    // The expected return value: true when stage 2 is to be a mirror of stage 1.
    bool expectMirror;
};

class TapSplit : public ModelTest, public ::testing::WithParamInterface<SplitCase> {};

// The rules correct types and lengths but only report that a mirror is due; they do not copy the
// record. That is why the Stereo Linked case of configuration 4 ends with type 11 in stage 1 while
// stage 2 keeps its type 5.
TEST_P(TapSplit, FollowsTheStageModeAndTheTypesMinimums)
{
    const SplitCase& c = GetParam();
    setMode(c.configuration, c.mode);
    rec(c.configuration, 1).FilterType = c.type1;
    rec(c.configuration, 2).FilterType = c.type2;
    rec(c.configuration, 1).StageTaps = c.taps1;
    // A filler that no case expects back, so it shows that stage 2's length is calculated anew.
    rec(c.configuration, 2).StageTaps = 77;
    EXPECT_EQ(ApplyConfigurationRules(table(), c.configuration), c.expectMirror);
    EXPECT_EQ(rec(c.configuration, 1).FilterType, c.expectType1);
    EXPECT_EQ(rec(c.configuration, 2).FilterType, c.expectType2);
    EXPECT_EQ(rec(c.configuration, 1).StageTaps, c.expectTaps1);
    EXPECT_EQ(rec(c.configuration, 2).StageTaps, c.expectTaps2);
}

// In Mono Series each type has a minimum length, and stage 1 may take what the minimum of stage 2
// leaves. Lowpass then adaptive needs 1000 and 16, so stage 1 lies between 1000 and 3600 - 16 =
// 3584: a request of 3599 is rounded to 3600, then lowered to 3584, and stage 2 gets 16. With the
// types swapped the range is 16 to 3600 - 1000 = 2600. Types are bounded too: 40 becomes 11 in
// series but 12 in Mono Single, where the two-channel type is allowed.
INSTANTIATE_TEST_SUITE_P(
    ConfigurationTable, TapSplit,
    ::testing::Values(
        SplitCase{"Config0Series3599IsRoundedThenClampedTo3584", 0, 1, 5, 5, 3599, 0, 0, 3584, 16, false},
        SplitCase{"Config0SeriesOddLowIsRoundedUp", 0, 1, 0, 0, 17, 0, 0, 18, 3582, false},
        SplitCase{"Config0SeriesLargestOddDoesNotWrap", 0, 1, 0, 0, 32767, 0, 0, 3584, 16, false},
        SplitCase{"Config1SingleUsesStage1Only", 1, 0, 3, 3, 100, 12, 13, 3600, 0, false},
        SplitCase{"Config2IsAlwaysLinked", 2, 2, 7, 9, 10, 0, 0, 1800, 1800, true},
        SplitCase{"Config3LowpassThenAdaptiveAllows3584", 3, 1, 1, 0, 3599, 1, 0, 3584, 16, false},
        SplitCase{"Config3LowpassThenAdaptiveNeeds1000", 3, 1, 1, 0, 16, 1, 0, 1000, 2600, false},
        SplitCase{"Config3AdaptiveThenLowpassAllows16", 3, 1, 0, 1, 16, 0, 1, 16, 3584, false},
        SplitCase{"Config3AdaptiveThenLowpassStopsAt2600", 3, 1, 0, 1, 3000, 0, 1, 2600, 1000, false},
        SplitCase{"Config3TwoFixedStagesStayWithin1000And2600", 3, 1, 2, 3, 999, 2, 3, 1000, 2600, false},
        SplitCase{"Config4StereoLinkedTurnsTwoChannelIntoPassThru", 4, 2, 12, 5, 3000, 11, 5, 1800, 1800, true},
        SplitCase{"Config5MonoSingleUnusesStage2", 5, 0, 4, 4, 1000, 4, 13, 3600, 0, false},
        SplitCase{"Config6SeriesNegativeAndHugeTypesAreBounded", 6, 1, -3, 40, 2000, 0, 11, 2000, 1600, false},
        SplitCase{"Config6SingleAllowsTwoChannelBelowHugeTypes", 6, 0, 40, -1, 2000, 12, 13, 3600, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The reset ignores any length already present and looks only at the mode: 3600 and 0 in Mono
// Single, 1800 and 1800 in Mono Series.
TEST_F(ModelTest, ResetTapSplitGivesAllToStage1InMonoSingleAndHalvesOtherwise)
{
    setMode(3, 0);
    ResetTapSplit(table(), 3);
    EXPECT_EQ(rec(3, 1).StageTaps, 3600);
    EXPECT_EQ(rec(3, 2).StageTaps, 0);
    setMode(3, 1);
    ResetTapSplit(table(), 3);
    EXPECT_EQ(rec(3, 1).StageTaps, 1800);
    EXPECT_EQ(rec(3, 2).StageTaps, 1800);
}

// ---- NormaliseStage --------------------------------------------------------------------

struct NormaliseCase {
    const char* name;
    int configuration;
    int stage;
    int16_t mode;
    int16_t filterType;
    // Puts the bad values in. It runs after the mode and type are set, so it can also change the
    // stage length.
    std::function<void(StageRecord&)> prepare;
    std::function<void(const StageRecord&)> check;
};

class Normalise : public ModelTest, public ::testing::WithParamInterface<NormaliseCase> {};

// Each case begins with the valid state New leaves and damages one record, so whatever the check
// sees comes from that damage and its repair.
TEST_P(Normalise, BringsTheRecordBackIntoRange)
{
    const NormaliseCase& c = GetParam();
    ResetAllConfigurations(*model);
    setMode(c.configuration, c.mode);
    // Stage 1 keeps a filter of its own in Mono Series so the stage under test can be stage 2.
    if (c.stage == 2)
        rec(c.configuration, 1).FilterType =
            c.configuration <= 1 ? rec(c.configuration, 1).FilterType : int16_t(kPassThru);
    // Refers into the table, so after the normalisation it shows the repaired values without being
    // fetched again.
    StageRecord& r = rec(c.configuration, c.stage);
    r.FilterType = c.filterType;
    c.prepare(r);
    NormaliseStage(table(), c.configuration, c.stage);
    c.check(r);
}

INSTANTIATE_TEST_SUITE_P(
    ConfigurationTable, Normalise,
    ::testing::Values(
        NormaliseCase{"CombFundamentalOf2HzIsRaisedToTheLowestFor1800Taps", 4, 1, 2, kComb,
                      [](StageRecord& r) { r.CombFundamental = 2.0f; },
                      [](const StageRecord& r) {
                          // In Stereo Linked the stage has 1800 taps, and the lowest fundamental
                          // is 12000 / (1800 - 99), about 7.05 Hz. The 2 Hz set above is raised to
                          // that.
                          EXPECT_FLOAT_EQ(r.CombFundamental, static_cast<float>(12000.0 / 1701.0));
                          // For the comb the half-length is simply half the stage: 900 of 1800
                          // here, and 1800 of 3600 in Mono Single below.
                          EXPECT_EQ(r.WindowHalfLength, 900);
                      }},
        NormaliseCase{"CombFundamentalOf500HzIsLoweredToTheHighest", 4, 1, 2, kComb,
                      [](StageRecord& r) { r.CombFundamental = 500.0f; },
                      [](const StageRecord& r) {
                          // The upper limit is 12000 / 99, about 121.2 Hz.
                          EXPECT_FLOAT_EQ(r.CombFundamental, static_cast<float>(12000.0 / 99.0));
                      }},
        NormaliseCase{"CombLimitFor60HzIs150Hz", 3, 1, 0, kComb,
                      [](StageRecord& r) {
                          r.CombFundamental = 60.0f;
                          r.Frequency2 = 20;
                          r.Attenuation = 5;
                          r.ModeCode = 9;
                      },
                      [](const StageRecord& r) {
                          // The limit frequency may not go below half the fundamental plus twice
                          // the fundamental: 30 + 120 = 150, so 20 is raised to 150.
                          EXPECT_EQ(r.Frequency2, 150);
                          EXPECT_EQ(r.Attenuation, 10);
                          EXPECT_EQ(r.ModeCode, 5);
                          EXPECT_EQ(r.WindowHalfLength, 1800);
                      }},
        // 61 Hz: 30.5 rounds to 30 (halves to even) and 122 stays, so the limit is 152.
        NormaliseCase{"CombLimitRoundsHalvesToEven", 3, 1, 0, kComb,
                      [](StageRecord& r) {
                          r.CombFundamental = 61.0f;
                          r.Frequency2 = 0;
                      },
                      [](const StageRecord& r) { EXPECT_EQ(r.Frequency2, 152); }},
        NormaliseCase{"BandpassNearTheTopKeepsA100HzBand", 3, 1, 0, kBandpass,
                      [](StageRecord& r) {
                          r.Frequency1 = 5350;
                          r.Frequency2 = 5360;
                      },
                      [](const StageRecord& r) {
                          // The upper edge may reach 5400 and the band must be at least 100 wide,
                          // so the lower edge stops at 5300. The upper edge is then lifted from
                          // 5360 to 5300 + 100.
                          EXPECT_EQ(r.Frequency1, 5300);
                          EXPECT_EQ(r.Frequency2, 5400);
                      }},
        NormaliseCase{"LowpassHalfLengthIsLimitedByTheStageLength", 3, 1, 1, kLowpass,
                      [](StageRecord& r) {
                          // A length of 1000 is even and is just what a lowpass needs at least, so
                          // the tap rules leave it alone and the half-length is limited by exactly
                          // this number.
                          r.StageTaps = 1000;
                          r.WindowHalfLength = 32767;
                          r.Frequency1 = 50;
                          r.Attenuation = 120;
                      },
                      [](const StageRecord& r) {
                          // The largest half-length is half the taps less one: 1000 / 2 - 1 = 499.
                          EXPECT_EQ(r.WindowHalfLength, 499);
                          EXPECT_EQ(r.Frequency1, 100);
                          EXPECT_EQ(r.Attenuation, 90);
                      }},
        NormaliseCase{"NotchHalfLengthBelow3Becomes3", 5, 1, 0, kNotch,
                      [](StageRecord& r) {
                          r.WindowHalfLength = -4;
                          r.Frequency1 = 6000;
                      },
                      [](const StageRecord& r) {
                          // The half-length has a lower limit of its own, so a negative value ends
                          // at 3 and not at 0.
                          EXPECT_EQ(r.WindowHalfLength, 3);
                          EXPECT_EQ(r.Frequency1, 5400);
                      }},
        NormaliseCase{"TwoChannelAdaptiveKeepsAZeroPredictionSpan", 1, 1, 0, kTwoChannelAdaptive,
                      [](StageRecord& r) {
                          r.PredictionSpan = 0;
                          r.ReferenceCompensation = -5;
                          r.DelayChannel = 7;
                      },
                      [](const StageRecord& r) {
                          // Zero is a valid span for the two-channel type only; the next case has
                          // the one-channel type raise the same zero to 1.
                          EXPECT_EQ(r.PredictionSpan, 0);
                          // The compensation is raised from -5 to its lower limit of 1, while the
                          // delay channel is lowered from 7 to 1.
                          EXPECT_EQ(r.ReferenceCompensation, 1);
                          EXPECT_EQ(r.DelayChannel, 1);
                      }},
        NormaliseCase{"OneChannelAdaptiveTurnsAZeroPredictionSpanIntoOne", 0, 1, 0, kOneChannelAdaptive,
                      [](StageRecord& r) { r.PredictionSpan = 0; },
                      [](const StageRecord& r) { EXPECT_EQ(r.PredictionSpan, 1); }},
        NormaliseCase{"AdaptiveTaps17On3600TapsBecomes18", 0, 1, 0, kOneChannelAdaptive,
                      [](StageRecord& r) { r.AdaptiveTaps = 17; },
                      [](const StageRecord& r) { EXPECT_EQ(r.AdaptiveTaps, 18); }},
        NormaliseCase{"AdaptiveTaps3601On3600TapsBecomes3600", 0, 1, 0, kOneChannelAdaptive,
                      [](StageRecord& r) { r.AdaptiveTaps = 3601; },
                      [](const StageRecord& r) { EXPECT_EQ(r.AdaptiveTaps, 3600); }},
        NormaliseCase{"AdaptiveTapsOfTheLargestOddValueDoNotWrap", 0, 1, 0, kOneChannelAdaptive,
                      [](StageRecord& r) {
                          // The next even number, 32768, does not fit in 16 bits and would turn
                          // negative, ending at the lower limit. Rounding in a wider type first
                          // lets the value be lowered to the 3600 taps of the stage.
                          r.AdaptiveTaps = 32767;
                          r.AdaptRate = -32768;
                      },
                      [](const StageRecord& r) {
                          EXPECT_EQ(r.AdaptiveTaps, 3600);
                          EXPECT_EQ(r.AdaptRate, 1);
                      }},
        NormaliseCase{"SpectralCurveIsHeldBetweenMinus40And0", 6, 1, 0, kSpectralEq,
                      [](StageRecord& r) {
                          // The first and last points are each pushed out at a different end of
                          // the range, and a point in between is left inside it.
                          r.SpectralEqCurve[0] = 3.5f;
                          r.SpectralEqCurve[114] = -41.0f;
                          r.SpectralEqCurve[50] = -12.5f;
                      },
                      [](const StageRecord& r) {
                          EXPECT_EQ(r.SpectralEqCurve[0], 0.0f);
                          EXPECT_EQ(r.SpectralEqCurve[114], -40.0f);
                          EXPECT_EQ(r.SpectralEqCurve[50], -12.5f);
                      }},
        NormaliseCase{"EqualizerBandsAreHeldBetween0And40", 6, 2, 1, kGraphicEq,
                      [](StageRecord& r) {
                          // Stage 2 is tested here, which needs Mono Series; in Mono Single the
                          // type would be replaced by the unused one.
                          r.EqBandAttenuation[0] = -1;
                          r.EqBandAttenuation[19] = 41;
                      },
                      [](const StageRecord& r) {
                          EXPECT_EQ(r.EqBandAttenuation[0], 0);
                          EXPECT_EQ(r.EqBandAttenuation[19], 40);
                      }},
        NormaliseCase{"ImportedNameLongerThan512CharactersIsDropped", 3, 1, 0, kImportedFile,
                      [](StageRecord& r) {
                          r.ImportFileName = QString(513, QLatin1Char('x'));
                          r.ImportCoefficients[7] = 1.5f;
                          r.ImportCoefficients[8] = -2.0f;
                      },
                      [](const StageRecord& r) {
                          // A name that is too long is dropped whole, not cut, because a shortened
                          // path would name another file. A name of exactly 512 characters is
                          // kept, as the last case shows.
                          EXPECT_TRUE(r.ImportFileName.isEmpty());
                          // Coefficients are held between -1 and 1, whatever happens to the name.
                          EXPECT_EQ(r.ImportCoefficients[7], 1.0f);
                          EXPECT_EQ(r.ImportCoefficients[8], -1.0f);
                      }},
        NormaliseCase{"NotANumberIsBroughtIntoRangeLikeAnyOtherValue", 3, 1, 1, kComb,
                      [](StageRecord& r) {
                          r.StageTaps = 1800;
                          // Every comparison with a NaN is false, so a limit written as two plain
                          // "less than" and "greater than" tests would let it through. It has to
                          // end at the lowest fundamental for 1800 taps.
                          r.CombFundamental = std::numeric_limits<float>::quiet_NaN();
                      },
                      [](const StageRecord& r) {
                          EXPECT_FLOAT_EQ(r.CombFundamental, static_cast<float>(12000.0 / 1701.0));
                      }},
        NormaliseCase{"NotANumberCoefficientBecomesZero", 3, 1, 0, kImportedFile,
                      [](StageRecord& r) { r.ImportCoefficients[5] = std::numeric_limits<float>::quiet_NaN(); },
                      [](const StageRecord& r) { EXPECT_EQ(r.ImportCoefficients[5], 0.0f); }},
        NormaliseCase{"ImportedNameOf512CharactersIsKept", 3, 1, 0, kImportedFile,
                      [](StageRecord& r) { r.ImportFileName = QString(512, QLatin1Char('x')); },
                      [](const StageRecord& r) { EXPECT_EQ(r.ImportFileName.size(), 512); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ModelTest, StereoLinkedNormalisationCopiesStage1OntoStage2)
{
    ResetAllConfigurations(*model);
    setMode(4, 2);
    // A linked configuration cannot hold the two-channel type, so stage 1 must be corrected before
    // it is copied.
    rec(4, 1).FilterType = kTwoChannelAdaptive;
    // An easily recognised value, and one that differs from stage 2, so the final comparison
    // depends on the copy being made.
    rec(4, 1).Frequency1 = 1234;
    rec(4, 2).FilterType = kComb;
    NormaliseStage(table(), 4, 1);
    EXPECT_EQ(rec(4, 1).FilterType, kPassThru);
    EXPECT_EQ(rec(4, 1).StageTaps, 1800);
    EXPECT_EQ(rec(4, 2), rec(4, 1));
}

TEST_F(ModelTest, ConfigurationWideSettingsEndUpEqualInBothStagesAndInRange)
{
    ResetAllConfigurations(*model);
    // As a damaged file could leave them: different in the two records and out of range.
    rec(3, 1).StageMode = 1;
    // Where the two records disagree, stage 1 wins and is then limited: gain setting 9 becomes 3
    // in both, not the 2 of stage 2, and hiss filter -1 becomes 0, not 5.
    rec(3, 2).StageMode = 0;
    rec(3, 1).AgcSetting = 9;
    rec(3, 2).AgcSetting = 2;
    rec(3, 1).HissFilterSetting = -1;
    rec(3, 2).HissFilterSetting = 5;
    NormaliseAll(table());
    for (int stage = 1; stage <= 2; ++stage) {
        EXPECT_EQ(rec(3, stage).StageMode, 1);
        EXPECT_EQ(rec(3, stage).AgcSetting, 3);
        EXPECT_EQ(rec(3, stage).HissFilterSetting, 0);
    }
    // New had marked stage 2 as unused. Mono Series needs both stages, so that type is bounded to
    // pass-through and the stage gets its share of the pool.
    EXPECT_EQ(rec(3, 2).FilterType, kPassThru);
    EXPECT_EQ(rec(3, 1).StageTaps + rec(3, 2).StageTaps, kTapPool);
}

// Normalising stage 2 alone must still correct the mode of the configuration, 9 to 2, and renew
// the tap split before any limit is worked out from the length.
TEST_F(ModelTest, NormalisingStage2FirstStillSeesAValidStageMode)
{
    ResetAllConfigurations(*model);
    setMode(5, 9);
    rec(5, 1).FilterType = kPassThru;
    rec(5, 2).FilterType = kComb;
    // The lowest comb fundamental is 12000 divided by the taps less 99, so a length of 99 used as
    // it stands would divide by zero. The check for a finite value guards against that.
    rec(5, 2).StageTaps = 99;  // only an invalid mode could leave such a length
    NormaliseStage(table(), 5, 2);
    EXPECT_EQ(rec(5, 1).StageMode, 2);
    EXPECT_EQ(rec(5, 2).StageTaps, 1800);
    EXPECT_TRUE(std::isfinite(rec(5, 2).CombFundamental));
}

// One pass must reach a stable state, or a settings file would change each time it is normalised.
// The configurations prepared here cover fixed, series and single modes.
TEST_F(ModelTest, NormalisingTwiceChangesNothingMore)
{
    ResetAllConfigurations(*model);
    ApplyFactoryDefaults(table(), 0);
    ApplyFactoryDefaults(table(), 1);
    setMode(3, 1);
    rec(3, 1).FilterType = kComb;
    // An odd length, so the first pass has to round it and hand the rest of the pool to stage 2.
    rec(3, 1).StageTaps = 1501;
    rec(3, 2).FilterType = kBandstop;
    setMode(6, 1);
    rec(6, 1).FilterType = kOneChannelAdaptive;
    rec(6, 2).FilterType = kNotch;
    NormaliseAll(table());
    // A full copy of the table after the first pass, because the second one works on the table in
    // place.
    const ConfigurationTable once = table();
    NormaliseAll(table());
    EXPECT_EQ(table(), once);
}

}  // namespace
}  // namespace vx
