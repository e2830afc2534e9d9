/*
 * Finds an installed system-information tool by trying each known name in all the folders before
 * the next name, so the order of names outranks the order of folders.
 */
#include "SystemInfoTool.h"

#include <QDir>
#include <QStandardPaths>

namespace vx {

QStringList SystemInfoToolNames()
{
    return {QStringLiteral("hardinfo"), QStringLiteral("hardinfo2"), QStringLiteral("kinfocenter"),
            QStringLiteral("lshw-gtk")};
}

QString FindSystemInfoTool(const QStringList& searchPath)
{
    QStringList folders = searchPath;
    if (folders.isEmpty())
        folders = qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    folders.removeIf([](const QString& f) { return !QDir::isAbsolutePath(f); });
    // Tested again after the filter, because findExecutable searches PATH itself when given an
    // empty list.
    if (folders.isEmpty())
        return {};
    for (const QString& name : SystemInfoToolNames()) {
        const QString found = QStandardPaths::findExecutable(name, folders);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

}  // namespace vx
