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

}  // namespace vx
