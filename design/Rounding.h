#pragma once
// Number reading shared by the designs and the image builder; the rounding they
// share with the rest of the suite is common/Rounding.h.

#include "common/Rounding.h"

#include <optional>
#include <string_view>

namespace vx {

// A plain decimal number with optional sign, fraction and exponent, surrounded by
// optional blanks (spaces, tabs), read with "." as the decimal point whatever the
// process locale. No thousands separators, hex, "inf" or "nan". A number too small for
// a double is 0 (with its sign). Empty when the text is not such a number or is too
// large for a double.
std::optional<double> ParseDecimal(std::string_view text);

}  // namespace vx
