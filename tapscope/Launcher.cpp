/*
 * Opens help pages and starts the system-information tool through the function objects of a
 * Launcher, so the outside effects can be swapped. Both actions follow one pattern: find the file,
 * call the launcher, and on failure tell the user through the Operator and return false.
 */
#include "Launcher.h"

#include "FirmwareCheck.h"
#include "TapscopeTexts.h"
#include "common/SystemInfoTool.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace vx::tapscope {

Launcher Launcher::desktop()
{
    Launcher l;
    l.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    // Detached, so the tool keeps running after Tapscope exits.
    l.startProgram = [](const QString& program) { return QProcess::startDetached(program, {}); };
    return l;
}

QString HelpPageFileName(HelpPage page)
{
    return page == HelpPage::Search ? QStringLiteral("keywords.html") : QStringLiteral("tapscope.html");
}

bool ShowHelp(const Launcher& launcher, Operator& op, const QString& title, HelpPage page)
{
    const QString folder = launcher.helpFolder.isEmpty() ? QDir(DataFolder()).filePath(QStringLiteral("help"))
                                                         : launcher.helpFolder;
    const QFileInfo file(QDir(folder).filePath(HelpPageFileName(page)));
    if (!file.isFile()) {
        op.message(QString::fromLatin1(text::kNoHelp), title, Icon::Information);
        return false;
    }
    const QUrl url = QUrl::fromLocalFile(file.absoluteFilePath());
    // The function is tested first because calling an empty std::function throws; an unset one
    // ends in the same message as a failed open.
    if (launcher.openUrl && launcher.openUrl(url))
        return true;
    op.message(QStringLiteral("Unable to open the help page %1: no program to show web pages was found.")
                   .arg(QDir::toNativeSeparators(file.absoluteFilePath())),
               title, Icon::Exclamation);
    return false;
}

QString FindSystemInfoTool(const Launcher& launcher)
{
    // The vx:: is needed: inside this namespace the function's own name hides the outer one.
    return vx::FindSystemInfoTool(launcher.searchPath);
}

bool StartSystemInfo(const Launcher& launcher, Operator& op, const QString& title)
{
    const QString tool = FindSystemInfoTool(launcher);
    if (!tool.isEmpty() && launcher.startProgram && launcher.startProgram(tool))
        return true;
    op.message(QString::fromLatin1(text::kSystemInfoUnavailable), title, Icon::None);
    return false;
}

}  // namespace vx::tapscope
