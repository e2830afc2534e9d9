#pragma once
// The rules of the adaptive stage dialogs (one- and two-channel) without widgets:
// the filter-size rule, the millisecond readouts, the values being edited and the
// close rules.

#include "config/ConfigurationTable.h"

#include <QString>

namespace vx {

constexpr int kMinimumAdaptiveTaps = 16;
constexpr int kFilterSizeLargeStep = 50;
constexpr int kSpanMaximum = 999;
constexpr int kAdaptRateMaximum = 32767;
constexpr int kAdaptRateLargeStep = 100;

// A filter size as the scroll bar may hold it: made even, then limited to
// 16 .. stageTaps.
int adaptiveFilterSize(int value, int stageTaps);
// Samples as milliseconds at `sampleRate`, "0000.000" (1024 at 12000 Hz: "0085.333").
QString millisecondsText(int samples, int sampleRate);

// The values of an adaptive dialog from load to close. Option values are the
// record's codes (ModeCode 1 Auto / 2 Fixed, ...).
struct AdaptiveValues {
    int filterSize = 0;
    int span = 0;  // prediction span (one channel) or delay (two channels)
    int adaptRate = 0;
    int modeCode = 1;
    int processorOutput = 1;
    int adaptAlgorithm = 1;
    bool crashDetect = false;
    int delayChannel = 0;             // two channels only
    bool referenceCompensation = false;  // two channels only

    static AdaptiveValues fromRecord(const StageRecord& record);
    // Compares what the dialog shows; the two-channel fields only when `twoChannel`.
    bool differsFrom(const StageRecord& record, bool twoChannel) const;
    void saveTo(StageRecord& record, bool twoChannel) const;
};

}  // namespace vx
