#pragma once
// Export of the displayed reading as CSV: one line per tap that the unit sent, with
// the tap number, its time in milliseconds and its coefficient value.

#include "Readings.h"

#include <QByteArray>
#include <QString>

namespace vx::tapscope {

// "tap,time_ms,value" and one line per tap 0 .. TapCount - 1 (LF line ends, "." as
// decimal point whatever the locale).
QByteArray ReadingCsv(const FilterReading& reading);

// Writes `bytes` to `path` through a temporary file: an existing file is replaced only
// by a complete one. False with `error` set (a sentence naming the file) on failure.
bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error);

}  // namespace vx::tapscope
