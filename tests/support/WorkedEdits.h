#pragma once
// What the main window's controls do to the table, worked by hand from the tap budget,
// the type defaults and the normalisation rules: one table that both the model's
// functions (tests/config) and the window's handlers (tests/ui/mainwindow) are held to.
//
// Each case starts from the New settings changed by `setup`, which leaves the records
// as normalisation would (so loading them from a file changes nothing), chooses
// `choice` with one control of `configuration`, and lists in `expected` every field
// that changes.

#include "config/ConfigurationTable.h"

#include <functional>
#include <ostream>
#include <vector>

namespace vx::test {

struct WorkedEdit {
    enum class Control { StageMode, Stage1List, Stage2List };
    const char* name;
    int configuration;
    std::function<void(StageRecord& s1, StageRecord& s2)> setup;
    Control control;
    int16_t choice;  // the stage mode, or the list item (= filter type code)
    std::function<void(StageRecord& s1, StageRecord& s2)> expected;
};

// Named in test output instead of printed as bytes.
inline void PrintTo(const WorkedEdit& e, std::ostream* os)
{
    *os << e.name;
}

// A configuration-wide setting as it stands in both records.
inline void setWide(StageRecord& s1, StageRecord& s2, int16_t StageRecord::*field, int16_t value)
{
    s1.*field = value;
    s2.*field = value;
}

// New settings, configurable configurations: stage 1 "Pass Thru" with the whole pool,
// stage 2 not used with none, every other field 0. Mono Series with two Pass Thru
// stages: stage 1 holds 3600 - 1000 = 2600 taps (a fixed type needs 1000), stage 2 1000.
inline void monoSeriesPassThru(StageRecord& s1, StageRecord& s2)
{
    setWide(s1, s2, &StageRecord::StageMode, 1);
    s2.FilterType = kPassThru;
    s1.StageTaps = 2600;
    s2.StageTaps = 1000;
}

inline const std::vector<WorkedEdit>& workedEdits()
{
    using Control = WorkedEdit::Control;
    static const std::vector<WorkedEdit> edits = {

        {"LowpassOnAMonoSingleStageGetsThePoolAndHalfLength899", 3, [](StageRecord&, StageRecord&) {},
         Control::Stage1List, kLowpass,
         [](StageRecord& s1, StageRecord&) {
             s1.FilterType = kLowpass;
             s1.Frequency1 = 2500;
             s1.Attenuation = 60;
             s1.WindowHalfLength = 899;  // ((3600 - 1) / 2) / 2 = 1799 / 2
         }},
        {"LowpassInMonoSeriesGetsHalfThePoolAndHalfLength449", 3, monoSeriesPassThru,
         Control::Stage1List, kLowpass,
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
         Control::Stage2List, kOneChannelAdaptive,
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
         Control::Stage1List, kTwoChannelAdaptive,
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
         Control::Stage1List, kNotch,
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
         Control::Stage2List, kImportedFile,
         [](StageRecord& s1, StageRecord& s2) {
             s1.StageTaps = 1800;
             s2.FilterType = kImportedFile;
             s2.StageTaps = 1800;
             s2.ImportFileName.clear();
             s2.ImportCoefficients.fill(0.0f);
             s2.ImportCoefficients[0] = 1.0f;
         }},
        {"MonoSeriesOnConfiguration0SplitsThePoolAndClampsTheNewStage2", 0, [](StageRecord&, StageRecord&) {},
         Control::StageMode, 1,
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
             s1.AdaptRate = 16;
             s1.AdaptAlgorithm = s1.CrashDetect = s1.ModeCode = s1.ProcessorOutput = 1;
             s1.ReferenceCompensation = 1;
             s2.FilterType = kLowpass;
             s2.Frequency1 = 2500;
             s2.Attenuation = 60;
             s2.WindowHalfLength = 449;
         },
         Control::StageMode, 2,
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
         Control::StageMode, 0,
         [](StageRecord& s1, StageRecord& s2) {
             setWide(s1, s2, &StageRecord::StageMode, 0);
             s1.StageTaps = 3600;  // the half-length 449 stays: it is within (3600 - 1) / 2
             s2.FilterType = kStageNotUsed;
             s2.StageTaps = 0;
         }},
        {"TheModeAlreadyChosenKeepsTheSplit", 3, monoSeriesPassThru,
         Control::StageMode, 1,
         [](StageRecord&, StageRecord&) {}},
    };
    return edits;
}

}  // namespace vx::test
