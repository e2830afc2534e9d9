/*
 * Starts external programs and opens manual pages, and reports each failure to the operator in a
 * message box. The launch functions return true only when the program was started, and ShowHelp()
 * only when the opener accepted the page. Programs run detached, so success says nothing about how
 * they fare afterwards. The help opener is shared by the whole process and stays in force until it
 * is set again.
 */
#include "Launchers.h"

#include "config/Paths.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace vx {

namespace {

inline constexpr char kTapscopeName[] = "tapscope";
inline constexpr char kHelpFolderName[] = "help";

// Returns a reference to the one shared opener, so setHelpOpener() can assign through it. As a
// local static it is built on first use, whatever the order of start-up.
HelpOpener& helpOpener()
{
    static HelpOpener opener;
    return opener;
}

}  // namespace

QString TapscopeProgramName()
{
    return QString::fromLatin1(kTapscopeName);
}

QString TapscopeProgramPath()
{
    return QDir(programDirectory()).filePath(TapscopeProgramName());
}

bool StartTapscope(Operator& op, const QString& workingDirectory, const QString& program)
{
    const QFileInfo info(program);
    // A relative path is refused even if such a file exists, because it would be resolved against
    // the current directory.
    const bool present = info.isAbsolute() && info.isFile() && info.isExecutable();
    if (present && QProcess::startDetached(info.absoluteFilePath(), {}, workingDirectory))
        return true;
    // Also shown when the file is there but fails to start. The default name fills in when the
    // path has no file part, as with an empty path.
    op.message(QStringLiteral("'%1' executable not present.  Ensure that this application was installed "
                              "correctly.  If not, reinstall software.  If problem persists, contact Brenmoor.")
                   .arg(info.fileName().isEmpty() ? TapscopeProgramName() : info.fileName()),
               QStringLiteral("Error!"), Icon::Critical);
    return false;
}

bool StartSystemInfo(Operator& op, const QString& title)
{
    const QString tool = FindSystemInfoTool();
    // The tool is started without arguments, and finding none and failing to start it end in the
    // same message.
    if (!tool.isEmpty() && QProcess::startDetached(tool, {}))
        return true;
    op.message(QStringLiteral("System Information Is Unavailable At This Time"), title, Icon::None);
    return false;
}

QString HelpPageFileName(HelpPage page)
{
    switch (page) {
    case HelpPage::Contents:
        return QStringLiteral("index.html");
    case HelpPage::Keywords:
        return QStringLiteral("keywords.html");
    case HelpPage::Tapscope:
        return QStringLiteral("tapscope.html");
    }
    // Reached only by a value outside the enumeration; the empty name then goes to the file search
    // in ShowHelp().
    return {};
}

QString HelpFolder()
{
    return QDir(programDataDirectory()).filePath(QString::fromLatin1(kHelpFolderName));
}

void setHelpOpener(HelpOpener opener)
{
    helpOpener() = std::move(opener);
}

bool ShowHelp(Operator& op, const QString& title, HelpPage page, const QString& folder)
{
    const QString file = findFileIn({folder}, HelpPageFileName(page));
    if (file.isEmpty()) {
        op.message(QStringLiteral("Unable to display Help Contents. There is no Help associated with this project."),
                   title, Icon::Information);
        return false;
    }
    const QUrl url = QUrl::fromLocalFile(file);
    // An empty opener means the desktop's own viewer. Either way the result only tells whether the
    // request was accepted, not whether the page was displayed.
    const bool shown = helpOpener() ? helpOpener()(url) : QDesktopServices::openUrl(url);
    if (!shown) {
        op.message(QStringLiteral("Unable to open the help page %1: no program to show web pages was found.")
                       .arg(QDir::toNativeSeparators(file)),
                   title, Icon::Exclamation);
    }
    return shown;
}

}  // namespace vx
