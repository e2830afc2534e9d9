#pragma once
// The folder both programs work in when the desktop entry of an installation for every
// user starts them: a folder of the user's own, because "Last Session.vrx" and
// "Filter.bin" are written into the folder a program starts in and the installing
// user's folders are no one else's.

#include <QString>
#include <QStringList>

namespace vx {

// The option the desktop entries pass.
inline constexpr char kUserFolderOption[] = "--user-folder";

// "Vorantix IV" in the user's home folder.
QString userWorkFolder();

// When `arguments` (the program's, its name first) hold kUserFolderOption: creates the
// user's work folder when missing and makes it the current directory. True when there
// is nothing to do or it was done; false, the current directory unchanged and `error`
// saying why, when the folder cannot be made or entered.
bool enterUserWorkFolder(const QStringList& arguments, QString* error = nullptr);

// The programs' own command line (Qt's options, such as -platform, are taken out by
// the application object before this sees them): --user-folder and --help (-h).
struct ProgramCommandLine {
    bool userFolder = false;
    bool help = false;
    QString error;  // an argument the program does not take; empty when all were understood
};
ProgramCommandLine parseProgramCommandLine(const QStringList& arguments);  // the program's name first
// True when the raw arguments ask for help, so that help is printed before any display
// is opened (and without one).
bool asksForHelp(int argc, char** argv);

// What `--help` prints and an unknown option exits with.
inline constexpr int kExitUsage = 2;

}  // namespace vx
