#pragma once
// Stage coefficient generation: from a stage record to its coefficient array, by
// filter type; and the import of a coefficient text file into an "Imported File"
// stage.

#include "config/ConfigurationTable.h"
#include "config/Operator.h"

#include <QIODevice>
#include <QString>

#include <array>

#include <span>

namespace vx {

constexpr int kCoefficientArrayLength = kTapPool;  // 3600 taps
// An import reads at most this many lines, so the last stored value is always 0.
constexpr int kImportMaxLines = kImportCoefficientCount - 1;

// Zeroes `coefs`, then fills entries 0..StageTaps-1 of stage (configuration 0..6,
// stage 1..2) with its fixed filter's coefficients, each within -1..+1 for the
// ranges the normalisation keeps. False when the design fails, the stage is
// adaptive or unused (it has no coefficients), or StageTaps is outside 0..3600.
bool GenerateStageCoefficients(const ConfigurationTable& table, int configuration, int stage,
                               std::span<float, kCoefficientArrayLength> coefs);
// The same for a record held outside the table (a dialog's unsaved values), at
// sample rate `sampleRateHz` (12000 for the unit).
bool GenerateStageCoefficients(const StageRecord& record, int sampleRateHz,
                               std::span<float, kCoefficientArrayLength> coefs);

// Reads a coefficient text file (one number per line, up to 3599 lines) into the
// stage's ImportCoefficients and ImportFileName. Values beyond +-1 are clipped and
// the operator is told once. On any failure the operator gets the invalid-file
// message and the record is left as it was. True when the import was stored.
bool ImportCoefFile(ConfigurationTable& table, int configuration, int stage, const QString& path,
                    Operator& op);

// The reading behind ImportCoefFile, from any device: up to 3599 lines into `values`
// (the rest 0), each value clipped to -1..+1 with `clipped` set when one was. False when
// a line is not a number or the device fails; `values` is then unspecified.
bool ReadCoefficientText(QIODevice& in, std::array<float, kImportCoefficientCount>& values, bool& clipped);

// The import's messages; the line break inside them is a single carriage return.
QString importInvalidFileText(const QString& path);
inline constexpr char kImportInvalidFileTitle[] = "File Open Error";
QString importClippedText();
inline constexpr char kImportClippedTitle[] = "Coefficients Out of Bounds";

}  // namespace vx
