#pragma once
// Starting other programs from the configuration program: the display program
// Tapscope, the desktop's system-information tool, and the HTML manual. Programs are
// started directly (absolute path, no shell, detached); nothing is ever looked up in
// the current directory, where a planted file could be waiting.

#include "config/Operator.h"
#include "common/SystemInfoTool.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

namespace vx {

// Tapscope: the program "tapscope" in this program's own folder.
QString TapscopeProgramName();
QString TapscopeProgramPath();
// Starts `program` detached with `workingDirectory` as its current directory (the folder
// the configuration program started in, where "Last Session.vrx" lives). A missing or
// non-executable program gets the "executable not present" message and nothing runs.
bool StartTapscope(Operator& op, const QString& workingDirectory, const QString& program = TapscopeProgramPath());

// Starts the system-information tool FindSystemInfoTool() finds, or says "System Information Is Unavailable At This Time".
bool StartSystemInfo(Operator& op, const QString& title);

// The manual: HTML pages in <data folder>/help.
enum class HelpPage { Contents, Keywords, Tapscope };
QString HelpPageFileName(HelpPage page);
QString HelpFolder();
// How a page is shown; the default opens it with the desktop's viewer. Tests replace it
// so that no browser starts. A null opener restores the default.
using HelpOpener = std::function<bool(const QUrl&)>;
void setHelpOpener(HelpOpener opener);
// Opens `page` of the manual in `folder`. No manual there: the "no Help associated"
// message (title `title`); the viewer failing: a message that says so.
bool ShowHelp(Operator& op, const QString& title, HelpPage page, const QString& folder = HelpFolder());

}  // namespace vx
