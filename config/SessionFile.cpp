/*
 * Detects unsaved changes by comparing the model with a snapshot taken when the session is marked
 * saved, not by flags set at each edit. The caption takes its mark from that comparison, so
 * putting a value back by hand clears it. The remaining functions complete chosen file names and
 * keep the recent list in the preferences.
 */
#include "SessionFile.h"

#include "Preferences.h"
#include "SettingsFile.h"

#include <QDir>
#include <QFileInfo>

namespace vx {

namespace {

const QString kRecentFilesKey = QStringLiteral("files/recent");

std::shared_ptr<const SavedSettings> savedOf(const Model& model)
{
    auto saved = std::make_shared<SavedSettings>();
    saved->table = model.table;
    saved->InputLevel = model.settings.InputLevel;
    saved->PanelLock = model.settings.PanelLock;
    saved->ModeSwitch = model.settings.ModeSwitch;
    return saved;
}

}  // namespace

void MarkSessionSaved(Model& model, const QString& path)
{
    model.SessionPath = path;
    // A new snapshot replaces the old one, which stays unchanged for any copy of the model still
    // sharing it.
    model.SessionSaved = savedOf(model);
}

bool HasUnsavedChanges(const Model& model)
{
    const SavedSettings* saved = model.SessionSaved.get();
    if (!saved)
        return false;
    return !(model.table == saved->table) || model.settings.InputLevel != saved->InputLevel
           || model.settings.PanelLock != saved->PanelLock || model.settings.ModeSwitch != saved->ModeSwitch;
}

QString SessionCaption(const Model& model)
{
    const QString mark = HasUnsavedChanges(model) ? QStringLiteral("*") : QString();
    if (model.SessionPath.isEmpty())
        return mark + QString::fromLatin1(kMainWindowCaption);
    return QStringLiteral("Vorantix IV - ") + mark + QFileInfo(model.SessionPath).fileName();
}

QString WithSettingsSuffix(const QString& chosen)
{
    const QFileInfo info(chosen);
    // "name" and "name." have no suffix; "name.txt" has one and is taken as typed.
    if (!info.suffix().isEmpty() || info.fileName().isEmpty())
        return chosen;
    // Dropping the final dot first turns "name." into "name.vrx", not "name..vrx".
    QString path = chosen;
    if (path.endsWith(QLatin1Char('.')))
        path.chop(1);
    return path + QStringLiteral(".vrx");
}

QStringList RecentSettingsFiles()
{
    QStringList files = preferences::value(kRecentFilesKey).toStringList();
    files.removeAll(QString());
    while (files.size() > kRecentFileCount)
        files.removeLast();
    return files;
}

void RememberRecentSettingsFile(const QString& path)
{
    // The absolute form gives a file one entry whichever working folder it was named from.
    preferences::pushRecent(kRecentFilesKey, QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()),
                            kRecentFileCount);
}

void ForgetRecentSettingsFile(const QString& path)
{
    QStringList files = preferences::value(kRecentFilesKey).toStringList();
    // Only the exact stored text matches, and nothing is written when it was absent.
    if (files.removeAll(path) > 0)
        preferences::setValue(kRecentFilesKey, files);
}

}  // namespace vx
