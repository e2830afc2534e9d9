#pragma once
// What the main window's controls do to the table, as plain functions on it: the
// window calls one of these and redraws. Each keeps the tap budget and the records'
// ranges as the normalisation defines them.

#include "config/ConfigurationTable.h"

#include <cstdint>

namespace vx {

// "Stage Mode" option: writes `stageMode` into both records of the configuration,
// resets the tap split and normalises stage 1 (which in Stereo Linked also copies it
// onto stage 2), then stage 2 unless the mode is Stereo Linked. Choosing the mode the
// configuration already has changes nothing (it would lose the tap split) and
// returns false.
bool ChooseStageMode(ConfigurationTable& table, int configuration, int16_t stageMode);

// A stage list's item: the stage's FilterType becomes `filterType`, the tap split is
// reset, the stage gets its type's defaults and the other stage is normalised. In
// Stereo Linked a type chosen for stage 1 becomes stage 2's type too (only the type:
// the linked stage takes the rest when it is next normalised).
void ChooseFilterType(ConfigurationTable& table, int configuration, int stage, int16_t filterType);

// One of the configuration-wide settings held in both records (`LimiterSetting`,
// `HpfSetting`, `HissFilterSetting`, `AgcSetting`): writes `value` into both.
void SetConfigurationSetting(ConfigurationTable& table, int configuration, int16_t StageRecord::*setting,
                             int16_t value);

}  // namespace vx
