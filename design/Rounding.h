#pragma once
// Rounding and number reading shared by the designs and the image builder.

#include <cmath>
#include <optional>
#include <string_view>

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

// A plain decimal number with optional sign, fraction and exponent, surrounded by
// optional blanks (spaces, tabs), read with "." as the decimal point whatever the
// process locale. No thousands separators, hex, "inf" or "nan". A number too small for
// a double is 0 (with its sign). Empty when the text is not such a number or is too
// large for a double.
std::optional<double> ParseDecimal(std::string_view text);

}  // namespace vx
