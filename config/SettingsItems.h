#pragma once
// The item layer of settings files: one item per line, CRLF line ends, three kinds of
// item (quoted text, 16-bit integer, 32-bit float). Numbers are read and written with
// "." whatever the C library's locale says: Qt's application object adopts the
// environment's locale, after which strtod and printf would use a decimal comma.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <string_view>

namespace vx {

// Converts an integer item (leading and trailing spaces already removed). Accepts an
// optional sign and digits; a decimal or exponent form ("3.0", "1E3") is a number too
// and is rounded to the nearest integer, halves to even. Anything else, and any value
// outside -32768..32767, is not an integer item.
std::optional<int16_t> parseInt16Item(std::string_view item);

// Converts a float item: optional sign, digits with or without a point (".5", "5.",
// "0.5"), optional exponent ("E" or "e", optional sign, digits). "nan", "inf", hex
// forms and values beyond the 32-bit float range are refused: such a value would slip
// through every clamp of the normalisation. Magnitudes too small for a float become
// (signed) zero or a subnormal, as the conversion gives them.
std::optional<float> parseFloatItem(std::string_view item);

// The shortest text that reads back as exactly `value`: "60", "-40", "0", "0.1",
// "1.5E-05" (upper-case exponent, no point when the value is whole). A value the reader
// would refuse is written as one it takes: NaN as 0, an infinity as the largest float.
QByteArray formatFloatItem(float value);

// Takes items one at a time from a whole file held in memory. Leading spaces are
// skipped; a text item is read between double quotes (an unquoted one runs to the
// line end or the next comma), where a quote followed by a quote, "r" or "n" stands
// for a quote, a carriage return or a line feed; a line end (CRLF, LF or CR) ends an
// item, and so does a comma outside quotes. Every read returns false on a missing item (end of input) or
// on an item of the wrong kind; after a failure the reader stays failed.
class SettingsItemReader {
public:
    explicit SettingsItemReader(std::string_view bytes) : m_pos(bytes.data()), m_end(bytes.data() + bytes.size()) {}

    bool readText(QString& out);
    bool readInt16(int16_t& out);
    bool readFloat(float& out);

    bool failed() const { return m_failed; }

private:
    // The raw characters of the next item, without quotes or surrounding spaces.
    bool nextItem(std::string_view& item);

    const char* m_pos;
    const char* m_end;
    bool m_failed = false;
    QByteArray m_unescaped;  // the last text item with its escapes undone
};

// Appends items, each followed by CR LF.
class SettingsItemWriter {
public:
    explicit SettingsItemWriter(QByteArray& out) : m_out(out) {}

    // Between double quotes. A quote, a carriage return and a line feed in the text are
    // written as a quote followed by a quote, "r" or "n", so that every item stays on
    // its own line and the reader gets the text back exactly.
    void writeText(const QString& text);
    void writeInt16(int16_t value);
    void writeFloat(float value);

private:
    QByteArray& m_out;
};

}  // namespace vx
