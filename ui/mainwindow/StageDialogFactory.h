#pragma once
// What a stage's "Control" button opens, decided by the record's filter type, in one
// place: a stage dialog, the Pass Thru message, the coefficient import's file dialog,
// or nothing.

#include "config/ConfigurationTable.h"
#include "config/Operator.h"

#include <QString>

#include <cstdint>
#include <memory>

class QDialog;
class QWidget;

namespace vx {

enum class StageOpenKind { Dialog, PassThruMessage, ImportFile, Nothing };

// 0..9 and 12: a dialog; 10: the import; 11: the message; 13 (and anything else): nothing.
StageOpenKind stageOpenKind(int16_t filterType);

// The dialog's own caption ("1-Channel Adaptive", "Lowpass", ..., "Spectral Graphic
// Equalizer", "2-Channel Adaptive"); empty for the types that open no dialog.
QString stageDialogCaption(int16_t filterType);

// A new dialog for the record (settings.CurrentConfiguration, settings.CurrentStage),
// captioned with its own caption followed by `suffix` (" Stage 1"). Dialog kinds only;
// null for the others. The dialog reads and writes the record itself.
std::unique_ptr<QDialog> createStageDialog(Model& model, Operator& op, const QString& suffix,
                                           QWidget* parent);

// The Pass Thru message: "No Control Options for Pass Thru Filter", title "Pass Thru"
// and the suffix, OK, no icon.
inline constexpr char kPassThruText[] = "No Control Options for Pass Thru Filter";
inline constexpr char kPassThruTitle[] = "Pass Thru";
// Filter of the coefficient import's file dialog.
inline constexpr char kImportFileFilter[] = "Text Files (*.txt)|*.txt|All Files (*.*)|*.*";

// Opens what the record (settings.CurrentConfiguration, `stage`) calls for, modally:
// sets CurrentStage, then a fresh dialog centred on the screen, the Pass Thru message,
// or the import (file dialog starting at the record's ImportFileName; a chosen file
// is imported, Cancel imports nothing; the dialog gets back the settings-file name it
// held before).
void openStageControl(Model& model, Operator& op, int stage, QWidget* parent);

}  // namespace vx
