#include "Rounding.h"

#include <cctype>
#include <charconv>

namespace vx {
namespace {

// For a number from_chars found out of range: whether its magnitude is below 1 (it
// underflowed) rather than above (it overflowed). The decimal exponent of its first
// non-zero digit decides; the exponent saturates, only its sign matters here.
bool magnitudeBelowOne(std::string_view digits)
{
    long long leading = 0;  // exponent of the first non-zero digit, before the "e" part
    bool seenNonZero = false;
    bool afterPoint = false;
    long long position = 0;
    size_t i = 0;
    for (; i < digits.size() && (std::isdigit(static_cast<unsigned char>(digits[i])) || digits[i] == '.'); ++i) {
        if (digits[i] == '.') {
            afterPoint = true;
            continue;
        }
        if (afterPoint)
            ++position;
        if (!seenNonZero && digits[i] != '0') {
            seenNonZero = true;
            leading = afterPoint ? -position : 0;
        } else if (seenNonZero && !afterPoint) {
            ++leading;
        }
    }
    long long exponent = 0;
    if (i < digits.size() && (digits[i] == 'e' || digits[i] == 'E')) {
        ++i;
        const bool negative = i < digits.size() && digits[i] == '-';
        if (i < digits.size() && (digits[i] == '-' || digits[i] == '+'))
            ++i;
        for (; i < digits.size() && std::isdigit(static_cast<unsigned char>(digits[i])); ++i)
            if (exponent < 1'000'000'000)
                exponent = exponent * 10 + (digits[i] - '0');
        if (negative)
            exponent = -exponent;
    }
    return leading + exponent < 0;
}

}  // namespace

std::optional<double> ParseDecimal(std::string_view text)
{
    auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);

    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // from_chars would also take "inf", "nan" and a second sign; demand a digit or
    // a decimal point first.
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text.front())) || text.front() == '.'))
        return std::nullopt;

    double value = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value,
                                           std::chars_format::general);
    if (end != text.data() + text.size())
        return std::nullopt;
    // Too small for a double ("1e-400") is as good as zero, as "1e-50" is once it is a
    // coefficient; only too large is not a number here.
    if (ec == std::errc::result_out_of_range && magnitudeBelowOne(text))
        return negative ? -0.0 : 0.0;
    if (ec != std::errc() || !std::isfinite(value))
        return std::nullopt;
    return negative ? -value : value;
}

}  // namespace vx
