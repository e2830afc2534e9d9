#include "CoefGen.h"

#include "FirFilters.h"
#include "FrequencyResponseDesigns.h"
#include "Rounding.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>

namespace vx {

bool GenerateStageCoefficients(const ConfigurationTable& table, int configuration, int stage,
                               std::span<float, kCoefficientArrayLength> coefs)
{
    return GenerateStageCoefficients(table.at(configuration, stage), SampleRate(configuration), coefs);
}

bool GenerateStageCoefficients(const StageRecord& r, int sampleRateHz,
                               std::span<float, kCoefficientArrayLength> coefs)
{
    std::fill(coefs.begin(), coefs.end(), 0.0f);
    const int N = r.StageTaps;
    if (N < 0 || N > kCoefficientArrayLength)
        return false;
    const float fs = static_cast<float>(sampleRateHz);
    const auto f = [](int16_t v) { return static_cast<float>(v); };

    switch (r.FilterType) {
    case kLowpass:
        return LowpassCoefs(f(r.Frequency1), f(r.Attenuation), f(r.WindowHalfLength), fs, N, coefs);
    case kHighpass:
        return HighpassCoefs(f(r.Frequency1), f(r.Attenuation), f(r.WindowHalfLength), fs, N, coefs);
    case kBandpass:
        return BandpassCoefs(f(r.Frequency1), f(r.Frequency2), f(r.Attenuation), f(r.WindowHalfLength), fs, N,
                             coefs);
    case kBandstop:
        return BandstopCoefs(f(r.Frequency1), f(r.Frequency2), f(r.Attenuation), f(r.WindowHalfLength), fs, N,
                             coefs);
    case kComb:
        return CombCoefs(r.CombFundamental, f(r.Frequency2), f(r.Attenuation), r.ModeCode, fs, N, coefs);
    case kNotch:
        return NotchCoefs(f(r.Frequency1), f(r.Attenuation), f(r.WindowHalfLength), fs, N, coefs);
    case kSlot:
        return SlotCoefs(f(r.Frequency1), f(r.Attenuation), f(r.WindowHalfLength), fs, N, coefs);
    case kGraphicEq:
        return GraphicEqCoefs(r.EqBandAttenuation, N, coefs);
    case kSpectralEq:
        return SpectralEqCoefs(kSpectralPointCount, r.SpectralEqCurve, N, coefs);
    case kImportedFile:
        std::copy(r.ImportCoefficients.begin(), r.ImportCoefficients.end(), coefs.begin());
        return true;
    case kPassThru:
        return PassThruCoefs(N, coefs);
    default:  // adaptive stages and unused stages have no coefficients to design
        return false;
    }
}

QString importInvalidFileText(const QString& path)
{
    return path + QStringLiteral(" is not valid coefficient file or is not in the correct format.")
           + QChar(u'\r')
           + QStringLiteral("See the help file for more information on the correct coefficient file format.");
}

QString importClippedText()
{
    return QStringLiteral("One or more coefficients exceeded -1.0 or +1.0") + QChar(u'\r')
           + QStringLiteral("and were clipped to keep within the valid range.");
}

namespace {

// Lines end with a carriage return, a line feed, or both; a last line without an
// end counts. Reads in chunks and looks at every byte once, so a file costs time in
// proportion to the lines it needs. A line longer than kMaxLineBytes cannot hold one
// number, so the reader stops there instead of reading on to the line's end (a binary
// file picked by mistake may have none).
class LineReader {
public:
    enum class Result { Line, End, Failed };

    explicit LineReader(QIODevice& file) : m_file(file) {}

    Result next(QByteArray& line)
    {
        for (;;) {
            while (m_scan < m_buffer.size() && m_buffer[m_scan] != '\r' && m_buffer[m_scan] != '\n')
                ++m_scan;
            if (m_scan - m_start > kMaxLineBytes)
                return Result::Failed;
            if (m_scan < m_buffer.size()) {
                if (m_buffer[m_scan] == '\r' && m_scan + 1 >= m_buffer.size() && !m_eof) {
                    fill();  // the LF of a CRLF may be in the next chunk
                    continue;
                }
                line = m_buffer.sliced(m_start, m_scan - m_start);
                qsizetype next = m_scan + 1;
                if (m_buffer[m_scan] == '\r' && next < m_buffer.size() && m_buffer[next] == '\n')
                    ++next;
                m_start = m_scan = next;
                return Result::Line;
            }
            if (m_eof) {
                if (m_failed)
                    return Result::Failed;
                if (m_start == m_buffer.size())
                    return Result::End;
                line = m_buffer.sliced(m_start);
                m_start = m_scan = m_buffer.size();
                return Result::Line;
            }
            fill();
        }
    }

private:
    void fill()
    {
        // Drop the lines already handed out, so the buffer holds at most one line and a chunk.
        m_buffer.remove(0, m_start);
        m_scan -= m_start;
        m_start = 0;
        const QByteArray chunk = m_file.read(kChunk);
        if (chunk.isEmpty()) {
            m_eof = true;
            // A plain QIODevice has no error code; a file reports its own.
            const auto* file = qobject_cast<QFileDevice*>(&m_file);
            m_failed = file && file->error() != QFileDevice::NoError;
        }
        m_buffer.append(chunk);
    }

    static constexpr qint64 kChunk = 64 * 1024;
    static constexpr qsizetype kMaxLineBytes = 4096;
    QIODevice& m_file;
    QByteArray m_buffer;
    qsizetype m_start = 0;  // first byte of the current line
    qsizetype m_scan = 0;   // bytes before this one hold no line end
    bool m_eof = false;
    bool m_failed = false;
};

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

}  // namespace

bool ReadCoefficientText(QIODevice& in, std::array<float, kImportCoefficientCount>& values, bool& clipped)
{
    values.fill(0.0f);
    clipped = false;
    LineReader reader(in);
    QByteArray raw;
    for (int count = 0; count < kImportMaxLines; ++count) {
        const LineReader::Result result = reader.next(raw);
        if (result == LineReader::Result::Failed)
            return false;
        if (result == LineReader::Result::End)
            break;
        QString line = QString::fromUtf8(raw);
        // A trailing separator such as a comma is dropped; an empty line has
        // nothing to drop and is rejected below.
        if (!line.isEmpty() && !isDigit(line.back()))
            line.chop(1);
        const QByteArray text = line.toUtf8();
        const auto number = ParseDecimal(std::string_view(text.constData(), static_cast<size_t>(text.size())));
        if (!number || std::fabs(*number) > FLT_MAX)
            return false;
        float value = static_cast<float>(*number);
        if (value > 1.0f) {
            value = 1.0f;
            clipped = true;
        } else if (value < -1.0f) {
            value = -1.0f;
            clipped = true;
        }
        values[count] = value;
    }
    return true;
}

bool ImportCoefFile(ConfigurationTable& table, int configuration, int stage, const QString& path,
                    Operator& op)
{
    auto reject = [&] {
        op.message(importInvalidFileText(path), QString::fromLatin1(kImportInvalidFileTitle), Icon::Exclamation,
                   Buttons::Ok);
        return false;
    };

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return reject();

    std::array<float, kImportCoefficientCount> values{};
    bool clipped = false;
    if (!ReadCoefficientText(file, values, clipped))
        return reject();
    file.close();

    StageRecord& record = table.at(configuration, stage);
    record.ImportCoefficients = values;
    if (clipped)
        op.message(importClippedText(), QString::fromLatin1(kImportClippedTitle), Icon::Information, Buttons::Ok);
    record.ImportFileName = path;
    return true;
}

}  // namespace vx
