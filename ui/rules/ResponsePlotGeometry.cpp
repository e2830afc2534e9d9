/*
 * Converts between frequency or level and pixels on a linear plot, and builds the grid lines and
 * the trace from those conversions. columns() walks the pixel columns from left to right, finds
 * each one's frequency span with hzForX, and turns the highest and lowest level in it into pixels
 * with yForDb. The area must have a width and height, and maxHz, the dB range and both grid steps
 * must be above zero, since they are divisors or loop steps.
 */
#include "ResponsePlotGeometry.h"

#include <algorithm>
#include <cmath>

namespace vx {

double ResponsePlotGeometry::xForHz(double hz) const
{
    return area.left() + hz / maxHz * area.width();
}

double ResponsePlotGeometry::hzForX(double x) const
{
    return (x - area.left()) / area.width() * maxHz;
}

double ResponsePlotGeometry::clampDb(double dB) const
{
    // std::clamp would hand NaN through, as its comparisons are false for it.
    if (std::isnan(dB))
        return bottomDb;
    return std::clamp(dB, bottomDb, topDb);
}

double ResponsePlotGeometry::yForDb(double dB) const
{
    return area.top() + (topDb - clampDb(dB)) / (topDb - bottomDb) * area.height();
}

std::vector<ResponseGridLine> ResponsePlotGeometry::frequencyLines() const
{
    std::vector<ResponseGridLine> lines;
    // The small tolerance keeps the last line when adding a fractional step ends a hair above
    // maxHz.
    for (double hz = 0; hz <= maxHz + 1e-9; hz += hzStep) {
        const QString label = hz == 0 ? QStringLiteral("0") : QStringLiteral("%1k").arg(hz / 1000.0);
        lines.push_back({xForHz(hz), hz, label});
    }
    return lines;
}

std::vector<ResponseGridLine> ResponsePlotGeometry::levelLines() const
{
    std::vector<ResponseGridLine> lines;
    const double first = std::floor(topDb / dbStep) * dbStep;
    for (double dB = first; dB >= bottomDb - 1e-9; dB -= dbStep) {
        // With a step of 10, 20 dB leaves remainder 0 and gets a label, while 10 dB leaves 10 and
        // gets none.
        const bool labelled = std::fmod(std::fabs(dB), 2 * dbStep) < 1e-9;
        lines.push_back({yForDb(dB), dB, labelled ? QString::number(dB) : QString()});
    }
    return lines;
}

std::vector<ResponseColumn> ResponsePlotGeometry::columns(std::span<const double> responseDb, double binHz,
                                                          std::span<const ResponseDip> dips) const
{
    std::vector<ResponseColumn> result;
    if (responseDb.empty() || !(binHz > 0) || area.width() < 1)
        return result;
    const int count = static_cast<int>(std::floor(area.width()));
    const auto last = static_cast<long>(responseDb.size()) - 1;
    result.reserve(count);
    size_t nextDip = 0;
    for (int c = 0; c < count; ++c) {
        const double x0 = area.left() + c;
        const double f0 = hzForX(x0);
        const double f1 = hzForX(x0 + 1.0);
        // A column covers f0 up to but not including f1, so a value on a border counts once. With
        // 10 Hz bins, 95..110 Hz gives k0 = 10 and k1 = 10; bin 11 belongs to the next column.
        long k0 = static_cast<long>(std::ceil(f0 / binHz));
        long k1 = static_cast<long>(std::ceil(f1 / binHz)) - 1;
        if (k0 > last)
            break;
        k1 = std::min(k1, last);
        // For example 101..104 Hz with 10 Hz bins gives k0 = 11 and k1 = 10, and the middle, 102.5
        // Hz, picks bin 10.
        if (k1 < k0)  // no value inside the column: the nearest one
            k0 = k1 = std::clamp(static_cast<long>(std::lround((f0 + f1) / 2.0 / binHz)), 0L, last);
        double high = responseDb[k0];
        double low = high;
        for (long k = k0 + 1; k <= k1; ++k) {
            high = std::max(high, responseDb[k]);
            low = std::min(low, responseDb[k]);
        }
        // Dips are in order of frequency, as are the columns.
        for (; nextDip < dips.size() && dips[nextDip].position * binHz < f1; ++nextDip) {
            if (dips[nextDip].position * binHz >= f0)
                low = std::min(low, dips[nextDip].db);
        }
        result.push_back({x0 + 0.5, yForDb(high), yForDb(low)});
    }
    return result;
}

}  // namespace vx
