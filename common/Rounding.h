#pragma once
// The suite's one rounding to the nearest integer, halves to the even neighbour, for
// every module of both programs.

#include <cmath>

namespace vx {

// Nearest integer, halves to the even neighbour, whatever the FPU rounding mode.
template <typename Real>
Real RoundHalfToEven(Real value)
{
    const Real lower = std::floor(value);
    const Real diff = value - lower;
    if (diff > Real(0.5))
        return lower + Real(1);
    if (diff < Real(0.5))
        return lower;
    return std::fmod(lower, Real(2)) == Real(0) ? lower : lower + Real(1);
}

}  // namespace vx
