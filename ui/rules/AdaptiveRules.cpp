/*
 * Converts adaptive-stage settings between a StageRecord and the values a dialog edits. fromRecord
 * loads the values, saveTo writes them back in the record's codes, and differsFrom runs saveTo on
 * a copy to decide whether anything changed. Two free helpers limit a filter size and format
 * sample counts as time.
 */
#include "AdaptiveRules.h"

#include <algorithm>

namespace vx {

int adaptiveFilterSize(int value, int stageTaps)
{
    // Both helpers change the local `value` in place. The upper limit is never below the minimum,
    // so a stage shorter than 16 taps still yields the valid range 16..16.
    RoundUpToEven(value);
    ClampToRange(value, kMinimumAdaptiveTaps, std::max(stageTaps, kMinimumAdaptiveTaps));
    return value;
}

QString millisecondsText(int samples, int sampleRate)
{
    // The 1000.0 makes the arithmetic floating point, which keeps fractions and avoids integer
    // overflow; sampleRate must not be 0.
    const double ms = samples * 1000.0 / sampleRate;
    return QStringLiteral("%1").arg(ms, 8, 'f', 3, QLatin1Char('0'));
}

AdaptiveValues AdaptiveValues::fromRecord(const StageRecord& r)
{
    AdaptiveValues v;
    v.filterSize = r.AdaptiveTaps;
    v.span = r.PredictionSpan;
    v.adaptRate = r.AdaptRate;
    v.modeCode = r.ModeCode;
    v.processorOutput = r.ProcessorOutput;
    v.adaptAlgorithm = r.AdaptAlgorithm;
    v.crashDetect = r.CrashDetect != 0;
    v.delayChannel = r.DelayChannel;
    v.referenceCompensation = r.ReferenceCompensation != 0;
    return v;
}

bool AdaptiveValues::differsFrom(const StageRecord& r, bool twoChannel) const
{
    // Comparing after saveTo means that codes it rewrites count as changes: a stored ModeCode of 0
    // is saved as 2, so an untouched dialog still differs.
    StageRecord edited = r;
    saveTo(edited, twoChannel);
    return edited.AdaptiveTaps != r.AdaptiveTaps || edited.PredictionSpan != r.PredictionSpan
           || edited.AdaptRate != r.AdaptRate || edited.ModeCode != r.ModeCode
           || edited.ProcessorOutput != r.ProcessorOutput || edited.AdaptAlgorithm != r.AdaptAlgorithm
           || edited.CrashDetect != r.CrashDetect || edited.DelayChannel != r.DelayChannel
           || edited.ReferenceCompensation != r.ReferenceCompensation;
}

void AdaptiveValues::saveTo(StageRecord& r, bool twoChannel) const
{
    r.AdaptiveTaps = static_cast<int16_t>(filterSize);
    r.PredictionSpan = static_cast<int16_t>(span);
    r.AdaptRate = static_cast<int16_t>(adaptRate);
    r.CrashDetect = crashDetect ? 1 : 0;
    // An option group stores 1 for its first option and 2 otherwise.
    r.ModeCode = modeCode == 1 ? 1 : 2;
    r.ProcessorOutput = processorOutput == 1 ? 1 : 2;
    r.AdaptAlgorithm = adaptAlgorithm == 1 ? 1 : 2;
    // For one channel these two fields keep the record's values, so they can never make
    // differsFrom true.
    if (twoChannel) {
        r.ReferenceCompensation = referenceCompensation ? 1 : 0;
        r.DelayChannel = delayChannel == 0 ? 0 : 1;
    }
}

}  // namespace vx
