/*
 * Designs a stage's coefficients, then measures the response of the leading taps that the record
 * uses.
 */
#include "StageResponse.h"

#include "design/CoefGen.h"

#include <array>
#include <memory>

namespace vx {

std::optional<StageResponse> stageResponse(const StageRecord& record, int sampleRate)
{
    auto coefs = std::make_unique<std::array<float, kCoefficientArrayLength>>();
    if (!GenerateStageCoefficients(record, sampleRate, *coefs))
        return std::nullopt;
    // The clamp keeps the span inside the coefficient array whatever tap count the record holds.
    const int taps = std::clamp<int>(record.StageTaps, 0, kCoefficientArrayLength);
    StageResponse r;
    ResponseGrid grid = ResponseOnGrid(std::span<const float>(coefs->data(), static_cast<size_t>(taps)));
    r.db = std::move(grid.db);
    r.dips = std::move(grid.dips);
    r.binHz = double(sampleRate) / kResponseGridFftSize;
    return r;
}

}  // namespace vx
