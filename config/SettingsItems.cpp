#include "SettingsItems.h"

#include "common/Rounding.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>
#include <type_traits>
#include <utility>

namespace vx {

namespace {

constexpr char kQuote = '"';
constexpr char kComma = ',';
constexpr char kCR = '\r';
constexpr char kLF = '\n';
constexpr char kCRLF[] = "\r\n";

// Text escapes: inside a quoted item a quote followed by a quote, "r" or "n" stands for
// a quote, a carriage return or a line feed. Files written before names could hold
// these characters never have a quote inside an item, so they read as they always did.
constexpr std::array<std::pair<char, char>, 3> kTextEscapes{{{kQuote, kQuote}, {'r', kCR}, {'n', kLF}}};

char textEscapeFor(char letter)
{
    for (const auto& [escapeLetter, character] : kTextEscapes)
        if (escapeLetter == letter)
            return character;
    return 0;
}

char escapeLetterOf(char character)
{
    for (const auto& [escapeLetter, escaped] : kTextEscapes)
        if (escaped == character)
            return escapeLetter;
    return 0;
}

QByteArray unescapeText(std::string_view item)
{
    QByteArray out;
    out.reserve(static_cast<qsizetype>(item.size()));
    for (size_t i = 0; i < item.size(); ++i) {
        if (item[i] == kQuote && i + 1 < item.size()) {
            out.append(textEscapeFor(item[i + 1]));
            ++i;
        } else {
            out.append(item[i]);
        }
    }
    return out;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool endsItem(char c) { return c == kComma || c == kCR || c == kLF; }

// The shape of a decimal number as the file format allows it.
struct NumberShape {
    bool valid = false;
    bool negative = false;
    bool integral = true;         // no point and no exponent
    std::string_view body;        // the text without a leading '+' (from_chars takes no '+')
    long long leadingExponent = 0;  // decimal exponent of the first non-zero digit
    bool allZero = true;
};

NumberShape scanNumber(std::string_view s)
{
    NumberShape shape;
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        shape.negative = s[i] == '-';
        ++i;
    }
    const size_t bodyStart = (i > 0 && s[0] == '+') ? 1 : 0;

    long long digitsBeforePoint = 0;  // counted from the first non-zero digit
    long long firstNonZeroAfterPoint = -1;
    size_t mantissaDigits = 0;
    while (i < s.size() && isDigit(s[i])) {
        if (s[i] != '0' || !shape.allZero) {
            shape.allZero = false;
            ++digitsBeforePoint;
        }
        ++i;
        ++mantissaDigits;
    }
    if (i < s.size() && s[i] == '.') {
        shape.integral = false;
        ++i;
        long long position = 0;
        while (i < s.size() && isDigit(s[i])) {
            ++position;
            if (s[i] != '0' && shape.allZero) {
                shape.allZero = false;
                firstNonZeroAfterPoint = position;
            }
            ++i;
            ++mantissaDigits;
        }
    }
    if (mantissaDigits == 0)
        return shape;

    long long exponent = 0;
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
        shape.integral = false;
        ++i;
        bool negativeExponent = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
            negativeExponent = s[i] == '-';
            ++i;
        }
        size_t exponentDigits = 0;
        while (i < s.size() && isDigit(s[i])) {
            if (exponent < 1'000'000'000)  // saturate; only the order of magnitude matters here
                exponent = exponent * 10 + (s[i] - '0');
            ++i;
            ++exponentDigits;
        }
        if (exponentDigits == 0)
            return shape;
        if (negativeExponent)
            exponent = -exponent;
    }
    if (i != s.size())
        return shape;

    shape.valid = true;
    shape.body = s.substr(bodyStart);
    if (!shape.allZero)
        shape.leadingExponent = exponent + (digitsBeforePoint > 0 ? digitsBeforePoint - 1 : -firstNonZeroAfterPoint);
    return shape;
}

// from_chars on a shape that scanNumber accepted, so "inf", "nan" and hex never reach it.
template <typename T>
std::from_chars_result convert(std::string_view body, T& value)
{
    if constexpr (std::is_integral_v<T>)
        return std::from_chars(body.data(), body.data() + body.size(), value);
    else
        return std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
}

std::string_view trimmedRight(const char* begin, const char* end)
{
    while (end > begin && isBlank(end[-1]))
        --end;
    return {begin, static_cast<size_t>(end - begin)};
}

}  // namespace

std::optional<int16_t> parseInt16Item(std::string_view item)
{
    const NumberShape shape = scanNumber(item);
    if (!shape.valid)
        return std::nullopt;
    constexpr long long kMin = std::numeric_limits<int16_t>::min();
    constexpr long long kMax = std::numeric_limits<int16_t>::max();
    if (shape.integral) {
        long long value = 0;
        const auto [ptr, ec] = convert(shape.body, value);
        if (ec != std::errc() || ptr != shape.body.data() + shape.body.size())
            return std::nullopt;  // too many digits for even 64 bits
        if (value < kMin || value > kMax)
            return std::nullopt;
        return static_cast<int16_t>(value);
    }
    if (!shape.allZero && shape.leadingExponent > 5)
        return std::nullopt;
    double value = 0.0;
    const auto [ptr, ec] = convert(shape.body, value);
    if (ec == std::errc::result_out_of_range)
        return int16_t(0);  // a magnitude below the smallest double rounds to zero
    if (ec != std::errc() || ptr != shape.body.data() + shape.body.size())
        return std::nullopt;
    const double rounded = RoundHalfToEven(value);
    if (rounded < kMin || rounded > kMax)
        return std::nullopt;
    return static_cast<int16_t>(rounded);
}

