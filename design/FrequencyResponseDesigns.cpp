/*
 * Turns a description of a frequency response into FIR taps in two ways. A level curve becomes
 * linear magnitudes, which a function bound at run time from a shared library transforms in place.
 * Band levels become gains that weight rows of numbers parsed from a text file. Both ways work in
 * local arrays and copy to the caller's span last, so a failed design leaves the span as it was.
 * The library binding is process-wide state, and the functions that use it hold its mutex.
 */
#include "FrequencyResponseDesigns.h"

#include "FirFilters.h"

#include "Rounding.h"
#include "config/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vx {
namespace {

// library and function are set together under the mutex, and a null function means that the next
// resolve searches the folders.
struct IfftBinding {
    std::mutex mutex;
    QStringList folders;  // empty: the default folders
    std::unique_ptr<QLibrary> library;
    CalculateIfftFunction function = nullptr;
    // Libraries bound before the folders changed stay loaded: a caller may still
    // hold a pointer into one.
    std::vector<std::unique_ptr<QLibrary>> retired;
};

// The local static is built on the first call, and the language makes that construction
// thread-safe.
IfftBinding& ifftBinding()
{
    static IfftBinding binding;
    return binding;
}


}  // namespace

// 0 dB gives 1 and 20 dB gives 0.1; a positive argument attenuates. The power is computed in
// double and rounded once.
float AttenToGain(float dB)
{
    return static_cast<float>(std::pow(10.0, -static_cast<double>(dB) / 20.0));
}

CalculateIfftFunction ResolveCalculateIFFT()
{
    IfftBinding& b = ifftBinding();
    std::lock_guard lock(b.mutex);
    // Only success is remembered. After a failed search function is still null, so the folders are
    // walked again.
    if (b.function)
        return b.function;
    const QStringList folders = b.folders.isEmpty() ? libraryDirectories() : b.folders;
    for (const QString& folder : folders) {
        // QLibrary adds the platform's prefix and suffix (libvorantix.so).
        auto library = std::make_unique<QLibrary>(QDir(folder).filePath(QString::fromLatin1(kIfftLibraryName)));
        if (!library->load())
            continue;
        auto function = reinterpret_cast<CalculateIfftFunction>(library->resolve(kIfftFunctionName));
        // A library of the right name but without the export does not end the search; it is
        // released and the next folder is tried.
        if (!function) {
            library->unload();
            continue;
        }
        b.library = std::move(library);
        b.function = function;
        return function;
    }
    return nullptr;
}

QString IfftLibraryPath()
{
    IfftBinding& b = ifftBinding();
    std::lock_guard lock(b.mutex);
    return b.library ? b.library->fileName() : QString();
}

void SetIfftLibraryFolders(const QStringList& folders)
{
    IfftBinding& b = ifftBinding();
    std::lock_guard lock(b.mutex);
    // The next resolve must search again even if the new list equals the old one. Moving the
    // library out leaves b.library null, so IfftLibraryPath() returns an empty string until then.
    b.folders = folders;
    b.function = nullptr;
    if (b.library)
        b.retired.push_back(std::move(b.library));
}

// The transform length is twice the point count, which also limits the taps: 115 points give a
// length of 230, so with N = 256 taps 230 to 255 are zero.
bool SpectralEqCoefs(int pointCount, std::span<const float> curve, int N, std::span<float> coefs)
{
    const int length = 2 * pointCount;
    // The length may reach 4096, half the buffer, which also keeps the narrowing to int16_t below
    // lossless.
    if (!FitsCoefficientArray(N, coefs) || pointCount < 2 || length > kIfftBufferLength / 2
        || curve.size() < static_cast<size_t>(pointCount))
        return false;
    const CalculateIfftFunction ifft = ResolveCalculateIFFT();
    if (!ifft)
        return false;

    // Entries from pointCount upwards are still zero when the buffer is handed to the transform.
    std::array<float, kIfftBufferLength> buffer{};
    for (int j = 0; j < pointCount; ++j) {
        // 0 dB becomes 1 and -40 dB becomes 0.01. A NaN, or a level too large for single
        // precision, ends the design.
        const float magnitude = static_cast<float>(std::pow(10.0, static_cast<double>(curve[j]) / 20.0));
        if (!std::isfinite(magnitude))
            return false;
        buffer[j] = magnitude;
    }
    // The buffer is both input and output, and a return value of 0 counts as failure.
    if (ifft(static_cast<int16_t>(length), kSpectralIfftWindow, buffer.data()) == 0)
        return false;

    const int filled = std::min(N, length);
    std::copy_n(buffer.begin(), filled, coefs.begin());
    std::fill(coefs.begin() + filled, coefs.begin() + N, 0.0f);
    return true;
}

