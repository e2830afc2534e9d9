/*
 * Prepares a coefficient export: it tells which stage types qualify, fills in the save dialog's
 * request, and turns the chosen file name into a format.
 */
#include "CoefficientExportRules.h"

#include "design/StageCaptions.h"

#include <QFileInfo>

namespace vx {

bool stageExportable(int16_t filterType)
{
    // The bounds reject negative codes and everything from kStageNotUsed upwards before the
    // adaptive types are ruled out.
    return filterType >= 0 && filterType < kStageNotUsed && !IsAdaptiveType(filterType);
}

FileDialogRequest exportFileRequest(int configuration, int stage, int16_t filterType)
{
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Save;
    request.title = QStringLiteral("Export Stage %1 Coefficients").arg(stage);
    request.filter = QStringLiteral("CSV Files (*.csv);;WAV Impulse Response (*.wav);;C Header (*.h);;"
                                    "Coefficient Text Files (*.txt)");
    // The proposed .csv ending matters, because exportFormatForFile goes by the name and not by
    // the filter picked in the dialog.
    request.initialName = QStringLiteral("%1 Stage %2 %3.csv")
                              .arg(configurationCaption(configuration))
                              .arg(stage)
                              .arg(filterTypeCaption(filterType));
    return request;
}

std::optional<CoefficientExportFormat> exportFormatForFile(const QString& path, QString* error)
{
    // suffix() is the text after the last dot, so "a.b.wav" asks for "wav".
    const std::optional<CoefficientExportFormat> format = coefficientExportFormat(QFileInfo(path).suffix());
    if (!format && error) {
        *error = QStringLiteral("%1\nThe file name's ending chooses the format: .csv, .wav, .h or .txt.")
                     .arg(QFileInfo(path).fileName());
    }
    return format;
}

}  // namespace vx
