/*
 * Takes one stage from its configuration record to readable coefficients. Unused and adaptive
 * stages are answered from the filter type alone; for the others the section is built in a
 * temporary buffer and its integers are decoded from the bytes. If the build fails, the record is
 * examined again to put a reason into words.
 */
#include "ImageCoefficients.h"

#include "CoefficientImage.h"
#include "FrequencyResponseDesigns.h"

#include <array>
#include <memory>

namespace vx {

void NormaliseConfiguration(ConfigurationTable& table, int configuration)
{
    NormaliseStage(table, configuration, 1);
    NormaliseStage(table, configuration, 2);
}

ImageStageCoefficients ImageCoefficientsOfStage(const ConfigurationTable& table, int configuration, int stage)
{
    ImageStageCoefficients result;
    const StageRecord& record = table.at(configuration, stage);
    if (record.FilterType == kStageNotUsed) {
        result.status = ImageStageStatus::NotUsed;
        return result;
    }
    if (IsAdaptiveType(record.FilterType)) {
        result.status = ImageStageStatus::Adaptive;
        return result;
    }
    auto section = std::make_unique<std::array<uint8_t, kStageSectionMaxSize>>();
    const int length = BuildStageData(table, configuration, stage, *section);
    // A length of 0 is the builder's failure signal and must be handled before the header size is
    // subtracted below.
    if (length == 0) {
        result.status = ImageStageStatus::DesignFailed;
        result.failure = stageDesignFailureText(record);
        return result;
    }
    const int taps = (length - kStageHeaderSize) / 4;
    result.status = ImageStageStatus::Fixed;
    result.fixedPoint.resize(static_cast<size_t>(taps));
    result.values.resize(static_cast<size_t>(taps));
    const uint8_t* p = section->data() + kStageHeaderSize;
    for (int k = 0; k < taps; ++k, p += 4) {
        // The bytes are joined lowest first, whatever the host's byte order. Widening each to
        // uint32_t before the shift keeps the top byte out of a signed int's sign bit. FF FF FF 7F
        // gives 2147483647, which scales to 1.0.
        const uint32_t u = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
        const auto fixed = static_cast<int32_t>(u);
        result.fixedPoint[static_cast<size_t>(k)] = fixed;
        result.values[static_cast<size_t>(k)] = fixed / kImageCoefficientScale;
    }
    return result;
}

// Works from the record alone and repeats no design step. The header and tap checks come first
// because they apply to every type; after them the text names a cause by filter type.
QString stageDesignFailureText(const StageRecord& record)
{
    if (!StageHeaderFits(record))
        return QStringLiteral("a setting of its section header is out of range");
    if (record.StageTaps < 0 || record.StageTaps > kTapPool)
        return QStringLiteral("its %1 taps are outside 0 to %2").arg(record.StageTaps).arg(kTapPool);
    switch (record.FilterType) {
    case kComb:
        return QStringLiteral("the comb's period does not fit in its %1 taps").arg(record.StageTaps);
    case kGraphicEq:
        return QStringLiteral("the band file \"%1\" is missing or damaged").arg(QLatin1String(kBandFileName));
    case kSpectralEq:
        return QStringLiteral("the %1 library cannot be loaded").arg(QLatin1String(kIfftLibraryName));
    default:
        return QStringLiteral("its design failed");
    }
}

}  // namespace vx
