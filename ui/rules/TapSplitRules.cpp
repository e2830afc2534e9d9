/*
 * Holds the wording and arithmetic of the tap dialog as functions without state: tapSplitLimits()
 * gives the range that tapSplitFor() fits a slider value into, and tapBarLayout() turns two tap
 * counts into drawing positions.
 */
#include "TapSplitRules.h"

#include <algorithm>

namespace vx {

QString tapSplitInformationText()
{
    return QStringLiteral("The Vorantix IV has a total number of ") + QString::number(kTapPool)
           + QStringLiteral(" taps.   These taps can be dynamically distributed between the two filter stages when "
                            "an adaptive type filter is used in a Mono Series configuration.  Use the slide bar to "
                            "change the distribution of filter taps between the two stages.   Fixed filters need at "
                            "least 1000 taps while Adaptive filters need at least 16.");
}

QString tapSplitCaption(int configuration)
{
    return QStringLiteral("Adjust Maximum Filter Size For Filter ") + QString::number(configuration + 1);
}

TapSplitLimits tapSplitLimits(int16_t stage1Type, int16_t stage2Type)
{
    const int stage2Minimum = stage2Type == kOneChannelAdaptive ? 16 : 1000;
    // With the pool of 3600 taps, a stage 2 minimum of 16 leaves stage 1 at most 3584, and one of
    // 1000 leaves it 2600.
    return {MinimumStageTaps(stage1Type), kTapPool - stage2Minimum};
}

int tapSplitFor(int sliderValue, TapSplitLimits limits)
{
    RoundUpToEven(sliderValue);
    // Clamping last keeps the result inside the limits when rounding up passes the maximum.
    ClampToRange(sliderValue, limits.minimum, limits.maximum);
    return sliderValue;
}

TapBarLayout tapBarLayout(int stage1Taps, int stage2Taps, double label1Width, double label2Width,
                          double pictureWidth)
{
    TapBarLayout l;
    l.bar1Left = 0;
    l.bar1Width = stage1Taps;
    l.bar2Left = stage1Taps;
    l.bar2Width = stage2Taps;
    l.label1Left = std::max(kBarLabelMargin, (l.bar1Width - label1Width) / 2.0);
    const double centred2 = l.bar2Left + (l.bar2Width - label2Width) / 2.0;
    // With stage 1 at 3300, stage 2 at 300 and a label 400 wide, centring gives 3250 but the
    // margin allows 3150, so the label starts at 3150.
    l.label2Left = std::min(centred2, pictureWidth - kBarLabelMargin - label2Width);
    return l;
}

QString tapBarLabel(int stage, int taps)
{
    return QStringLiteral("Stage %1 %2").arg(stage).arg(taps);
}

}  // namespace vx
