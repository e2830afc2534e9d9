#pragma once
// The response a stage record would have: its coefficients from the same stage
// coefficient generation that builds the coefficient image, then the magnitude
// response on an even frequency grid. Plain code (no widgets).

#include "config/ConfigurationTable.h"
#include "design/ResponseGrid.h"

#include <optional>
#include <vector>

namespace vx {

struct StageResponse {
    std::vector<double> db;  // value k at k * binHz, 0 .. fs/2
    double binHz = 0;
    std::vector<ResponseDip> dips;  // bottoms of the dips between grid values
};

// Empty when the record cannot be designed (adaptive or unused stage, missing band
// file or library, failed arithmetic).
std::optional<StageResponse> stageResponse(const StageRecord& record, int sampleRate);

}  // namespace vx
