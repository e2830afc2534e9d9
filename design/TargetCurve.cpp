/*
 * Turns a measurement file into a curve for the spectral editor. Loading runs from path to device
 * to bytes to parser, and each step hands back the same result type, in which a missing curve
 * means failure and the error says why. The parser first collects pairs in strictly rising
 * frequency, then resamples them at the editor's points, then shifts and limits the levels. The
 * resampling depends on that order, so the checks made while reading must stay ahead of it. The
 * editor is touched only after everything has succeeded.
 */
#include "TargetCurve.h"

#include "Rounding.h"

#include <QFile>
#include <QFileDevice>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vx {
namespace {

constexpr qsizetype kQuotedTextLength = 60;
// Levels beyond this are no measurement (and would overflow the averaging).
constexpr int kMaxLevelDb = 1000;

struct Pair {
    double hz;
    double db;
};

// Fields are separated by blanks, tabs and commas; a line that holds a semicolon is
// separated by semicolons instead of commas, as exports with a decimal comma are, so
// that "100;-3,5" is refused rather than read as 100 Hz at -3 dB.
bool isSeparator(char c, bool semicolons)
{
    return c == ' ' || c == '\t' || c == (semicolons ? ';' : ',');
}

// Decodes before shortening, so the cut cannot fall inside a multi-byte UTF-8 sequence. A line of
// 70 characters shows its first 60 and "...".
QString quoted(QByteArrayView line)
{
    QString text = QString::fromUtf8(line.data(), line.size());
    if (text.size() > kQuotedTextLength)
        text = text.left(kQuotedTextLength) + QStringLiteral("...");
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString hzText(double hz)
{
    return QString::number(hz, 'g', 10) + QStringLiteral(" Hz");
}

TargetCurveResult failure(int line, const QString& text)
{
    TargetCurveResult r;
    r.error.line = line;
    // The text goes in last because it may quote the file: a "%1" in it would otherwise be taken
    // as a place marker by a later arg().
    r.error.text = line > 0 ? QStringLiteral("line %1: %2").arg(line).arg(text) : text;
    return r;
}

// Only narrows the view; the result still points into the caller's bytes.
QByteArrayView trimmed(QByteArrayView s)
{
    while (!s.isEmpty() && (s.front() == ' ' || s.front() == '\t'))
        s = s.sliced(1);
    while (!s.isEmpty() && (s.back() == ' ' || s.back() == '\t'))
        s.chop(1);
    return s;
}

// Expects a trimmed line. A leading ';' makes a comment even though ';' can also separate fields,
// so ";100;-3" is skipped.
bool isComment(QByteArrayView s)
{
    return s.startsWith('*') || s.startsWith('#') || s.startsWith(';') || s.startsWith("//");
}

// The first two fields of a line read as numbers; none when it has fewer or they are not.
std::optional<Pair> pairOf(QByteArrayView line)
{
    // Decided once for the whole line, so a semicolon anywhere in it stops commas from separating.
    const bool semicolons = line.contains(';');
    double values[2];
    int found = 0;
    qsizetype i = 0;
    // Stops after two fields, so later columns are never parsed: "100 -3 abc" is accepted as 100
    // and -3.
    while (found < 2) {
        // A run of separators counts as one, so "100, -3" and "100,,-3" read alike and an empty
        // column is not noticed.
        while (i < line.size() && isSeparator(line[i], semicolons))
            ++i;
        if (i >= line.size())
            return std::nullopt;
        const qsizetype start = i;
        while (i < line.size() && !isSeparator(line[i], semicolons))
            ++i;
        const auto number = ParseDecimal(std::string_view(line.data() + start, static_cast<size_t>(i - start)));
        if (!number)
            return std::nullopt;
        values[found++] = *number;
    }
    return Pair{values[0], values[1]};
}

// The level the pairs give at `hz`: the mean of the pairs within `half` of it when
// there are two or more, else linear between its neighbours, else the nearest end.
double levelAt(const std::vector<Pair>& pairs, double hz, double half)
{
    // The searches below need pairs that are not empty and rise strictly in frequency, which
    // ParseTargetCurve ensures.
    const auto byHz = [](const Pair& p, double f) { return p.hz < f; };
    const auto lo = std::lower_bound(pairs.begin(), pairs.end(), hz - half, byHz);
    // The window includes its lower edge but not its upper one, so a pair exactly midway between
    // two points counts only for the upper point. At 12000 Hz the spacing is 46.875 Hz, and point
    // 1 takes pairs from 23.4375 up to, but not including, 70.3125 Hz.
    const auto hi = std::lower_bound(lo, pairs.end(), hz + half, byHz);
    // A lone pair in the window is not used as the mean; it takes part in the interpolation below.
    // The mean is of the dB values themselves, not of powers.
    if (hi - lo >= 2) {
        double sum = 0.0;
        for (auto it = lo; it != hi; ++it)
            sum += it->db;
        return sum / double(hi - lo);
    }
    // These two end tests also guarantee that the search below finds a pair with another before
    // it, and they cover a file with a single pair.
    if (hz <= pairs.front().hz)
        return pairs.front().db;
    if (hz >= pairs.back().hz)
        return pairs.back().db;
    const auto next = std::lower_bound(pairs.begin(), pairs.end(), hz, byHz);  // first at or above hz
    if (next->hz == hz)
        return next->db;
    const auto prev = next - 1;
    // The divisor is above zero because frequencies rise strictly. Between 100 Hz at -3 dB and 200
    // Hz at -7 dB, point 3 (140.625 Hz) has t = 0.40625 and gives -4.625 dB.
    const double t = (hz - prev->hz) / (next->hz - prev->hz);
    return prev->db + t * (next->db - prev->db);
}

}  // namespace

TargetCurveResult ParseTargetCurve(QByteArrayView text, int sampleRate)
{
    if (text.size() > kTargetCurveMaxBytes)
        return failure(0, QStringLiteral("the file is larger than %1 bytes").arg(kTargetCurveMaxBytes));
    // Left in place, the mark would become part of the first field of the first line.
    if (text.startsWith("\xEF\xBB\xBF"))
        text = text.sliced(3);  // a UTF-8 byte order mark

    std::vector<Pair> pairs;
    int lineNumber = 0;
    // The first skipped line that starts like a number: when no pair follows, it is
    // more likely a pair in a form not read than a header.
    int firstNumberLike = 0;
    QByteArrayView numberLike;
    qsizetype pos = 0;
    while (pos < text.size()) {
        qsizetype end = pos;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r')
            ++end;
        const QByteArrayView raw = text.sliced(pos, end - pos);
        // A line ends with CR, LF or CR LF.
        pos = end + 1;
        // CR LF must count as one line end, or the line numbers in errors would run ahead of those
        // in a text editor.
        if (end < text.size() && text[end] == '\r' && pos < text.size() && text[pos] == '\n')
            ++pos;
        // Counted before any line is skipped, so blank, comment and header lines are included in
        // the number reported.
        ++lineNumber;

        // Tested on the untrimmed line, so the limit holds for comments and headers too.
        if (raw.size() > kTargetCurveMaxLineBytes)
            return failure(lineNumber, QStringLiteral("the line is longer than %1 characters; is this a text file?")
                                           .arg(kTargetCurveMaxLineBytes));
        const QByteArrayView line = trimmed(raw);
        if (line.isEmpty() || isComment(line))
            continue;
        const auto pair = pairOf(line);
        if (!pair) {
            // Tolerance for headers ends with the first pair; after that an unreadable line fails
            // the whole file.
            if (pairs.empty()) {
                // A header line before the first pair.
                const char c = line.front();
                if (firstNumberLike == 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')) {
                    firstNumberLike = lineNumber;
                    numberLike = line;
                }
                continue;
            }
            return failure(lineNumber, quoted(line) + QStringLiteral(" is not a frequency and level pair"));
        }
        if (std::fabs(pair->db) > kMaxLevelDb)
            return failure(lineNumber, QStringLiteral("the level %1 dB is outside -%2 to %2 dB")
                                           .arg(QString::number(pair->db, 'g', 10))
                                           .arg(kMaxLevelDb));
        if (pair->hz < 0)
            return failure(lineNumber, QStringLiteral("the frequency %1 is below 0").arg(hzText(pair->hz)));
        // Refuses equal frequencies as well as falling ones; levelAt searches by frequency and
        // divides by the difference between neighbours.
        if (!pairs.empty() && !(pair->hz > pairs.back().hz))
            return failure(lineNumber, QStringLiteral("the frequency %1 does not rise above the one before (%2)")
                                           .arg(hzText(pair->hz), hzText(pairs.back().hz)));
        pairs.push_back(*pair);
    }
    if (pairs.empty() && firstNumberLike > 0)
        return failure(firstNumberLike, quoted(numberLike) + QStringLiteral(" is not a frequency and level pair"));
    if (pairs.empty())
        return failure(0, QStringLiteral("the file holds no frequency and level pairs"));

    TargetCurve target;
    target.pairs = static_cast<int>(pairs.size());
    target.firstHz = pairs.front().hz;
    target.lastHz = pairs.back().hz;
    const double spacing = double(sampleRate) / kSpectralFftLength;
    std::array<double, kSpectralPointCount> levels{};
    for (int i = 0; i < kSpectralPointCount; ++i)
        levels[static_cast<size_t>(i)] = levelAt(pairs, i * spacing, spacing / 2.0);
    // Taken from the resampled points, not the file's pairs, so a narrow peak that was averaged
    // down does not set the shift.
    const double highest = *std::max_element(levels.begin(), levels.end());
    target.shiftDb = -highest;
    for (size_t i = 0; i < levels.size(); ++i) {
        // With a highest level of -4 dB the shift is +4: a point at -10 becomes -6, and one at -50
        // becomes -46, which is limited to -40 and counted.
        double v = levels[i] - highest;
        if (v < kSpectralFloorDb) {
            v = kSpectralFloorDb;
            ++target.pointsAtFloor;
        }
        target.curve[i] = static_cast<float>(v);
    }
    TargetCurveResult result;
    result.curve = target;
    return result;
}

TargetCurveResult ReadTargetCurve(QIODevice& in, int sampleRate)
{
    QByteArray bytes;
    for (;;) {
        const QByteArray chunk = in.read(64 * 1024);
        // An empty chunk means either the end or a read error; the check after the loop tells them
        // apart for files.
        if (chunk.isEmpty())
            break;
        bytes += chunk;
        // Checked after each chunk, so an endless device is given up soon after the limit instead
        // of filling memory.
        if (bytes.size() > kTargetCurveMaxBytes)
            return failure(0, QStringLiteral("the file is larger than %1 bytes").arg(kTargetCurveMaxBytes));
    }
    // The cast gives null for devices that are not files, and these go straight to the parser.
    if (const auto* file = qobject_cast<QFileDevice*>(&in); file && file->error() != QFileDevice::NoError)
        return failure(0, QStringLiteral("the file cannot be read: %1").arg(file->errorString()));
    return ParseTargetCurve(bytes, sampleRate);
}

TargetCurveResult ReadTargetCurveFile(const QString& path, int sampleRate)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failure(0, QStringLiteral("the file cannot be opened: %1").arg(file.errorString()));
    return ReadTargetCurve(file, sampleRate);
}

QString targetCurveErrorMessage(const QString& path, const TargetCurveError& error)
{
    return path + QLatin1Char('\n') + error.text + QLatin1Char('.');
}

bool LoadTargetCurve(SpectralCurveEditor& editor, const QString& path, Operator& op, int sampleRate)
{
    // Tested before the file is read, and the operator gets no message in this case.
    if (editor.inProgress())
        return false;
    const TargetCurveResult result = ReadTargetCurveFile(path, sampleRate);
    if (!result.curve) {
        op.message(targetCurveErrorMessage(path, result.error), QString::fromLatin1(kTargetCurveErrorTitle),
                   Icon::Exclamation, Buttons::Ok);
        return false;
    }
    // The editor's own answer is passed on, so false can also come from here, without a message.
    return editor.replaceCurve(result.curve->curve);
}

}  // namespace vx
