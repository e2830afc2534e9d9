// What the main window's controls do to the table: the stage mode, a stage's filter
// type and the configuration-wide settings. Every expected value is worked by hand
// from the tap budget, the type defaults and the normalisation rules, starting from
// the New settings with the changes each case makes.

#include "config/ConfigurationEdits.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

namespace vx {
namespace {

// The record fields a difference is reported by; the arrays are compared whole.
struct Field {
    const char* name;
    int16_t StageRecord::*member;
};
const Field kFields[] = {
    {"FilterType", &StageRecord::FilterType},         {"StageMode", &StageRecord::StageMode},
    {"StageTaps", &StageRecord::StageTaps},           {"AdaptiveTaps", &StageRecord::AdaptiveTaps},
    {"AdaptAlgorithm", &StageRecord::AdaptAlgorithm}, {"CrashDetect", &StageRecord::CrashDetect},
    {"PredictionSpan", &StageRecord::PredictionSpan}, {"AdaptRate", &StageRecord::AdaptRate},
    {"ModeCode", &StageRecord::ModeCode},             {"ProcessorOutput", &StageRecord::ProcessorOutput},
    {"DelayChannel", &StageRecord::DelayChannel},     {"ReferenceCompensation", &StageRecord::ReferenceCompensation},
    {"Frequency1", &StageRecord::Frequency1},         {"Frequency2", &StageRecord::Frequency2},
    {"WindowHalfLength", &StageRecord::WindowHalfLength}, {"Attenuation", &StageRecord::Attenuation},
    {"AgcSetting", &StageRecord::AgcSetting},         {"LimiterSetting", &StageRecord::LimiterSetting},
    {"HpfSetting", &StageRecord::HpfSetting},         {"HissFilterSetting", &StageRecord::HissFilterSetting},
};

// "configuration 3 stage 1 StageTaps: 1800, expected 3600; ..." for every difference.
std::string differences(const ConfigurationTable& actual, const ConfigurationTable& expected)
{
    std::string out;
    for (int c = 0; c < kConfigurationCount; ++c) {
        for (int s = 1; s <= 2; ++s) {
            const StageRecord& a = actual.at(c, s);
            const StageRecord& e = expected.at(c, s);
            const std::string where = "configuration " + std::to_string(c) + " stage " + std::to_string(s) + " ";
            for (const Field& f : kFields) {
                if (a.*f.member != e.*f.member)
                    out += where + f.name + ": " + std::to_string(a.*f.member) + ", expected "
                           + std::to_string(e.*f.member) + "; ";
            }
            if (!(a == e) && out.empty())
                out += where + "differs in a name, a float or an array; ";
        }
    }
    return out;
}

Model newSettings()
{
    Model m;
    ResetAllConfigurations(m);
    return m;
}

// A configuration-wide setting as it stands in both records.
void setWide(StageRecord& s1, StageRecord& s2, int16_t StageRecord::*field, int16_t value)
{
    s1.*field = value;
    s2.*field = value;
}

struct EditCase {
    const char* name;
    int configuration;
    std::function<void(StageRecord& s1, StageRecord& s2)> setup;  // on the New settings
    std::function<void(ConfigurationTable&)> edit;
    std::function<void(StageRecord& s1, StageRecord& s2)> expected;  // what changes, worked by hand
};

void PrintTo(const EditCase& c, std::ostream* os)
{
    *os << c.name;
}

// New settings, configurable configurations: stage 1 "Pass Thru" with the whole pool,
// stage 2 not used with none, every other field 0. Mono Series with two Pass Thru
// stages: stage 1 holds 3600 - 1000 = 2600 taps (a fixed type needs 1000), stage 2 1000.
void monoSeriesPassThru(StageRecord& s1, StageRecord& s2)
{
    setWide(s1, s2, &StageRecord::StageMode, 1);
    s2.FilterType = kPassThru;
    s1.StageTaps = 2600;
    s2.StageTaps = 1000;
}

const EditCase kEdits[] = {
    {"LowpassOnAMonoSingleStageGetsThePoolAndHalfLength899", 3, [](StageRecord&, StageRecord&) {},
     [](ConfigurationTable& t) { ChooseFilterType(t, 3, 1, kLowpass); },
     [](StageRecord& s1, StageRecord&) {
         s1.FilterType = kLowpass;
         s1.Frequency1 = 2500;
         s1.Attenuation = 60;
         s1.WindowHalfLength = 899;  // ((3600 - 1) / 2) / 2 = 1799 / 2
     }},
    {"LowpassInMonoSeriesGetsHalfThePoolAndHalfLength449", 3, monoSeriesPassThru,
     [](ConfigurationTable& t) { ChooseFilterType(t, 3, 1, kLowpass); },
     [](StageRecord& s1, StageRecord& s2) {
         s1.FilterType = kLowpass;
         s1.StageTaps = 1800;  // the split is reset to 1800 / 1800, within 1000..2600
         s2.StageTaps = 1800;
         s1.Frequency1 = 2500;
         s1.Attenuation = 60;
         s1.WindowHalfLength = 449;  // ((1800 - 1) / 2) / 2 = 899 / 2
     }},
    {"AdaptiveStage2ResetsTheSplitAndLimitsStage1sHalfLength", 3,
     [](StageRecord& s1, StageRecord& s2) {
         setWide(s1, s2, &StageRecord::StageMode, 1);
         s1.FilterType = s2.FilterType = kLowpass;
         s1.StageTaps = 2400;
         s2.StageTaps = 1200;
         s1.Frequency1 = 2500;
         s1.Attenuation = 60;
         s1.WindowHalfLength = 1100;  // within (2400 - 1) / 2 = 1199
         s2.Frequency1 = 3000;
         s2.Attenuation = 40;
         s2.WindowHalfLength = 200;
     },
     [](ConfigurationTable& t) { ChooseFilterType(t, 3, 2, kOneChannelAdaptive); },
     [](StageRecord& s1, StageRecord& s2) {
         s1.StageTaps = 1800;
         s1.WindowHalfLength = 899;  // (1800 - 1) / 2: the half-length rule's limit
         s2.FilterType = kOneChannelAdaptive;
         s2.StageTaps = 1800;
         s2.AdaptiveTaps = 1024;  // 1800 taps are not below 1024
         s2.PredictionSpan = 2;
         s2.AdaptRate = 8;
         s2.ModeCode = 1;
         s2.AdaptAlgorithm = 1;
         s2.CrashDetect = 1;
         s2.ProcessorOutput = 1;
     }},
    {"TwoChannelAdaptiveStage1UsesAllOfItsHalfAsFilterSize", 4, monoSeriesPassThru,
     [](ConfigurationTable& t) { ChooseFilterType(t, 4, 1, kTwoChannelAdaptive); },
     [](StageRecord& s1, StageRecord& s2) {
         s1.FilterType = kTwoChannelAdaptive;
         s1.StageTaps = 1800;  // 16..2600 allows the reset split
         s2.StageTaps = 1800;
         s1.AdaptiveTaps = 1800;  // 1800 is not below 1800
         s1.PredictionSpan = 100;
         s1.AdaptRate = 16;
         s1.AdaptAlgorithm = 1;
         s1.CrashDetect = 1;
         s1.ModeCode = 1;
         s1.ProcessorOutput = 1;
         s1.ReferenceCompensation = 1;
         s1.DelayChannel = 0;
     }},
    {"StereoLinkedNotchOnStage1MakesStage2ANotchButNotItsDefaults", 5,
     [](StageRecord& s1, StageRecord& s2) {
         setWide(s1, s2, &StageRecord::StageMode, 2);
         s2.FilterType = kPassThru;
         s1.StageTaps = s2.StageTaps = 1800;
     },
     [](ConfigurationTable& t) { ChooseFilterType(t, 5, 1, kNotch); },
     [](StageRecord& s1, StageRecord& s2) {
         s1.FilterType = kNotch;
         s1.Frequency1 = 400;
         s1.Attenuation = 60;
         s1.WindowHalfLength = 449;  // ((1800 - 1) / 2) / 2
         s2.FilterType = kNotch;     // the type only: Frequency1 stays 0 until stage 2 is normalised
     }},
    {"ImportedFileOnStage2StartsAsAUnitImpulseWithoutAName", 6,
     [](StageRecord& s1, StageRecord& s2) {
         monoSeriesPassThru(s1, s2);
         s2.ImportFileName = QStringLiteral("old.txt");
         s2.ImportCoefficients[5] = 0.5f;
     },
     [](ConfigurationTable& t) { ChooseFilterType(t, 6, 2, kImportedFile); },
     [](StageRecord& s1, StageRecord& s2) {
         s1.StageTaps = 1800;
         s2.FilterType = kImportedFile;
         s2.StageTaps = 1800;
         s2.ImportFileName.clear();
         s2.ImportCoefficients.fill(0.0f);
         s2.ImportCoefficients[0] = 1.0f;
     }},
    {"MonoSeriesOnConfiguration0SplitsThePoolAndClampsTheNewStage2", 0, [](StageRecord&, StageRecord&) {},
     [](ConfigurationTable& t) { EXPECT_TRUE(ChooseStageMode(t, 0, 1)); },
     [](StageRecord& s1, StageRecord& s2) {
         setWide(s1, s2, &StageRecord::StageMode, 1);
         s1.StageTaps = 1800;  // AdaptiveTaps 1024 fits
         // Stage 2 was unused with every field 0: now a 1 CH Adaptive stage, brought
         // into range field by field (no type defaults).
         s2.FilterType = kOneChannelAdaptive;
         s2.StageTaps = 1800;
         s2.AdaptiveTaps = 16;  // 0 is below 16
         s2.AdaptAlgorithm = 1;
         s2.PredictionSpan = 1;  // a 1-channel stage predicts at least 1 sample ahead
         s2.AdaptRate = 1;
         s2.ModeCode = 1;
         s2.ProcessorOutput = 1;
     }},
    {"StereoLinkedTurnsATwoChannelStage1IntoPassThruAndCopiesIt", 4,
     [](StageRecord& s1, StageRecord& s2) {
         setWide(s1, s2, &StageRecord::StageMode, 1);
         s1.FilterType = kTwoChannelAdaptive;
         s1.StageTaps = s2.StageTaps = 1800;
         s1.AdaptiveTaps = 1800;
         s1.PredictionSpan = 100;
         s2.FilterType = kLowpass;
         s2.Frequency1 = 2500;
         s2.Attenuation = 60;
         s2.WindowHalfLength = 449;
     },
     [](ConfigurationTable& t) { EXPECT_TRUE(ChooseStageMode(t, 4, 2)); },
     [](StageRecord& s1, StageRecord& s2) {
         s1.StageMode = 2;
         s1.FilterType = kPassThru;  // Stereo Linked offers no 2 CH Adaptive
         s2 = s1;
     }},
    {"MonoSingleLeavesStage2UnusedAndGivesStage1ThePool", 3,
     [](StageRecord& s1, StageRecord& s2) {
         setWide(s1, s2, &StageRecord::StageMode, 1);
         s1.FilterType = kLowpass;
         s2.FilterType = kNotch;
         s1.StageTaps = s2.StageTaps = 1800;
         s1.Frequency1 = 2500;
         s2.Frequency1 = 400;
         s1.Attenuation = s2.Attenuation = 60;
         s1.WindowHalfLength = s2.WindowHalfLength = 449;
     },
     [](ConfigurationTable& t) { EXPECT_TRUE(ChooseStageMode(t, 3, 0)); },
     [](StageRecord& s1, StageRecord& s2) {
         setWide(s1, s2, &StageRecord::StageMode, 0);
         s1.StageTaps = 3600;  // the half-length 449 stays: it is within (3600 - 1) / 2
         s2.FilterType = kStageNotUsed;
         s2.StageTaps = 0;
     }},
    {"TheModeAlreadyChosenKeepsTheSplit", 3, monoSeriesPassThru,
     [](ConfigurationTable& t) { EXPECT_FALSE(ChooseStageMode(t, 3, 1)); },
     [](StageRecord&, StageRecord&) {}},
    {"LimiterInIsWrittenIntoBothRecords", 4, [](StageRecord&, StageRecord&) {},
     [](ConfigurationTable& t) { SetConfigurationSetting(t, 4, &StageRecord::LimiterSetting, 1); },
     [](StageRecord& s1, StageRecord& s2) { setWide(s1, s2, &StageRecord::LimiterSetting, 1); }},
    {"OutputHpfIsWrittenIntoBothRecords", 4, [](StageRecord&, StageRecord&) {},
     [](ConfigurationTable& t) { SetConfigurationSetting(t, 4, &StageRecord::HpfSetting, 2); },
     [](StageRecord& s1, StageRecord& s2) { setWide(s1, s2, &StageRecord::HpfSetting, 2); }},
    {"HissFilterIsWrittenIntoBothRecords", 4, [](StageRecord&, StageRecord&) {},
     [](ConfigurationTable& t) { SetConfigurationSetting(t, 4, &StageRecord::HissFilterSetting, 5); },
     [](StageRecord& s1, StageRecord& s2) { setWide(s1, s2, &StageRecord::HissFilterSetting, 5); }},
    {"AgcIsWrittenIntoBothRecords", 4, [](StageRecord&, StageRecord&) {},
     [](ConfigurationTable& t) { SetConfigurationSetting(t, 4, &StageRecord::AgcSetting, 3); },
     [](StageRecord& s1, StageRecord& s2) { setWide(s1, s2, &StageRecord::AgcSetting, 3); }},
};

class ConfigurationEdit : public ::testing::TestWithParam<EditCase> {};

TEST_P(ConfigurationEdit, ChangesExactlyTheWorkedFields)
{
    const EditCase& c = GetParam();
    Model m = newSettings();
    c.setup(m.table.at(c.configuration, 1), m.table.at(c.configuration, 2));
    ConfigurationTable expected = m.table;
    c.expected(expected.at(c.configuration, 1), expected.at(c.configuration, 2));

    c.edit(m.table);
    EXPECT_TRUE(m.table == expected) << differences(m.table, expected);
}

INSTANTIATE_TEST_SUITE_P(ConfigurationEdits, ConfigurationEdit, ::testing::ValuesIn(kEdits),
                         [](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vx
