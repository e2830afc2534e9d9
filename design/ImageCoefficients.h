#pragma once
// A fixed stage's coefficients exactly as the coefficient image holds them: the
// stage section is built as for "Filter.bin" and its 32-bit fixed-point words are
// read back, so whoever runs or draws the stage uses the values the unit receives.

#include "config/ConfigurationTable.h"

#include <vector>

namespace vx {

// Full scale of an image coefficient word: +1.0 is stored as this value.
constexpr double kImageCoefficientFullScale = 2147483647.0;

// Fills `coefs` with the T coefficients of the stage's section (T = StageTaps for a
// fixed stage), each word / 2147483647, so within -1..+1 and on the image's grid of
// 2^-31. False, with `coefs` empty, when the stage is adaptive or unused (it has no
// coefficients) or its section cannot be built (the design failed).
bool ImageStageCoefficients(const ConfigurationTable& table, int configuration, int stage,
                            std::vector<double>& coefs);

}  // namespace vx
