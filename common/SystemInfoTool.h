#pragma once
// The system-information tool both programs' About boxes start: the first of a short
// fixed list found in the absolute folders of a search path (by default $PATH). A
// relative entry such as "." is skipped, so a program planted in the current directory
// is never picked.

#include <QString>
#include <QStringList>

namespace vx {

QStringList SystemInfoToolNames();
// Absolute path of the first tool found, or empty. An empty searchPath means $PATH.
QString FindSystemInfoTool(const QStringList& searchPath = {});

}  // namespace vx
