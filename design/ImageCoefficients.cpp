#include "ImageCoefficients.h"

#include "CoefficientImage.h"

#include <array>
#include <cstdint>
#include <memory>

namespace vx {

bool ImageStageCoefficients(const ConfigurationTable& table, int configuration, int stage,
                            std::vector<double>& coefs)
{
    coefs.clear();
    const StageRecord& record = table.at(configuration, stage);
    if (IsAdaptiveType(record.FilterType) || record.FilterType == kStageNotUsed)
        return false;
    auto section = std::make_unique<std::array<uint8_t, kStageSectionMaxSize>>();
    section->fill(0);
    const int length = BuildStageData(table, configuration, stage, *section);
    if (length < kStageHeaderSize)
        return false;
    const auto& s = *section;
    const int taps = s[4] | (s[5] << 8);
    if (kStageHeaderSize + 4 * taps != length)
        return false;
    coefs.resize(size_t(taps));
    for (int k = 0; k < taps; ++k) {
        const uint8_t* b = s.data() + kStageHeaderSize + 4 * k;
        const uint32_t word = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
        coefs[size_t(k)] = double(int32_t(word)) / kImageCoefficientFullScale;
    }
    return true;
}

}  // namespace vx
