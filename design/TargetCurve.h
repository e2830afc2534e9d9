#pragma once
// A target curve for the spectral equalizer, read from a text or CSV file of
// frequency and level pairs, as measurement programs export them:
//   - one pair per line: frequency in Hz, then level in dB; further columns (a phase,
//     say) are ignored; fields separated by commas, tabs or blanks, or by semicolons
//     in a line that holds one (then a comma is no separator); "." is the decimal
//     point;
//   - lines before the first pair that are not pairs are header lines and skipped
//     (when no pair follows, the first of them that starts like a number is named);
//     empty lines and comment lines (starting with '*', '#', ';' or "//") are skipped
//     anywhere;
//   - frequencies rise from line to line; every level is a finite number.
// Any other line is an error that names the line, and nothing is loaded.
//
// The pairs are put onto the editor's 115 points (point i at i * fs / 256 Hz): the
// mean level of the pairs within half a point's spacing of it where there are two or
// more (a dense measurement), else the level interpolated linearly in frequency
// between the pairs either side, or the nearest pair's level beyond the file's first
// or last frequency. The curve is then shifted so that its highest point is 0 dB (a
// measured level is absolute; the equalizer's curve is a cut below 0 dB), and points
// more than 40 dB below are limited to -40 dB.

#include "EqualizerEditing.h"
#include "config/Operator.h"

#include <QByteArrayView>
#include <QIODevice>
#include <QString>

#include <optional>

namespace vx {

// A larger file is refused rather than read: no measurement export comes near it.
constexpr qint64 kTargetCurveMaxBytes = 16 * 1024 * 1024;
// A longer line cannot hold a pair (a binary file picked by mistake may have none).
constexpr qsizetype kTargetCurveMaxLineBytes = 4096;

struct TargetCurve {
    SpectralCurve curve{};  // dB per point, -40..0; the highest is 0
    int pairs = 0;          // pairs read from the file
    double firstHz = 0;     // the file's frequency range
    double lastHz = 0;
    double shiftDb = 0;     // added to every level so that the highest point is 0 dB
    int pointsAtFloor = 0;  // points that fell below -40 dB and were limited
};

struct TargetCurveError {
    int line = 0;  // 1-based; 0 when the error concerns the whole file
    QString text;  // "line 12: \"1000 abc\" is not a frequency and level pair"
};

struct TargetCurveResult {
    std::optional<TargetCurve> curve;  // set on success
    TargetCurveError error;            // set on failure
};

// `sampleRate` in Hz (12000 for the unit) places the editor's points.
TargetCurveResult ParseTargetCurve(QByteArrayView text, int sampleRate = 12000);
// Reads the device to its end (at most kTargetCurveMaxBytes), then parses it.
TargetCurveResult ReadTargetCurve(QIODevice& in, int sampleRate = 12000);
TargetCurveResult ReadTargetCurveFile(const QString& path, int sampleRate = 12000);

// The message for a failed load: the file's path, a line break, the error's text.
QString targetCurveErrorMessage(const QString& path, const TargetCurveError& error);
inline constexpr char kTargetCurveErrorTitle[] = "Target Curve";

// Reads the file and, on success, puts the curve into the editor (replaceCurve: Undo
// brings the earlier curve back, and closing asks before it is lost). On failure the
// operator is told why (exclamation, OK) and the editor is left as it was; also when a
// drawing is in progress. True when the curve was loaded.
bool LoadTargetCurve(SpectralCurveEditor& editor, const QString& path, Operator& op, int sampleRate = 12000);

}  // namespace vx