QString BandFilePath()
{
    // isFile() keeps a folder of the same name in the current directory from hiding the file in
    // the data folder.
    const QString name = QString::fromLatin1(kBandFileName);
    if (QFileInfo(QDir::current().filePath(name)).isFile())
        return QDir::current().filePath(name);
    return findFileIn({programDataDirectory()}, name);
}

bool GraphicEqCoefs(std::span<const int16_t> bands, int N, std::span<float> coefs)
{
    // The path is looked up on each call, so a file added or moved between calls is noticed.
    const QString path = BandFilePath();
    if (path.isEmpty())
        return false;
    return GraphicEqCoefsFromFile(path, bands, N, coefs);
}

namespace {

// Items of the band file: separated by commas or line ends. Blank lines and a
// comma at the end of a line separate nothing; an empty item between two commas is
// an item (and not a number).
class BandFileItems {
public:
    explicit BandFileItems(QByteArrayView text) : m_text(text) {}

    // Returns views into the text, without copying or trimming. "1,,2" gives "1", "" and "2",
    // while "1,", a line end and "2" give just "1" and "2". The two characters of a CR LF pair end
    // separate pieces, and the empty one between them is skipped.
    bool next(std::string_view& item)
    {
        for (;;) {
            if (m_pos >= m_text.size())
                return false;
            const char* data = m_text.data();
            qsizetype end = m_pos;
            while (end < m_text.size() && data[end] != ',' && data[end] != '\r' && data[end] != '\n')
                ++end;
            std::string_view raw(data + m_pos, static_cast<size_t>(end - m_pos));
            const bool atComma = end < m_text.size() && data[end] == ',';
            // Steps over the separator; at the end of the text the position stays at the size, so
            // later calls return false.
            m_pos = end < m_text.size() ? end + 1 : end;
            // An empty piece is an item only with a comma on both sides, so m_afterComma must be
            // updated on the skipping path too.
            if (raw.empty() && !(atComma && m_afterComma)) {
                m_afterComma = atComma;
                continue;
            }
            m_afterComma = atComma;
            item = raw;
            return true;
        }
    }

private:
    // A view only: the text must outlive this object and the items it hands out.
    QByteArrayView m_text;
    qsizetype m_pos = 0;
    bool m_afterComma = false;
};

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// Bigger than any sane band file; a larger file is not a band file.
constexpr qint64 kMaxBandFileBytes = 4 * 1024 * 1024;

}  // namespace

bool GraphicEqCoefsFromFile(const QString& bandFilePath, std::span<const int16_t> bands, int N,
                            std::span<float> coefs)
{
    // Checked before the file is touched, so bad arguments cost no file access.
    if (!FitsCoefficientArray(N, coefs) || bands.size() < static_cast<size_t>(kBandFileBandCount))
        return false;
    QFile file(bandFilePath);
    // The size is tested before readAll(), so an oversized file is not pulled into memory.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxBandFileBytes)
        return false;
    const QByteArray text = file.readAll();
    file.close();
    return GraphicEqCoefsFromText(text, bands, N, coefs);
}

// Expects 20 groups of one label and 256 numbers, 5140 items in all, and does not look at what
// follows them. A group's place in the text decides its band; the label's wording is not compared
// with anything.
bool GraphicEqCoefsFromText(QByteArrayView text, std::span<const int16_t> bands, int N, std::span<float> coefs)
{
    if (!FitsCoefficientArray(N, coefs) || bands.size() < static_cast<size_t>(kBandFileBandCount))
        return false;
    BandFileItems items(text);
    std::array<float, kBandFilterTaps> accumulator{};
    std::string_view item;
    for (int band = 0; band < kBandFileBandCount; ++band) {
        if (!items.next(item))
            return false;
        std::string_view label = trimmed(item);
        // The quotes are removed first, because the colon looked for next stands inside them.
        if (label.size() >= 2 && label.front() == '"' && label.back() == '"')
            label = label.substr(1, label.size() - 2);
        // This also keeps the groups in step: a surplus number in one band arrives here as the
        // next label and is refused.
        if (label.empty() || label.back() != ':')
            return false;
        const float gain = AttenToGain(static_cast<float>(bands[band]));
        for (int j = 0; j < kBandFilterTaps; ++j) {
            if (!items.next(item))
                return false;
            const auto number = ParseDecimal(item);
            if (!number)
                return false;
            // Single precision throughout, stored after every addition.
            const float tap = static_cast<float>(*number) / static_cast<float>(kBandTapScale);
            // With a cut of 20 dB the gain is 0.1, so a file number of 32767 adds 0.1 to this tap.
            const float sum = accumulator[j] + gain * tap;
            if (!std::isfinite(sum))
                return false;
            accumulator[j] = sum;
        }
    }

    const int filled = std::min(N, kBandFilterTaps);
    std::copy_n(accumulator.begin(), filled, coefs.begin());
    std::fill(coefs.begin() + filled, coefs.begin() + N, 0.0f);
    return true;
}

}  // namespace vx
