#pragma once
// The words the operator sees for a configuration and its stages, as the main
// window, the stage dialogs and the equalizer editors show them: tab captions,
// filter type captions, option captions, slider captions with their units, and
// the readout formulas of the fixed-filter dialogs. Used by the texts that describe
// a configuration outside its windows (the response readouts, the settings
// comparison), so they speak the dialogs' language.

#include "config/ConfigurationTable.h"

#include <QString>

#include <cstdint>

namespace vx {

// Tab caption of configuration 0..6: "1 CH Adaptive", "2 CH Adaptive", "1 CH Stereo",
// "A" .. "D"; empty outside 0..6.
QString configurationCaption(int configuration);

// Caption of a filter type in the stage lists: "1 CH Adaptive", "Lowpass", ...
// "2 CH Adaptive"; "(not used)" for 13; "type N" for a code outside 0..13.
QString filterTypeCaption(int16_t filterType);

// Option captions of the configuration-wide settings, by stored value; "N" (the
// number itself) for a value without a caption.
QString stageModeCaption(int16_t stageMode);          // "Mono Single", "Mono Series", "Stereo Linked"
QString limiterCaption(int16_t limiterSetting);       // "Limiter Out", "Limiter In"
QString hpfCaption(int16_t hpfSetting);               // "No HPF", "Input HPF", "Output HPF"
QString hissFilterCaption(int16_t hissFilterSetting); // "No Lowpass Filter", "2500 Hz Cutoff", ...
QString agcCaption(int16_t agcSetting);               // "No AGC", "10 dB AGC", ...

// Nominal cutoff of the hiss (lowpass) filter in Hz for settings 1..6 (2500 .. 5000);
// 0 for "No Lowpass Filter" and any other value.
int hissFilterCutoffHz(int16_t hissFilterSetting);

// Readouts of the fixed-filter dialogs, in double precision; fs in Hz.
double transitionSlopeDbPerOctave(int halfLength, double cutoffHz, int fs);  // (2h - 1) * 37 * f / (3 fs) + 0.5
double notchWidthReadoutHz(int halfLength, int fs);                         // 3 fs / (2 (h + 1)) + 0.5
double slotWidthReadoutHz(int halfLength, int fs);                          // 1.709 fs / (2 (h + 1)) + 0.5
// The readouts' number patterns: "0" (whole) and "0.00" (hundredths).
QString formatWholeReadout(double value);
QString formatHundredthsReadout(double value);

}  // namespace vx
