#pragma once
// What the operator needs to know about the session's file: which settings file the
// session belongs to, whether the settings changed since they were last read, written
// or reset (the caption's unsaved mark), and the recently used settings files.

#include "ConfigurationTable.h"

#include <QString>
#include <QStringList>

namespace vx {

// The part of the model a settings file keeps for the operator and Open restores: the
// table and the panel-lock settings. The port is not part of it (Open never takes it
// from a file, and the port search moves it), nor is the selected tab.
struct SavedSettings {
    ConfigurationTable table;
    std::array<int16_t, 2> InputLevel{};
    int16_t PanelLock = 0;
    int16_t ModeSwitch = 0;
};

// The session now belongs to `path` (a full path; empty: to no file, as after New or
// the start-up load) and what the model holds now counts as saved.
void MarkSessionSaved(Model& model, const QString& path);

// True when the table or the panel-lock settings differ from what was last read,
// written or reset. False before anything was marked saved.
bool HasUnsavedChanges(const Model& model);

// The main window's caption: "Vorantix IV Configuration Software" while the session
// belongs to no file, "Vorantix IV - " and the file's name without its folder once it
// does; with unsaved changes a "*" stands before the file's name (before the whole
// caption when there is no file).
QString SessionCaption(const Model& model);

// The name Save As writes: the chosen name, with ".vrx" added when it has no suffix, so
// that the Open dialog's filter shows the file again.
QString WithSettingsSuffix(const QString& chosen);

// The settings files last opened or saved, newest first, at most kRecentFileCount,
// kept in the user's preferences (config/Preferences.h) between runs.
inline constexpr int kRecentFileCount = 4;
QStringList RecentSettingsFiles();
void RememberRecentSettingsFile(const QString& path);
void ForgetRecentSettingsFile(const QString& path);

}  // namespace vx
