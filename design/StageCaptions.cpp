/*
 * Turns stored setting codes into display text by table lookup, and computes the readout numbers
 * of the fixed-filter dialogs. The stored code is itself the index into its table, so the order of
 * entries is part of the data format and must not change. Nothing here keeps state, and each
 * lookup checks its range first, with a fallback for codes outside the table.
 */
#include "StageCaptions.h"

#include <array>

namespace vx {
namespace {

// N is deduced from the table passed in, so the bound follows the table's size. The negative test
// must come before the cast, since -1 as size_t would be a huge index.
template <size_t N>
QString captionOf(const std::array<const char*, N>& captions, int value)
{
    if (value >= 0 && static_cast<size_t>(value) < N)
        return QString::fromLatin1(captions[static_cast<size_t>(value)]);
    return QString::number(value);
}

// Too many captions fail to compile, but too few would leave null pointers at the end.
constexpr std::array<const char*, kConfigurationCount> kConfigurationCaptions{
    "1 CH Adaptive", "2 CH Adaptive", "1 CH Stereo", "A", "B", "C", "D"};
constexpr std::array<const char*, 14> kFilterTypeCaptions{
    "1 CH Adaptive", "Lowpass",       "Highpass",  "Bandpass",      "Bandstop",  "Comb",        "Notch",
    "Slot",          "20-Band EQ",    "Spectral EQ", "Imported File", "Pass Thru", "2 CH Adaptive", "(not used)"};
constexpr std::array<const char*, 3> kStageModeCaptions{"Mono Single", "Mono Series", "Stereo Linked"};
constexpr std::array<const char*, 2> kLimiterCaptions{"Limiter Out", "Limiter In"};
constexpr std::array<const char*, 3> kHpfCaptions{"No HPF", "Input HPF", "Output HPF"};
constexpr std::array<const char*, 7> kHissCaptions{"No Lowpass Filter", "2500 Hz Cutoff", "3200 Hz Cutoff",
                                                   "3500 Hz Cutoff",    "3900 Hz Cutoff", "4500 Hz Cutoff",
                                                   "5000 Hz Cutoff"};
// Runs parallel to kHissCaptions, so both must change together: index 3 is "3500 Hz Cutoff" there
// and 3500 here.
constexpr std::array<int, 7> kHissCutoffs{0, 2500, 3200, 3500, 3900, 4500, 5000};
constexpr std::array<const char*, 4> kAgcCaptions{"No AGC", "10 dB AGC", "20 dB AGC", "30 dB AGC"};

}  // namespace

QString configurationCaption(int configuration)
{
    if (configuration < 0 || configuration >= kConfigurationCount)
        return {};
    return QString::fromLatin1(kConfigurationCaptions[static_cast<size_t>(configuration)]);
}

QString filterTypeCaption(int16_t filterType)
{
    if (filterType >= 0 && filterType < static_cast<int>(kFilterTypeCaptions.size()))
        return QString::fromLatin1(kFilterTypeCaptions[static_cast<size_t>(filterType)]);
    return QStringLiteral("type %1").arg(filterType);
}

QString stageModeCaption(int16_t stageMode)
{
    return captionOf(kStageModeCaptions, stageMode);
}

QString limiterCaption(int16_t limiterSetting)
{
    return captionOf(kLimiterCaptions, limiterSetting);
}

QString hpfCaption(int16_t hpfSetting)
{
    return captionOf(kHpfCaptions, hpfSetting);
}

QString hissFilterCaption(int16_t hissFilterSetting)
{
    return captionOf(kHissCaptions, hissFilterSetting);
}

QString agcCaption(int16_t agcSetting)
{
    return captionOf(kAgcCaptions, agcSetting);
}

int hissFilterCutoffHz(int16_t hissFilterSetting)
{
    if (hissFilterSetting < 0 || hissFilterSetting >= static_cast<int>(kHissCutoffs.size()))
        return 0;
    return kHissCutoffs[static_cast<size_t>(hissFilterSetting)];
}

// The double literals keep the arithmetic out of integer division. With halfLength 50, cutoff 1000
// and fs 12000: 99 * 37 * 1000 / 36000 + 0.5 = 102.25.
double transitionSlopeDbPerOctave(int halfLength, double cutoffHz, int fs)
{
    return (2.0 * halfLength - 1.0) * 37.0 * cutoffHz / (3.0 * fs) + 0.5;
}

// Halving the width takes about twice the length: halfLength 99 at fs 12000 gives 36000 / 200 +
// 0.5 = 180.5.
double notchWidthReadoutHz(int halfLength, int fs)
{
    return 3.0 * fs / (2.0 * (halfLength + 1.0)) + 0.5;
}

double slotWidthReadoutHz(int halfLength, int fs)
{
    return 1.709 * fs / (2.0 * (halfLength + 1.0)) + 0.5;
}

// Format 'f' with no decimals rounds instead of cutting off, and never switches to an exponent.
QString formatWholeReadout(double value)
{
    return QString::number(value, 'f', 0);
}

QString formatHundredthsReadout(double value)
{
    return QString::number(value, 'f', 2);
}

}  // namespace vx
