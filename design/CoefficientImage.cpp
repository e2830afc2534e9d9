#include "CoefficientImage.h"

#include "CoefGen.h"
#include "Rounding.h"
#include "config/AtomicFile.h"


#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace vx {
namespace {

inline constexpr char kBlockMagic[] = "VORANTIX";
constexpr int kBlockMagicLength = 8;

// Stage kinds in header byte 0.
constexpr uint8_t kKindOneChannelAdaptive = 1;
constexpr uint8_t kKindTwoChannelAdaptive = 2;
constexpr uint8_t kKindFixed = 3;
constexpr int kStereoLinkedFlag = 0x10;  // byte 1, with AdaptAlgorithm
constexpr int kLimiterInFlag = 0x10;     // byte 17, with HpfSetting
constexpr int32_t kFullScale = 2147483647;

uint16_t agcLevelWord(int16_t agcSetting)
{
    // 4095 scaled down by the AGC range: 4095 * 10^(-dB/20), rounded.
    switch (agcSetting) {
    case 0:
        return 4095;
    case 1:
        return 1295;
    case 2:
        return 410;
    default:
        return 129;
    }
}

void putWord(std::span<uint8_t> at, int offset, int value)
{
    const auto v = static_cast<uint16_t>(value);
    at[offset] = static_cast<uint8_t>(v & 0xFF);
    at[offset + 1] = static_cast<uint8_t>(v >> 8);
}

bool fitsByte(int value)
{
    return value >= 0 && value <= 0xFF;
}

}  // namespace

void CoefToLong(float value, std::span<uint8_t, 4> bytes)
{
    int32_t fixed;
    if (std::isnan(value)) {
        fixed = 0;  // no design stores one; a defined value beats undefined bytes
    } else if (value >= 1.0f) {
        fixed = kFullScale;
    } else if (value <= -1.0f) {
        fixed = -kFullScale;
    } else {
        // A float times 2^31 - 1 needs 55 bits: exact in extended precision, so the
        // rounding to even below is the only one.
        const long double product = static_cast<long double>(value) * static_cast<long double>(kFullScale);
        fixed = static_cast<int32_t>(RoundHalfToEven(product));
    }
    const auto u = static_cast<uint32_t>(fixed);
    bytes[0] = static_cast<uint8_t>(u & 0xFF);
    bytes[1] = static_cast<uint8_t>((u >> 8) & 0xFF);
    bytes[2] = static_cast<uint8_t>((u >> 16) & 0xFF);
    bytes[3] = static_cast<uint8_t>((u >> 24) & 0xFF);
}

bool StageHeaderFits(const StageRecord& r)
{
    // One-byte header fields must fit their byte with their flag bits.
    const int algorithm = r.AdaptAlgorithm + (r.StageMode == 2 ? kStereoLinkedFlag : 0);
    const int filterBits = r.HpfSetting + (r.LimiterSetting == 1 ? kLimiterInFlag : 0);
    return fitsByte(algorithm) && fitsByte(r.HissFilterSetting) && fitsByte(filterBits)
           && r.AdaptAlgorithm < kStereoLinkedFlag && r.HpfSetting < kLimiterInFlag;
}

