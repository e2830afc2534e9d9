/*
 * Derives the suite's folders from the executable's own location, so they follow when the whole
 * prefix is moved.
 */
#include "Paths.h"

#include <QDir>
#include <QFileInfo>

namespace vx {

QString programDirectory()
{
    // /proc/self/exe answers even before (or without) a QCoreApplication.
    const QFileInfo exe(QStringLiteral("/proc/self/exe"));
    return QFileInfo(exe.symLinkTarget()).absolutePath();
}

QString programDataDirectory()
{
    // A program in /opt/x/bin gives /opt/x/share/vorantix once cleanPath() folds the "..".
    return QDir::cleanPath(programDirectory() + QStringLiteral("/../share/vorantix"));
}

QStringList libraryDirectories()
{
    return {programDirectory(), QDir::cleanPath(programDirectory() + QStringLiteral("/../lib"))};
}

QString findFileIn(const QStringList& folders, const QString& name)
{
    for (const QString& folder : folders) {
        const QString path = QDir(folder).filePath(name);
        // A folder bearing the name is passed over.
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

}  // namespace vx
