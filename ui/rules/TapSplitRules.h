#pragma once
// The rules of the tap distribution dialog without widgets: the limits of stage 1's
// share of the pool, the slider rule, the information text and the layout of the
// bar picture (in taps: the picture is 3600 units wide).

#include "config/ConfigurationTable.h"

#include <QString>

namespace vx {

constexpr int kTapSplitSmallStep = 2;
constexpr int kTapSplitLargeStep = 100;
constexpr int kEqualSplit = kTapPool / 2;
constexpr double kBarLabelMargin = 50.0;  // units a label keeps from the picture's edge

// The information text shown at the top of the dialog.
QString tapSplitInformationText();
// "Adjust Maximum Filter Size For Filter " and configuration + 1.
QString tapSplitCaption(int configuration);

struct TapSplitLimits {
    int minimum = 0;  // stage 1 taps
    int maximum = 0;
};
// Stage 1 from its type's minimum to the pool less stage 2's minimum; stage 2
// counts as adaptive only when its type is 0.
TapSplitLimits tapSplitLimits(int16_t stage1Type, int16_t stage2Type);
// A slider value made even and limited to `limits`: stage 1's taps.
int tapSplitFor(int sliderValue, TapSplitLimits limits);

// Where the bar picture draws its two bars and labels, in taps from the left.
struct TapBarLayout {
    double bar1Left = 0, bar1Width = 0;
    double bar2Left = 0, bar2Width = 0;
    double label1Left = 0;  // left edge of "Stage 1 ..." label
    double label2Left = 0;  // left edge of "Stage 2 ..." label
};
// Each label is centred over its bar, the first kept at least kBarLabelMargin from
// the left edge and the second at least as far from the right edge. Label widths
// are in the same units (taps).
TapBarLayout tapBarLayout(int stage1Taps, int stage2Taps, double label1Width, double label2Width,
                          double pictureWidth = kTapPool);
QString tapBarLabel(int stage, int taps);  // "Stage 1 1800"

}  // namespace vx
