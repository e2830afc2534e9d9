/*
 * Turns one stage's designed coefficients into a CSV, WAV, C header or import text file. The stage
 * is normalised on a copy and designed into the 32-bit integers of the coefficient image, and each
 * writer starts from those integers, not from the designer's floats. A writer builds the whole
 * file in memory, and an empty byte array is its sign of failure. Only then is the target file
 * opened and committed, so a stage that cannot be designed or expressed in the chosen format never
 * touches a file already at that path.
 */
#include "CoefficientExport.h"

#include "CoefGen.h"
#include "CoefficientImage.h"
#include "ImageCoefficients.h"
#include "Rounding.h"
#include "StageCaptions.h"
#include "config/AtomicFile.h"

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>

namespace vx {
namespace {

struct FormatName {
    CoefficientExportFormat format;
    const char* name;
};
// Read in both directions, name to format and format to name. A new format needs a row here as
// well as a case in CoefficientExportBytes.
constexpr FormatName kFormatNames[] = {
    {CoefficientExportFormat::Csv, "csv"},
    {CoefficientExportFormat::Wav, "wav"},
    {CoefficientExportFormat::CHeader, "h"},
    {CoefficientExportFormat::Text, "txt"},
};

// Full scale, 2147483647, becomes 1.0 and 0 stays 0.
double valueOf(int32_t fixed)
{
    return fixed / kImageCoefficientScale;
}

// The fewest digits that read back to the same double ("0.41724997", "-1.2e-05").
QByteArray shortest(double value)
{
    // The longest shortest-form double takes 24 characters, so 32 leave room to spare. There is no
    // terminating zero; the length comes from `end`.
    std::array<char, 32> buffer;
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return ec == std::errc() ? QByteArray(buffer.data(), end - buffer.data()) : QByteArray("0");
}

// Kept apart from the double version because widening first would add digits: 0.1f prints as "0.1"
// here but as "0.10000000149011612" once it is a double.
QByteArray shortest(float value)
{
    std::array<char, 32> buffer;
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return ec == std::errc() ? QByteArray(buffer.data(), end - buffer.data()) : QByteArray("0");
}

// What the coefficient import stores for one line's text, as image bytes.
std::optional<int32_t> importedFixed(const QByteArray& text)
{
    const auto number = ParseDecimal(std::string_view(text.constData(), static_cast<size_t>(text.size())));
    if (!number)
        return std::nullopt;
    // Follows ReadCoefficientText: narrow to single precision, then limit to -1..+1. The two must
    // stay in step, since textBytes relies on this result to promise an exact import. The reader's
    // dropping of a trailing non-digit needs no counterpart, because the texts tried here end in a
    // digit.
    const float stored = std::clamp(static_cast<float>(*number), -1.0f, 1.0f);
    std::array<uint8_t, 4> bytes;
    CoefToLong(stored, bytes);
    // The image bytes are least significant first. They are joined as unsigned values so that a
    // set top bit does not shift into a sign, and the cast then restores negative coefficients.
    return static_cast<int32_t>(uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) | (uint32_t(bytes[2]) << 16)
                                | (uint32_t(bytes[3]) << 24));
}

// A text for `fixed` that the import turns back into the same integer: the value
// itself, or else the single-precision values around it (an image's integer always
// came from one).
std::optional<QByteArray> importableText(int32_t fixed)
{
    const double value = valueOf(fixed);
    QByteArray text = shortest(value);
    if (importedFixed(text) == fixed)
        return text;
    const float nearest = static_cast<float>(value);
    // Rounding on the way to the integer may make a neighbouring float the one that fits, so one
    // step down and one step up are tried too. The limits of -2 and 2 only give the direction, as
    // the values lie within -1..+1.
    for (float candidate : {nearest, std::nextafter(nearest, -2.0f), std::nextafter(nearest, 2.0f)}) {
        text = shortest(candidate);
        if (importedFixed(text) == fixed)
            return text;
    }
    // Reached by integers that no nearby float produces. Between 0.5 and 1 neighbouring floats are
    // 2^-24 apart, about 128 integer steps, so most integers there have no importable text.
    return std::nullopt;
}

// One row per tap, counted from 0: the integers 2147483647 and 0 give "0,1" and "1,0" below the
// heading. The reserve is only an estimate to limit reallocation.
QByteArray csvBytes(const StageCoefficientExport& s)
{
    QByteArray out = "tap,value\r\n";
    out.reserve(static_cast<qsizetype>(s.fixedPoint.size()) * 24);
    for (size_t k = 0; k < s.fixedPoint.size(); ++k)
        out += QByteArray::number(qulonglong(k)) + ',' + shortest(valueOf(s.fixedPoint[k])) + "\r\n";
    return out;
}

QByteArray headerBytes(const StageCoefficientExport& s)
{
    const QByteArray name = "vorantix_config" + QByteArray::number(s.configuration) + "_stage"
                            + QByteArray::number(s.stage);
    // The upper-case form serves the include guard and both macros, so headers of different stages
    // can be included together: configuration 0, stage 1 has a guard ending in CONFIG0_STAGE1_H.
    const QByteArray macro = name.toUpper();
    const QByteArray taps = QByteArray::number(qulonglong(s.fixedPoint.size()));
    QByteArray out;
    out += "/* Vorantix IV coefficients: configuration " + configurationCaption(s.configuration).toUtf8() + " ("
           + QByteArray::number(s.configuration) + "), stage " + QByteArray::number(s.stage) + ", "
           + s.caption.toUtf8() + ".\n";
    out += " * " + taps + " taps at " + QByteArray::number(s.sampleRate) + " Hz, as the coefficient image holds them\n";
    out += " * (32-bit fixed point divided by 2147483647), tap 0 first.\n */\n";
    out += "#ifndef " + macro + "_H\n#define " + macro + "_H\n\n";
    out += "#define " + macro + "_TAPS " + taps + "\n";
    out += "#define " + macro + "_SAMPLE_RATE " + QByteArray::number(s.sampleRate) + "\n\n";
    out += "static const double " + name + "[" + taps + "] = {\n";
    constexpr size_t kPerLine = 4;
    for (size_t k = 0; k < s.fixedPoint.size(); ++k) {
        out += (k % kPerLine == 0) ? "    " : " ";
        out += shortest(valueOf(s.fixedPoint[k]));
        if (k + 1 < s.fixedPoint.size())
            out += ',';
        // Ends a full row of four, and also a last row that is shorter. With 6 taps the breaks
        // follow taps 3 and 5, and tap 5 has no comma.
        if (k % kPerLine == kPerLine - 1 || k + 1 == s.fixedPoint.size())
            out += '\n';
    }
    out += "};\n\n#endif\n";
    return out;
}

// Writes one value per line in tap order with no heading, since the import rejects a line that is
// not a number. A tap that cannot survive the round trip fails the whole export instead of being
// rounded. With 3600 taps, the check below looks at index 3599 alone, and a zero there is harmless
// because the import leaves that entry 0.
QByteArray textBytes(const StageCoefficientExport& s, QString* error)
{
    // The import reads at most 3599 lines and stores 0 for the last tap.
    if (s.fixedPoint.size() > static_cast<size_t>(kImportMaxLines)
        && std::any_of(s.fixedPoint.begin() + kImportMaxLines, s.fixedPoint.end(), [](int32_t v) { return v != 0; })) {
        if (error)
            *error = QStringLiteral("tap %1 is not zero, and the coefficient import reads at most %1 values: this "
                                    "stage cannot be imported back exactly")
                         .arg(kImportMaxLines);
        return {};
    }
    QByteArray out;
    out.reserve(static_cast<qsizetype>(s.fixedPoint.size()) * 20);
    for (size_t k = 0; k < s.fixedPoint.size(); ++k) {
        const auto text = importableText(s.fixedPoint[k]);
        if (!text) {
            if (error)
                *error = QStringLiteral("tap %1 has no text the coefficient import reads back exactly").arg(k);
            return {};
        }
        out += *text + "\r\n";
    }
    return out;
}

// libsndfile writes through these into a byte array, so the file itself goes through
// the same temporary-file-and-rename as every other export.
struct MemoryFile {
    QByteArray bytes;
    sf_count_t position = 0;
};

sf_count_t memLength(void* user)
{
    return static_cast<MemoryFile*>(user)->bytes.size();
}

// Any `whence` other than SEEK_CUR and SEEK_END counts from the start. A target before the start
// is refused and leaves the position alone; one past the end is accepted, and memWrite fills the
// gap if data follows.
sf_count_t memSeek(sf_count_t offset, int whence, void* user)
{
    auto* f = static_cast<MemoryFile*>(user);
    sf_count_t base = 0;
    if (whence == SEEK_CUR)
        base = f->position;
    else if (whence == SEEK_END)
        base = f->bytes.size();
    const sf_count_t target = base + offset;
    if (target < 0)
        return -1;
    f->position = target;
    return target;
}

sf_count_t memRead(void* out, sf_count_t count, void* user)
{
    auto* f = static_cast<MemoryFile*>(user);
    // Limits the read to the bytes left. A position past the end makes the difference negative,
    // which becomes a read of 0 bytes.
    const sf_count_t n = std::max<sf_count_t>(0, std::min<sf_count_t>(count, f->bytes.size() - f->position));
    if (n > 0)
        std::memcpy(out, f->bytes.constData() + f->position, static_cast<size_t>(n));
    f->position += n;
    return n;
}

sf_count_t memWrite(const void* in, sf_count_t count, void* user)
{
    auto* f = static_cast<MemoryFile*>(user);
    const sf_count_t end = f->position + count;
    // Grows the array only when the write passes its end, so going back to rewrite a header keeps
    // the data after it. With 44 bytes held, 8 bytes written at position 40 overwrite 4 and extend
    // the array to 48.
    if (end > f->bytes.size())
        f->bytes.resize(static_cast<qsizetype>(end), '\0');
    std::memcpy(f->bytes.data() + f->position, in, static_cast<size_t>(count));
    f->position = end;
    return count;
}

sf_count_t memTell(void* user)
{
    return static_cast<MemoryFile*>(user)->position;
}

// Writes mono 32-bit float samples, one per tap, at the stage's sample rate. `file` has to outlive
// the sound handle, which reaches it through the callbacks, and the PEAK setting has to be made
// before the first samples are written.
QByteArray wavBytes(const StageCoefficientExport& s, QString* error)
{
    SF_VIRTUAL_IO io{memLength, memSeek, memRead, memWrite, memTell};
    MemoryFile file;
    SF_INFO info{};
    info.samplerate = s.sampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* sf = sf_open_virtual(&io, SFM_WRITE, &info, &file);
    if (!sf) {
        if (error)
            *error = QStringLiteral("cannot make the WAV file: %1").arg(QString::fromUtf8(sf_strerror(nullptr)));
        return {};
    }
    // No PEAK chunk: it carries the time of writing, and the same stage must always
    // give the same file.
    sf_command(sf, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    std::vector<float> samples(s.fixedPoint.size());
    for (size_t k = 0; k < samples.size(); ++k)
        samples[k] = static_cast<float>(valueOf(s.fixedPoint[k]));
    const sf_count_t written = sf_writef_float(sf, samples.data(), static_cast<sf_count_t>(samples.size()));
    // The text is copied before sf_close, which frees the handle it is read from.
    const QString writeError = QString::fromUtf8(sf_strerror(sf));
    // Closing completes the header, so `file.bytes` is a whole file only after this call. The
    // close runs first in the condition, so the handle is released even when the write was short.
    if (sf_close(sf) != 0 || written != static_cast<sf_count_t>(samples.size())) {
        if (error)
            *error = QStringLiteral("cannot make the WAV file: %1").arg(writeError);
        return {};
    }
    return file.bytes;
}

}  // namespace

std::optional<CoefficientExportFormat> coefficientExportFormat(QStringView name)
{
    for (const FormatName& f : kFormatNames) {
        if (name.compare(QLatin1String(f.name), Qt::CaseInsensitive) == 0)
            return f.format;
    }
    return std::nullopt;
}

// Gives an empty string for a value without a row in the table.
QString coefficientExportFormatName(CoefficientExportFormat format)
{
    for (const FormatName& f : kFormatNames) {
        if (f.format == format)
            return QString::fromLatin1(f.name);
    }
    return {};
}

// Fills `out` only on success; every failure returns before the first assignment to it.
bool StageCoefficientsForExport(const ConfigurationTable& table, int configuration, int stage,
                                StageCoefficientExport& out, QString* error)
{
    // The reason is appended after the arg() calls, so a percent sign in a design's failure text
    // is not taken for a placeholder. A typical result is "configuration 3 stage 2 is not used".
    auto fail = [&](const QString& why) {
        if (error)
            *error = QStringLiteral("configuration %1 stage %2 ").arg(configuration).arg(stage) + why;
        return false;
    };
    // Has to come before the copy below, which indexes the records with `configuration` unchecked.
    if (configuration < 0 || configuration >= kConfigurationCount || stage < 1 || stage > kStagesPerConfiguration)
        return fail(QStringLiteral("does not exist"));
    // Normalising changes the record, and `table` is const, so the work is done on a scratch
    // table. Only the requested configuration is copied in; the other records keep their initial
    // values and are not read here.
    auto normalised = std::make_unique<ConfigurationTable>();
    normalised->records[static_cast<size_t>(configuration)] = table.records[static_cast<size_t>(configuration)];
    NormaliseConfiguration(*normalised, configuration);
    ImageStageCoefficients image = ImageCoefficientsOfStage(*normalised, configuration, stage);
    switch (image.status) {
    case ImageStageStatus::NotUsed:
        return fail(QStringLiteral("is not used"));
    case ImageStageStatus::Adaptive:
        return fail(QStringLiteral("is adaptive: it has no designed coefficients"));
    case ImageStageStatus::DesignFailed:
        return fail(QStringLiteral("cannot be designed: ") + image.failure);
    case ImageStageStatus::Fixed:
        break;
    }
    out.configuration = configuration;
    out.stage = stage;
    // Taken from the normalised record, so the caption names the filter type that was actually
    // designed.
    out.caption = filterTypeCaption(normalised->at(configuration, stage).FilterType);
    out.sampleRate = SampleRate(configuration);
    out.fixedPoint = std::move(image.fixedPoint);
    return true;
}

// Only the WAV and text writers can report a failure through `error`; the CSV and header writers
// have no failing step.
QByteArray CoefficientExportBytes(const StageCoefficientExport& stage, CoefficientExportFormat format,
                                  QString* error)
{
    switch (format) {
    case CoefficientExportFormat::Csv:
        return csvBytes(stage);
    case CoefficientExportFormat::Wav:
        return wavBytes(stage, error);
    case CoefficientExportFormat::CHeader:
        return headerBytes(stage);
    case CoefficientExportFormat::Text:
        return textBytes(stage, error);
    }
    return {};
}

bool ExportStageCoefficients(const ConfigurationTable& table, int configuration, int stage,
                             CoefficientExportFormat format, const QString& path, QString* error)
{
    StageCoefficientExport coefficients;
    if (!StageCoefficientsForExport(table, configuration, stage, coefficients, error))
        return false;
    const QByteArray bytes = CoefficientExportBytes(coefficients, format, error);
    if (bytes.isEmpty())
        return false;
    AtomicFile file(path);
    // The steps run in order and stop at the first failure, so a commit is attempted only after
    // the complete write succeeded.
    if (!file.open() || !file.write(bytes) || !file.commit()) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

}  // namespace vx
