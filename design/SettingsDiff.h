#pragma once
// What differs between two sessions, in the words of the windows that edit it: one
// line per setting, by configuration and stage, with the dialogs' captions and units
// ("B, stage 1: Lowpass Cutoff Frequency 2500 Hz → 3000 Hz"). Equalizer curves and
// imported coefficients are summarised (how many bands, points or taps differ, and
// the largest difference). Settings a stage's filter type does not use are counted
// in one line, since the files (and, for the adaptive fields, the image's section
// headers) still differ.
//
// Compare sessions as Open leaves them (normalised): stage 2 of a Stereo Linked
// configuration is then a copy of stage 1 and is not compared again, and a stage 2
// that neither session uses is skipped.

#include "config/ConfigurationTable.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace vx {

struct SettingsDifference {
    int configuration = -1;  // 0..6; -1 for the program-wide settings (port, panel lock)
    int stage = 0;           // 1..2; 0 for a configuration-wide setting
    QString text;            // the whole line, prefix included
};

// Every difference from `a` to `b`: program-wide settings first, then configuration
// 0..6, each with its configuration-wide settings, then stage 1 and stage 2. Empty
// when the sessions are equal in everything a settings file keeps.
std::vector<SettingsDifference> CompareSessions(const Model& a, const Model& b);

// The lines of CompareSessions, in order.
QStringList settingsDifferenceLines(const std::vector<SettingsDifference>& differences);

}  // namespace vx