std::optional<float> parseFloatItem(std::string_view item)
{
    const NumberShape shape = scanNumber(item);
    if (!shape.valid)
        return std::nullopt;
    float value = 0.0f;
    const auto [ptr, ec] = convert(shape.body, value);
    if (ec == std::errc() && ptr == shape.body.data() + shape.body.size())
        return value;
    if (ec != std::errc::result_out_of_range)
        return std::nullopt;
    // Out of range: too large is not a float at all; too small is zero or a subnormal.
    if (shape.leadingExponent >= 0)
        return std::nullopt;
    double wide = 0.0;
    const auto [widePtr, wideEc] = convert(shape.body, wide);
    if (wideEc == std::errc() && widePtr == shape.body.data() + shape.body.size())
        return static_cast<float>(wide);
    return shape.negative ? -0.0f : 0.0f;
}

QByteArray formatFloatItem(float value)
{
    // The reader refuses "nan" and "inf", so writing them would make the whole file
    // unreadable (and the last session lost at the next start). Infinities become the
    // largest float, which normalisation treats the same; NaN becomes 0.
    if (std::isnan(value))
        value = 0.0f;
    else if (std::isinf(value))
        value = std::copysign(std::numeric_limits<float>::max(), value);
    char buffer[64];
    // Without a format argument to_chars gives the shortest text that round-trips,
    // choosing fixed or exponent notation by length (fixed on a tie).
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    QByteArray text(buffer, ec == std::errc() ? static_cast<qsizetype>(end - buffer) : 0);
    const qsizetype e = text.indexOf('e');
    if (e >= 0)
        text[e] = 'E';
    return text;
}

bool SettingsItemReader::nextItem(std::string_view& item)
{
    if (m_failed)
        return false;
    while (m_pos < m_end && isBlank(*m_pos))
        ++m_pos;
    if (m_pos == m_end) {
        m_failed = true;  // a missing item
        return false;
    }
    if (*m_pos == kQuote) {
        const char* begin = ++m_pos;
        bool escaped = false;
        for (;;) {
            while (m_pos < m_end && *m_pos != kQuote && *m_pos != kCR && *m_pos != kLF)
                ++m_pos;
            // A quote followed by one of the escape letters stands for a character
            // (see writeText); any other quote closes the item.
            if (m_pos + 1 < m_end && *m_pos == kQuote && textEscapeFor(m_pos[1])) {
                escaped = true;
                m_pos += 2;
                continue;
            }
            break;
        }
        item = std::string_view(begin, static_cast<size_t>(m_pos - begin));
        if (escaped) {
            m_unescaped = unescapeText(item);
            item = std::string_view(m_unescaped.constData(), static_cast<size_t>(m_unescaped.size()));
        }
        if (m_pos < m_end && *m_pos == kQuote)
            ++m_pos;
        // Whatever stands between the closing quote and the delimiter is not part of the item.
        while (m_pos < m_end && !endsItem(*m_pos))
            ++m_pos;
    } else {
        const char* begin = m_pos;
        while (m_pos < m_end && !endsItem(*m_pos))
            ++m_pos;
        item = trimmedRight(begin, m_pos);
    }
    if (m_pos < m_end) {
        if (*m_pos == kComma || *m_pos == kLF) {
            ++m_pos;
        } else if (*m_pos == kCR) {
            ++m_pos;
            if (m_pos < m_end && *m_pos == kLF)
                ++m_pos;
        }
    }
    return true;
}

bool SettingsItemReader::readText(QString& out)
{
    std::string_view item;
    if (!nextItem(item))
        return false;
    // File names are 8-bit text in the platform's encoding (UTF-8 here).
    out = QString::fromLocal8Bit(item.data(), static_cast<qsizetype>(item.size()));
    return true;
}

bool SettingsItemReader::readInt16(int16_t& out)
{
    std::string_view item;
    if (!nextItem(item))
        return false;
    const auto value = parseInt16Item(item);
    if (!value) {
        m_failed = true;
        return false;
    }
    out = *value;
    return true;
}

bool SettingsItemReader::readFloat(float& out)
{
    std::string_view item;
    if (!nextItem(item))
        return false;
    const auto value = parseFloatItem(item);
    if (!value) {
        m_failed = true;
        return false;
    }
    out = *value;
    return true;
}

void SettingsItemWriter::writeText(const QString& text)
{
    m_out.append(kQuote);
    const QByteArray bytes = text.toLocal8Bit();
    for (const char c : bytes) {
        if (const char letter = escapeLetterOf(c)) {
            m_out.append(kQuote);
            m_out.append(letter);
        } else {
            m_out.append(c);
        }
    }
    m_out.append(kQuote);
    m_out.append(kCRLF);
}

void SettingsItemWriter::writeInt16(int16_t value)
{
    char buffer[8];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    m_out.append(buffer, static_cast<qsizetype>(end - buffer));
    m_out.append(kCRLF);
}

void SettingsItemWriter::writeFloat(float value)
{
    m_out.append(formatFloatItem(value));
    m_out.append(kCRLF);
}

}  // namespace vx
