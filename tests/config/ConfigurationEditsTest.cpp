// What the main window's controls do to the table: the stage mode, a stage's filter
// type (the cases worked by hand in tests/support/WorkedEdits.h, which the window's
// handlers are held to as well) and the configuration-wide settings.

#include "config/ConfigurationEdits.h"

#include "tests/support/WorkedEdits.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace vx {
namespace {

// The record fields a difference is reported by; the arrays are compared whole.
struct Field {
    const char* name;
    // A pointer to member: one loop can read the same field from two records, and the name above
    // labels it in the message.
    int16_t StageRecord::*member;
};
// This list only serves the wording of failures. A field left out of it is still compared by the
// table's own equality, so it cannot hide a difference.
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
        // Stages count from 1, while configurations count from 0.
        for (int s = 1; s <= 2; ++s) {
            const StageRecord& a = actual.at(c, s);
            const StageRecord& e = expected.at(c, s);
            const std::string where = "configuration " + std::to_string(c) + " stage " + std::to_string(s) + " ";
            for (const Field& f : kFields) {
                if (a.*f.member != e.*f.member)
                    out += where + f.name + ": " + std::to_string(a.*f.member) + ", expected "
                           + std::to_string(e.*f.member) + "; ";
            }
            // Record equality covers names, floats and arrays, which the loop above does not. The
            // general text is added only while nothing has been reported yet, so it never follows
            // a more exact message.
            if (!(a == e) && out.empty())
                out += where + "differs in a name, a float or an array; ";
        }
    }
    return out;
}

// Returned by value, so each caller edits a model of its own that starts in the state New leaves.
Model newSettings()
{
    Model m;
    ResetAllConfigurations(m);
    return m;
}

using test::WorkedEdit;

class ConfigurationEdit : public ::testing::TestWithParam<WorkedEdit> {};

// The expectation is a copy of the table with only the worked fields changed. Comparing whole
// tables then also proves that no other field and no other configuration moved.
TEST_P(ConfigurationEdit, ChangesExactlyTheWorkedFields)
{
    const WorkedEdit& c = GetParam();
    Model m = newSettings();
    c.setup(m.table.at(c.configuration, 1), m.table.at(c.configuration, 2));
    // Has to be copied after setup and before the edit: earlier it would lack the prepared state,
    // later it would contain the result under test.
    ConfigurationTable expected = m.table;
    c.expected(expected.at(c.configuration, 1), expected.at(c.configuration, 2));

    switch (c.control) {
    case WorkedEdit::Control::StageMode:
        ChooseStageMode(m.table, c.configuration, c.choice);
        break;
    case WorkedEdit::Control::Stage1List:
        ChooseFilterType(m.table, c.configuration, 1, c.choice);
        break;
    case WorkedEdit::Control::Stage2List:
        ChooseFilterType(m.table, c.configuration, 2, c.choice);
        break;
    }
    // Equality decides the outcome; differences() only explains a failure.
    EXPECT_TRUE(m.table == expected) << differences(m.table, expected);
}

INSTANTIATE_TEST_SUITE_P(ConfigurationEdits, ConfigurationEdit, ::testing::ValuesIn(test::workedEdits()),
                         [](const ::testing::TestParamInfo<WorkedEdit>& info) { return std::string(info.param.name); });

// The return value reports a real change, not a valid choice: going from mode 0 to 0 gives false,
// 0 to 1 true, and repeating 1 false again.
TEST(ConfigurationEdits, ChoosingTheStageModeSaysWhetherItChangedAnything)
{
    Model m = newSettings();
    EXPECT_FALSE(ChooseStageMode(m.table, 3, 0)) << "New leaves configuration A in Mono Single";
    EXPECT_TRUE(ChooseStageMode(m.table, 3, 1));
    EXPECT_FALSE(ChooseStageMode(m.table, 3, 1));
}

struct SettingCase {
    const char* name;
    // Lets one test body serve every setting, since the function under test takes the field as a
    // pointer to member as well.
    int16_t StageRecord::*field;
    int16_t value;
};

class ConfigurationSetting : public ::testing::TestWithParam<SettingCase> {};

TEST_P(ConfigurationSetting, IsWrittenIntoBothRecordsAndNothingElse)
{
    const SettingCase& c = GetParam();
    Model m = newSettings();
    ConfigurationTable expected = m.table;
    // The expectation is written by the test helper into both records, independently of the
    // function being tested.
    test::setWide(expected.at(4, 1), expected.at(4, 2), c.field, c.value);
    SetConfigurationSetting(m.table, 4, c.field, c.value);
    EXPECT_TRUE(m.table == expected) << differences(m.table, expected);
}

// New leaves these four fields at 0 in configuration 4. Each value here is nonzero, so a call that
// did nothing would fail.
INSTANTIATE_TEST_SUITE_P(ConfigurationEdits, ConfigurationSetting,
                         ::testing::Values(SettingCase{"LimiterIn", &StageRecord::LimiterSetting, 1},
                                           SettingCase{"OutputHpf", &StageRecord::HpfSetting, 2},
                                           SettingCase{"HissFilter4500Hz", &StageRecord::HissFilterSetting, 5},
                                           SettingCase{"Agc30dB", &StageRecord::AgcSetting, 3}),
                         [](const ::testing::TestParamInfo<SettingCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vx
