// Tapscope: watch the coefficients the Vorantix IV is running.

#include "MessageBoxOperator.h"
#include "RunTapscope.h"
#include "TapscopeTexts.h"

#include "ports/UserFolder.h"

#include <QApplication>
#include <QDir>

#include <cstdio>

namespace {

// The exit statuses promised here must agree with kExitUsage and with what RunTapscope returns,
// because main hands both on unchanged.
const char kUsage[] =
    "Usage: tapscope [--user-folder]\n"
    "\n"
    "Vorantix IV Tapscope: shows the coefficients the Vorantix IV is running. It reads\n"
    "the port from \"Last Session.vrx\" in the folder it starts in, then looks for the\n"
    "unit on that port first and on COM1 to COM9 after it.\n"
    "\n"
    "Options:\n"
    "  --user-folder  work in \"Vorantix IV\" in your home folder (made when missing),\n"
    "                 as the desktop entry starts it\n"
    "  -h, --help     print this help and exit\n"
    "\n"
    "Exit status: 0 when the window was closed; 1 when the program ended on an error\n"
    "(no unit found, old firmware, a session it cannot read); 2 for an option it does\n"
    "not take.\n";

}  // namespace

int main(int argc, char* argv[])
{
    // Help needs no display.
    if (vx::asksForHelp(argc, argv)) {
        // Help goes to stdout with status 0, while a rejected option is reported on stderr, so
        // piped help text stays separate from errors.
        std::fputs(kUsage, stdout);
        return 0;
    }
    QApplication app(argc, argv);
    // Parsing app.arguments() rather than argv leaves out the options Qt takes for itself, such as
    // -platform, which would otherwise reach this parser.
    const vx::ProgramCommandLine commandLine = vx::parseProgramCommandLine(app.arguments());
    if (!commandLine.error.isEmpty()) {
        std::fprintf(stderr, "tapscope: %s\nTry 'tapscope --help'.\n", qPrintable(commandLine.error));
        return vx::kExitUsage;
    }
    QApplication::setApplicationName(QStringLiteral("tapscope"));
    // No application display name: the platform would append it to every window and
    // message title.
    QApplication::setApplicationVersion(QString::fromLatin1(vx::tapscope::text::kVersion));
    QApplication::setDesktopFileName(QStringLiteral("tapscope"));

    QString folderError;
    // A failure here is only a warning: the program carries on in the folder it was started in.
    if (!vx::enterUserWorkFolder(app.arguments(), &folderError))
        qWarning("tapscope: %s; working in the current folder", qPrintable(folderError));

    vx::tapscope::MessageBoxOperator op;
    vx::tapscope::RunOptions options;
    // Read after enterUserWorkFolder, so that a change of working folder made there reaches the
    // session; taken earlier, it would name the starting folder.
    options.folder = QDir::currentPath();
    return vx::tapscope::RunTapscope(op, options);
}
