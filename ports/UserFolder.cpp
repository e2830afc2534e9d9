/*
 * Finds the per-user work folder, moves the process into it on request, and sorts the programs'
 * few arguments. Entering the folder relies on its own scan of the arguments, not on
 * parseProgramCommandLine() having run.
 */
#include "UserFolder.h"

#include <QDir>

namespace vx {

QString userWorkFolder()
{
    return QDir::home().filePath(QStringLiteral("Vorantix IV"));
}

bool enterUserWorkFolder(const QStringList& arguments, QString* error)
{
    if (!arguments.mid(1).contains(QLatin1String(kUserFolderOption)))
        return true;
    const QString folder = userWorkFolder();
    // mkpath() also succeeds when the folder is already there, so later starts pass through here
    // too.
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("cannot create the folder %1").arg(folder);
        return false;
    }
    if (!QDir::setCurrent(folder)) {
        if (error)
            *error = QStringLiteral("cannot enter the folder %1").arg(folder);
        return false;
    }
    return true;
}

ProgramCommandLine parseProgramCommandLine(const QStringList& arguments)
{
    ProgramCommandLine line;
    // The scan goes on after a bad argument but keeps only the first one: "--foo bar --help"
    // yields help = true and an error naming '--foo'.
    for (const QString& argument : arguments.mid(1)) {
        if (argument == QLatin1String(kUserFolderOption))
            line.userFolder = true;
        else if (argument == QLatin1String("--help") || argument == QLatin1String("-h"))
            line.help = true;
        else if (line.error.isEmpty())
            line.error = argument.startsWith(QLatin1Char('-'))
                             ? QStringLiteral("unknown option '%1'").arg(argument)
                             : QStringLiteral("unexpected argument '%1' (the programs take no file or folder)")
                                   .arg(argument);
    }
    return line;
}

bool asksForHelp(int argc, char** argv)
{
    // Works on plain argv, so it needs no application object.
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument == "--help" || argument == "-h")
            return true;
    }
    return false;
}

}  // namespace vx
