#pragma once
// Exporting a stage's coefficients from the main window, without widgets: which stages
// can be exported, what the file dialog offers, and which format a chosen file name
// asks for (its ending: .csv, .wav, .h or .txt). The export itself is
// design/CoefficientExport, the same as the command line's.

#include "config/ConfigurationTable.h"
#include "config/Operator.h"
#include "design/CoefficientExport.h"

#include <QString>

#include <optional>

namespace vx {

inline constexpr char kExportTitle[] = "Export Coefficients";

// A stage whose coefficients the image holds: any type but the adaptive ones and an
// unused stage.
bool stageExportable(int16_t filterType);

// The file dialog of an export: a save dialog offering the four formats, starting at
// "A Stage 1 Bandpass.csv" (the configuration's tab caption, the stage, its type).
FileDialogRequest exportFileRequest(int configuration, int stage, int16_t filterType);

// The format a file name's ending chooses; none (with the message to show in `error`)
// when it has none of the four endings.
std::optional<CoefficientExportFormat> exportFormatForFile(const QString& path, QString* error = nullptr);

}  // namespace vx
