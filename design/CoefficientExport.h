#pragma once
// A fixed stage's coefficients, as the coefficient image holds them, in files other
// programs read:
//   csv  "tap,value" then one "k,value" line per tap (CR LF line ends)
//   wav  the impulse response as a mono 32-bit float WAV file at the stage's sample rate
//   h    a C header: a `static const double` array, its length and sample rate in a
//        comment and in two macros
//   txt  the plain text the coefficient import reads, one value per line (CR LF), so
//        that importing it into an "Imported File" stage gives the same image bytes
// Values are the image's 32-bit fixed-point integers divided by 2147483647; the text
// forms print each with the fewest digits that read back to the same double. Files
// are written through a temporary file renamed over the target, so a failure never
// leaves a partial file or changes an existing one.

#include "config/ConfigurationTable.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <vector>

namespace vx {

enum class CoefficientExportFormat { Csv, Wav, CHeader, Text };

// "csv", "wav", "h", "txt" (any case); nullopt for anything else.
std::optional<CoefficientExportFormat> coefficientExportFormat(QStringView name);
// The format's name as above, which is also its file suffix.
QString coefficientExportFormatName(CoefficientExportFormat format);

// What an export writes: one stage's taps as the image holds them.
struct StageCoefficientExport {
    int configuration = 0;  // 0..6
    int stage = 1;          // 1..2
    QString caption;        // filter type caption, "Lowpass"
    int sampleRate = 12000;
    std::vector<int32_t> fixedPoint;  // taps 0..T-1
};

// The stage's coefficients as the image would hold them, from `table` after the
// normalisation the programming run applies (the table itself is not changed). False,
// with the reason in `error`, for an unused or adaptive stage or one whose design fails.
bool StageCoefficientsForExport(const ConfigurationTable& table, int configuration, int stage,
                                StageCoefficientExport& out, QString* error = nullptr);

// The file's bytes. Empty, with the reason in `error`, when the stage cannot be
// written in the format: the import form cannot carry a non-zero last tap of a
// 3600-tap stage (the import reads at most 3599 values); libsndfile refused the WAV.
QByteArray CoefficientExportBytes(const StageCoefficientExport& stage, CoefficientExportFormat format,
                                  QString* error = nullptr);

// StageCoefficientsForExport, CoefficientExportBytes, then the file at `path`, replaced
// only once the new one is complete. False with the reason in `error`.
bool ExportStageCoefficients(const ConfigurationTable& table, int configuration, int stage,
                             CoefficientExportFormat format, const QString& path, QString* error = nullptr);

}  // namespace vx