int BuildStageData(const ConfigurationTable& table, int configuration, int stage,
                   std::span<uint8_t, kStageSectionMaxSize> section)
{
    const StageRecord& r = table.at(configuration, stage);
    uint8_t kind;
    int taps;
    switch (r.FilterType) {
    case kOneChannelAdaptive:
        kind = kKindOneChannelAdaptive;
        taps = r.AdaptiveTaps;
        break;
    case kTwoChannelAdaptive:
        kind = kKindTwoChannelAdaptive;
        taps = r.AdaptiveTaps;
        break;
    default:
        if (r.FilterType < kOneChannelAdaptive || r.FilterType >= kStageNotUsed)
            return 0;  // an unused stage has no section
        kind = kKindFixed;
        taps = r.StageTaps;
        break;
    }
    if (taps < 0 || taps > kTapPool)
        return 0;

    if (!StageHeaderFits(r))
        return 0;
    const int algorithm = r.AdaptAlgorithm + (r.StageMode == 2 ? kStereoLinkedFlag : 0);
    const int filterBits = r.HpfSetting + (r.LimiterSetting == 1 ? kLimiterInFlag : 0);

    uint8_t flags = 0;
    if (r.ProcessorOutput == 1)
        flags |= 0x01;  // "Residue"
    if (r.ModeCode == 1)
        flags |= 0x02;  // adapt mode "Auto"
    if (r.StageMode == 1)
        flags |= 0x04;  // "Mono Series"
    if (r.DelayChannel == 1)
        flags |= 0x08;  // "Reference (Right)"
    if (r.ReferenceCompensation == 1)
        flags |= 0x10;
    if (r.CrashDetect == 1)
        flags |= 0x20;

    const int length = kStageHeaderSize + 4 * taps;
    std::fill(section.begin(), section.begin() + length, uint8_t{0});
    section[0] = kind;
    section[1] = static_cast<uint8_t>(algorithm);
    putWord(section, 4, taps);
    putWord(section, 6, r.PredictionSpan);
    putWord(section, 8, r.AdaptRate);
    section[12] = flags;
    section[16] = static_cast<uint8_t>(r.HissFilterSetting);
    section[17] = static_cast<uint8_t>(filterBits);
    putWord(section, 18, agcLevelWord(r.AgcSetting));

    if (kind == kKindFixed) {
        // A failed design fails the section: stale or partial coefficients are
        // never packed.
        std::array<float, kCoefficientArrayLength> coefs;
        if (!GenerateStageCoefficients(table, configuration, stage, coefs))
            return 0;
        for (int k = 0; k < taps; ++k)
            CoefToLong(coefs[k], section.subspan(kStageHeaderSize + 4 * k).first<4>());
    }
    return length;
}

bool BuildFilterBlock(const ConfigurationTable& table, int configuration,
                      std::span<uint8_t, kImageBlockSize> block, int* failedStage)
{
    std::fill(block.begin(), block.end(), uint8_t{0});
    std::memcpy(block.data(), kBlockMagic, kBlockMagicLength);
    int p = kBlockMagicLength;
    std::array<uint8_t, kStageSectionMaxSize> section;
    for (int stage = 1; stage <= kStagesPerConfiguration; ++stage) {
        if (table.at(configuration, stage).FilterType == kStageNotUsed)
            continue;
        const int length = BuildStageData(table, configuration, stage, section);
        if (length == 0 || p + length > kImageBlockSize) {
            if (failedStage)
                *failedStage = stage;
            return false;
        }
        std::memcpy(block.data() + p, section.data(), static_cast<size_t>(length));
        p += length;
    }
    return true;
}

bool CreateBinaryFilterFile(const ConfigurationTable& table, int16_t& ErrorType, const ImageBuildHooks& hooks,
                            const QString& path, ImageBuildFailure* failure)
{
    ErrorType = kImageNoError;
    if (failure)
        *failure = {};

    // Written to a temporary file beside the target and renamed over it only when
    // all seven blocks are in: a failed or cancelled build leaves the earlier image
    // (or none) in place, never a partial one, and a longer old file is replaced.
    AtomicFile file(path);
    if (!file.open()) {
        ErrorType = kImageWriteFailed;
        return false;
    }

    std::vector<uint8_t> block(kImageBlockSize);
    for (int configuration = 0; configuration < kConfigurationCount; ++configuration) {
        int failedStage = 0;
        if (!BuildFilterBlock(table, configuration, std::span<uint8_t, kImageBlockSize>(block.data(), kImageBlockSize),
                              &failedStage)) {
            file.cancel();
            ErrorType = kImageStageFailed;
            if (failure)
                *failure = {configuration, failedStage};
            return false;
        }
        // The one yielding point per block: the transfer window repaints and its
        // Cancel button can set the flag read next.
        if (hooks.pumpEvents)
            hooks.pumpEvents();
        if (hooks.cancelRequested && hooks.cancelRequested()) {
            file.cancel();
            ErrorType = kImageCancelled;
            return false;
        }
        if (!file.write(QByteArrayView(reinterpret_cast<const char*>(block.data()), kImageBlockSize))) {
            file.cancel();
            ErrorType = kImageWriteFailed;
            return false;
        }
    }
    if (!file.commit()) {
        ErrorType = kImageWriteFailed;
        return false;
    }
    return true;
}

}  // namespace vx
