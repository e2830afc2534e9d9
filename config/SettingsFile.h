#pragma once
// Settings files (".vrx"): the whole table with the serial port and the panel-lock
// settings, one item per line, CRLF line ends, 52604 lines. And the file commands
// built on them: Open, Save As, New, the start-up load and the save at exit.

#include "ConfigurationTable.h"
#include "Operator.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace vx {

constexpr int kSettingsFileLineCount = 52604;
constexpr int kSettingsRecordLineCount = 3757;
inline constexpr char kSettingsSignature[] = "Vorantix IV";
inline constexpr char kLastSessionFileName[] = "Last Session.vrx";

// Filter of the Open and Save As dialogs.
inline constexpr char kSettingsFileFilter[] = "Vorantix IV Files (*.vrx);;All Files (*)";

// The whole file as written: 52604 items, each followed by CR LF.
QByteArray SettingsFileBytes(const Model& model);

// Writes all items from the model (the port as model.settings.iCommPort holds it).
// The earlier file is replaced only once the new one is complete; on failure it stays
// as it was, and the failure is reported through `op` unless SilentSave is set.
bool WriteSettingsFile(const Model& model, const QString& path, Operator& op);
// Reads a whole file; only when all of it was read does it replace the model's table
// and panel settings (and, during the start-up load, the port), then normalises every
// record. Failures are reported through `op` (silently reset during start-up).
bool ReadSettingsFile(Model& model, const QString& path, Operator& op);
// What ReadSettingsFile does with the bytes of a whole file once they are read: false,
// the model untouched, unless all of them parse; otherwise the model's table and panel
// settings (and the port when `takePort`) are replaced and every record normalised.
bool ReadSettingsBytes(Model& model, QByteArrayView bytes, bool takePort);
// The first item of a file's first bytes read as text, as Open checks the signature;
// nullopt when they hold no item.
std::optional<QString> SettingsFirstItem(QByteArrayView head);

// File commands. Each returns true when the file was read or written.
// Open: checks the signature, then ReadSettingsFile. A file that cannot be opened or
// is not a settings file is reported (during the start-up load: New settings, port 1).
bool OpenSettingsFile(Model& model, const QString& path, Operator& op);
// Save: asks before overwriting (not when SilentSave), checks that the target can be
// written without touching it, then WriteSettingsFile. The model never changes. A
// write-protected file, a folder, a missing folder, or a folder that takes no new file
// while the file itself is not writable give "Cannot open file ... for output.". (A
// writable file in a folder that takes no new file is written in place.)
bool SaveSettingsFile(const Model& model, const QString& path, Operator& op);
// Open that also takes the port from the file, with every failure reported: how the
// command-line tool reads a file outside the program's start-up.
bool OpenSettingsFileWithPort(Model& model, const QString& path, Operator& op);
// Save without the overwrite question: the writability check, then WriteSettingsFile.
bool SaveSettingsFileWithoutAsking(const Model& model, const QString& path, Operator& op);
// ResetAllConfigurations, first tab selected; the session belongs to no file and has
// no unsaved changes (config/SessionFile.h).
void NewSettings(Model& model);
// Start-up load: sets StartupLoad and StartupDirectory (the current directory), then
// opens "Last Session.vrx" there. A file there that cannot be read is moved aside
// (KeepRejectedLastSession) before the save at exit could replace it; the copy's path
// is returned (empty when nothing was set aside), for the window to tell the operator.
// The session belongs to no file and has no unsaved changes. The caller clears
// StartupLoad and SilentSave after filling its view.
QString StartupLoadSession(Model& model, Operator& op);
// Renames a rejected session file to "<name> (unreadable).vrx" beside it, or
// "(unreadable 2)", "(unreadable 3)", ... when that exists. Returns the new path, or
// empty when there was no file to keep or it could not be renamed.
QString KeepRejectedLastSession(const QString& path);
// What a save did: whether the file was written and, when not, which file and why.
struct SaveOutcome {
    bool saved = false;
    QString path;    // the file's full path, as messages name it
    QString reason;  // why it was not written, in words ("the folder takes no new file:
                     // Permission denied"); empty when saved
};
// Save at exit: sets SilentSave and writes "Last Session.vrx" into StartupDirectory. It
// asks and shows nothing; a failure comes back with the file and the reason, for the
// caller to tell the operator and offer Save As (ExitSaveAsCommand) or leaving without.
SaveOutcome ExitSaveSession(Model& model, Operator& op);
// Save As after a failed exit save: the save dialog, the overwrite question and the
// failure messages as in a running program (SilentSave is lifted for it and put back).
// nullopt when the dialog was cancelled; otherwise what the save did (the operator has
// been told of a failure already). ".vrx" is added to a name typed without a suffix.
std::optional<SaveOutcome> ExitSaveAsCommand(Model& model, Operator& op);
// What the window runs when it closes: ExitSaveSession, and when that fails, the
// question that names the file and why it was not written and offers Save As (Yes, as
// often as the operator wants another try) or leaving without saving (No). Returns
// what the last save did.
SaveOutcome ExitSaveCommand(Model& model, Operator& op);
inline constexpr char kExitSaveFailedTitle[] = "Session Not Saved";
// The notice, shown once after the main window appears, that the start-up load set an
// unreadable "Last Session.vrx" aside as `keptPath`.
void TellKeptLastSession(Operator& op, const QString& lastSessionPath, const QString& keptPath);
inline constexpr char kKeptLastSessionTitle[] = "Last Session Kept";
// StartupDirectory + "/Last Session.vrx" (the current directory while StartupDirectory
// is still empty).
QString LastSessionPath(const Model& model);

// The commands as the main window runs them, minus the redraw. The caption they return
// is SessionCaption (config/SessionFile.h): it names only a file that was really read
// or written, so a rejected Open or a failed save keeps the name it had.
inline constexpr char kMainWindowCaption[] = "Vorantix IV Configuration Software";
// "Vorantix IV - " and the file's name without its folder.
QString CaptionForFile(const QString& path);
// Opens a chosen file (OpenSettingsFile, with its own messages) and selects the first
// configuration, whether or not the file was read. A file that was read becomes the
// session's file, without unsaved changes, and heads the recent files. True when read.
bool OpenChosenSettingsFile(Model& model, Operator& op, const QString& path);
// Open: the open dialog with the settings filter; nullopt when cancelled. Otherwise
// OpenChosenSettingsFile and the caption to show.
std::optional<QString> OpenCommand(Model& model, Operator& op);
// A file of the recent list: OpenChosenSettingsFile without the dialog; a file that
// cannot be read any more leaves the list. The caption to show.
QString OpenRecentCommand(Model& model, Operator& op, const QString& path);
// Save As: the save dialog; nullopt when cancelled. Otherwise SaveSettingsFile on the
// chosen name (".vrx" added when it has none); a file that was written becomes the
// session's file and heads the recent files. The caption to show.
std::optional<QString> SaveAsCommand(Model& model, Operator& op);
// Save: the session's own file, written without the overwrite question (its failures
// reported as Save As reports them); Save As when the session belongs to no file.
// nullopt when that Save As was cancelled; otherwise the caption to show.
std::optional<QString> SaveCommand(Model& model, Operator& op);
// Factory Defaults for the selected configuration (0, 1 or 2; others have no button).
void FactoryDefaultsCommand(Model& model);

}  // namespace vx
