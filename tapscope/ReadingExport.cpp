/*
 * Formats a reading as CSV text and writes bytes to disk whole or not at all; the two functions
 * share no state.
 */
#include "ReadingExport.h"

#include "PlotView.h"

#include <QDir>
#include <QSaveFile>

#include <algorithm>

namespace vx::tapscope {

QByteArray ReadingCsv(const FilterReading& reading)
{
    QByteArray csv = "tap,time_ms,value\n";
    // A 15-bit count from the unit can reach 32767, so the clamp keeps t inside Taps.
    const int count = std::clamp<int>(reading.TapCount, 0, kMaxTaps);
    for (int t = 0; t < count; ++t) {
        csv += QByteArray::number(t) + ',' + QByteArray::number(t / plot::kTapsPerMs, 'f', 4) + ','
            + valueText(coefficientValue(reading.Taps[t], reading.ZoomFactor)).toLatin1() + '\n';
    }
    return csv;
}

bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile file(path);
    // The order matters: commit() replaces the target only after every byte was written.
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    if (error)
        *error = QStringLiteral("Unable to write %1: %2.").arg(QDir::toNativeSeparators(path), file.errorString());
    file.cancelWriting();
    return false;
}

}  // namespace vx::tapscope
