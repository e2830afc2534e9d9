/*
 * Applies the window's edits by writing the chosen value, resetting the tap split and then
 * normalising, in that order, since the split depends on the mode and the normalisation on both.
 */
#include "ConfigurationEdits.h"

namespace vx {

bool ChooseStageMode(ConfigurationTable& table, int configuration, int16_t stageMode)
{
    if (table.at(configuration, 1).StageMode == stageMode)
        return false;
    SetConfigurationSetting(table, configuration, &StageRecord::StageMode, stageMode);
    ResetTapSplit(table, configuration);
    NormaliseStage(table, configuration, 1);  // Stereo Linked: also copies stage 1 onto stage 2
    if (stageMode != 2)
        NormaliseStage(table, configuration, 2);
    return true;
}

void ChooseFilterType(ConfigurationTable& table, int configuration, int stage, int16_t filterType)
{
    table.at(configuration, stage).FilterType = filterType;
    // Before the defaults, which read StageTaps: a lowpass on 1800 taps gets half-length 449.
    ResetTapSplit(table, configuration);
    ApplyTypeDefaults(table, configuration, stage);
    NormaliseStage(table, configuration, stage == 1 ? 2 : 1);
    // Normalising stage 2 above does not copy stage 1 onto it, so the type is carried over here.
    if (stage == 1 && table.at(configuration, 1).StageMode == 2)
        table.at(configuration, 2).FilterType = filterType;
}

void SetConfigurationSetting(ConfigurationTable& table, int configuration, int16_t StageRecord::*setting,
                             int16_t value)
{
    table.at(configuration, 1).*setting = value;
    table.at(configuration, 2).*setting = value;
}

}  // namespace vx
