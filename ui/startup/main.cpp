// Vorantix IV: the configuration program.

#include "MessageBoxOperator.h"
#include "StartUp.h"
#include "ui/rules/Version.h"
#include "ui/mainwindow/MainWindow.h"

#include "config/ConfigurationTable.h"
#include "ports/UserFolder.h"

#include <QApplication>

#include <cstdio>

namespace {

const char kUsage[] =
    "Usage: vorantix4 [--user-folder]\n"
    "\n"
    "The Vorantix IV configuration program. It reads \"Last Session.vrx\" in the folder\n"
    "it starts in and writes it back there when it exits.\n"
    "\n"
    "Options:\n"
    "  --user-folder  work in \"Vorantix IV\" in your home folder (made when missing),\n"
    "                 as the desktop entry starts it\n"
    "  -h, --help     print this help and exit\n"
    "\n"
    "Exit status: 0 when the window was closed, 2 for an option it does not take.\n";

}  // namespace

int main(int argc, char** argv)
{
    // Help needs no display.
    if (vx::asksForHelp(argc, argv)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    QApplication app(argc, argv);
    // QApplication has by now taken out the options Qt itself knows, so the program's parser gets
    // only the remaining ones.
    const vx::ProgramCommandLine commandLine = vx::parseProgramCommandLine(app.arguments());
    if (!commandLine.error.isEmpty()) {
        std::fprintf(stderr, "vorantix4: %s\nTry 'vorantix4 --help'.\n", qPrintable(commandLine.error));
        return vx::kExitUsage;
    }
    QApplication::setApplicationName(vx::version::title());
    QApplication::setApplicationVersion(vx::version::versionText());
    QApplication::setOrganizationName(vx::version::companyName());

    QString folderError;
    // Has to come before the event loop runs the load, as the last session is read from the
    // current folder. A failure only warns, and the program carries on where it is.
    if (!vx::enterUserWorkFolder(app.arguments(), &folderError))
        qWarning("vorantix4: %s; working in the current folder", qPrintable(folderError));

    // Declared before startUp, which keeps a reference to it, so that it is destroyed after
    // startUp.
    vx::MessageBoxOperator op;
    vx::StartUp startUp(vx::programModel(), op);
    // Set before the load runs, so message boxes raised during it already have the main window as
    // parent.
    startUp.onMainWindowCreated = [&op](vx::MainWindow& w) { op.setParent(&w); };
    startUp.begin();
    const int status = app.exec();
    // The main window is destroyed with startUp on return, while op lives slightly longer;
    // clearing the parent leaves it no dangling pointer.
    op.setParent(nullptr);
    return status;
}
