#pragma once
// Settings files (".vrx"): the whole table with the serial port and the panel-lock
// settings, one item per line, CRLF line ends, 52604 lines. And the file commands
// built on them: Open, Save As, New, the start-up load and the save at exit.

#include "ConfigurationTable.h"
#include "Operator.h"

#include <QString>

namespace vx {

constexpr int kSettingsFileLineCount = 52604;
constexpr int kSettingsRecordLineCount = 3757;
inline constexpr char kSettingsSignature[] = "Vorantix IV";
inline constexpr char kLastSessionFileName[] = "Last Session.vrx";

// Writes all items from the model. Reports failure through `op` unless SilentSave.
bool WriteSettingsFile(const Model& model, const QString& path, Operator& op);
// Reads a whole file; only when all of it was read does it replace the model's table
// and panel settings (and, during the start-up load, the port), then normalises every
// record. Failures are reported through `op` (silently reset during start-up).
bool ReadSettingsFile(Model& model, const QString& path, Operator& op);

// File commands.
bool OpenSettingsFile(Model& model, const QString& path, Operator& op);
bool SaveSettingsFile(const Model& model, const QString& path, Operator& op);
void NewSettings(Model& model);  // ResetAllConfigurations, first tab selected
// Start-up load: sets StartupLoad and StartupDirectory (the current directory), then
// opens "Last Session.vrx" there. The caller clears StartupLoad after filling its view.
void StartupLoadSession(Model& model, Operator& op);
// Save at exit: sets SilentSave and writes "Last Session.vrx" into StartupDirectory.
void ExitSaveSession(Model& model, Operator& op);
QString LastSessionPath(const Model& model);

}  // namespace vx
