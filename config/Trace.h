#pragma once
// Diagnostic trace: short texts at the entry of each device operation and at every
// retry or failure. Off by default; enable with
//   QT_LOGGING_RULES="vorantix.trace.debug=true"

#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lcVorantixTrace)

namespace vx {

inline void DebugTrace(const QString& text)
{
    qCDebug(lcVorantixTrace).noquote() << text;
}

}  // namespace vx
