#pragma once
// How Tapscope opens its help page and starts the system-information tool. The
// defaults use the desktop; tests replace them so that no browser or tool starts.

#include "TapscopeOperator.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

namespace vx::tapscope {

struct Launcher {
    std::function<bool(const QUrl&)> openUrl;          // default: the desktop's viewer
    std::function<bool(const QString&)> startProgram;  // default: started detached
    QStringList searchPath;                            // default: the absolute folders of $PATH
    QString helpFolder;                                // default: <data folder>/help

    static Launcher desktop();
};

enum class HelpPage { Contents, Search };
QString HelpPageFileName(HelpPage page);

// Opens the Tapscope page (Contents) or the manual's keyword index (Search). No manual:
// "Unable to display Help Contents. ..." with `title`; no viewer: a message saying so.
bool ShowHelp(const Launcher& launcher, Operator& op, const QString& title, HelpPage page);

// The first system-information tool found in the launcher's search path, or empty.
QString FindSystemInfoTool(const Launcher& launcher);
// Starts it, or says "System Information Is Unavailable At This Time".
bool StartSystemInfo(const Launcher& launcher, Operator& op, const QString& title);

}  // namespace vx::tapscope
