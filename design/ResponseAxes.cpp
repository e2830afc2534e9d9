/*
 * Converts between plot positions and frequency or level, and builds the ticks, the pointer
 * readout and the drawable response columns on those conversions. The methods are const and work
 * directly from the current ranges, so nothing has to be refreshed when a range changes. The tick
 * and column builders return an empty list for invalid axes; the single conversions do not check,
 * so their callers must.
 */
#include "ResponseAxes.h"

#include <algorithm>
#include <cmath>

namespace vx {
namespace {

// 1500 gives "1.5k" and 250 gives "250".
QString hzLabel(double hz)
{
    if (hz >= 1000.0)
        return QString::number(hz / 1000.0, 'g', 3) + QLatin1Char('k');
    return QString::number(hz, 'g', 4);
}

// Compares with a tolerance because tick values come from floating-point steps. 1500 against 1000
// gives 1.5, which is 0.5 from a whole number, so false.
bool nearlyMultiple(double value, double step)
{
    const double q = value / step;
    return std::fabs(q - std::round(q)) < 1e-9;
}

}  // namespace

bool ResponseAxes::isValid() const
{
    // The negated comparisons also turn away NaN limits. A logarithmic scale further needs minHz
    // above 0, since it divides by it and takes logarithms.
    if (!(area.width() > 0 && area.height() > 0) || !(maxHz > minHz) || !(topDb > bottomDb))
        return false;
    return scale == FrequencyScale::Linear || minHz > 0;
}

// Not clamped, unlike hzForX(): a frequency outside the range lands outside the area. On a
// logarithmic 10 to 1000 Hz axis, 100 Hz falls in the middle.
double ResponseAxes::xForHz(double hz) const
{
    double u;
    if (scale == FrequencyScale::Logarithmic) {
        if (!(hz > 0))
            return area.left();
        u = std::log(hz / minHz) / std::log(maxHz / minHz);
    } else {
        u = (hz - minHz) / (maxHz - minHz);
    }
    return area.left() + u * area.width();
}

double ResponseAxes::hzForX(double x) const
{
    const double u = std::clamp((x - area.left()) / area.width(), 0.0, 1.0);
    if (scale == FrequencyScale::Logarithmic)
        return minHz * std::pow(maxHz / minHz, u);
    return minHz + u * (maxHz - minHz);
}

// y grows downwards, so topDb lies at the top edge: with 0 to -80 dB, -20 dB sits a quarter of the
// way down.
double ResponseAxes::yForDb(double dB) const
{
    const double v = std::clamp(dB, bottomDb, topDb);
    return area.top() + (topDb - v) / (topDb - bottomDb) * area.height();
}

double ResponseAxes::dbForY(double y) const
{
    const double u = std::clamp((y - area.top()) / area.height(), 0.0, 1.0);
    return topDb - u * (topDb - bottomDb);
}

// Outside the area the values are those of the nearest edge, so inside must be consulted to tell
// the cases apart.
PointerReadout ResponseAxes::readout(QPointF pointer) const
{
    PointerReadout r;
    r.inside = area.contains(pointer);
    r.hz = hzForX(pointer.x());
    r.pointerDb = dbForY(pointer.y());
    return r;
}

std::vector<AxisTick> ResponseAxes::frequencyTicks() const
{
    std::vector<AxisTick> ticks;
    if (!isValid())
        return ticks;
    auto add = [&](double hz, bool labelled) {
        if (hz >= minHz - 1e-9 && hz <= maxHz + 1e-9)
            ticks.push_back({xForHz(hz), hz, labelled ? hzLabel(hz) : QString()});
    };
    if (scale == FrequencyScale::Logarithmic) {
        // Starts at the decade at or below minHz and lets add() drop what lies outside. From 20 Hz
        // the walk begins at 10, which is dropped; 20 is labelled and 30 is not.
        for (double decade = std::pow(10.0, std::floor(std::log10(minHz))); decade <= maxHz; decade *= 10.0) {
            for (int m = 1; m <= 9; ++m)
                add(m * decade, m == 1 || m == 2 || m == 5);
        }
    } else {
        constexpr double kMajorHz = 1000.0;
        constexpr double kMinorHz = 500.0;
        // Starts at the first multiple of 500 at or above minHz: 300 gives 500, 1000, 1500, with
        // only 1000 labelled.
        for (double hz = std::ceil(minHz / kMinorHz) * kMinorHz; hz <= maxHz + 1e-9; hz += kMinorHz)
            add(hz, nearlyMultiple(hz, kMajorHz));
    }
    return ticks;
}

std::vector<AxisTick> ResponseAxes::levelTicks(double stepDb) const
{
    std::vector<AxisTick> ticks;
    if (!isValid() || !(stepDb > 0))
        return ticks;
    // Walks down from the highest multiple of the step within range. A top of 5 dB and a step of
    // 10 give 0, -10, -20, and labels fall on multiples of 20.
    for (double dB = std::floor(topDb / stepDb) * stepDb; dB >= bottomDb - 1e-9; dB -= stepDb) {
        const bool labelled = nearlyMultiple(dB, 2.0 * stepDb);
        ticks.push_back({yForDb(dB), dB, labelled ? QString::number(dB, 'g', 4) : QString()});
    }
    return ticks;
}

// Gives each pixel column the highest and lowest level inside it, so a peak narrower than a pixel
// still shows. Dip positions are in units of binHz and must be in ascending order.
std::vector<PlotColumn> ResponseAxes::columns(std::span<const double> responseDb, double binHz,
                                              std::span<const ResponseDip> dips) const
{
    std::vector<PlotColumn> result;
    if (!isValid() || responseDb.empty() || !(binHz > 0))
        return result;
    const double lastHz = (responseDb.size() - 1) * binHz;
    // The level at any frequency, linear between grid values.
    auto levelAt = [&](double hz) {
        // The clamp and the limit on k1 keep both indices valid up to the last value. Position
        // 2.25 takes three quarters of value 2 and one quarter of value 3.
        const double pos = std::clamp(hz / binHz, 0.0, double(responseDb.size() - 1));
        const size_t k = static_cast<size_t>(pos);
        const size_t k1 = std::min(k + 1, responseDb.size() - 1);
        return responseDb[k] + (pos - double(k)) * (responseDb[k1] - responseDb[k]);
    };

    const int first = static_cast<int>(std::floor(area.left()));
    // The right edge is exclusive: an area from 10 to 110 covers pixels 10 to 109.
    const int last = static_cast<int>(std::ceil(area.right())) - 1;
    size_t dip = 0;
    result.reserve(static_cast<size_t>(std::max(0, last - first + 1)));
    for (int px = first; px <= last; ++px) {
        const double lo = hzForX(px);
        // This is also the next column's lo, so neighbouring columns meet at a common level and
        // the trace has no gaps.
        const double hi = hzForX(px + 1.0);
        if (lo > lastHz)
            break;
        double high = std::max(levelAt(lo), levelAt(hi));
        double low = std::min(levelAt(lo), levelAt(hi));
        // Adds the grid values within the column. There may be none, and then the interpolated
        // edges alone set the range.
        const size_t kLo = static_cast<size_t>(std::ceil(lo / binHz));
        for (size_t k = kLo; k < responseDb.size() && k * binHz <= hi; ++k) {
            high = std::max(high, responseDb[k]);
            low = std::min(low, responseDb[k]);
        }
        // lo never decreases, so passed dips are not needed again. The scan below uses its own
        // index, so a dip exactly on a shared edge counts in both columns.
        while (dip < dips.size() && dips[dip].position * binHz < lo)
            ++dip;
        for (size_t d = dip; d < dips.size() && dips[d].position * binHz <= hi; ++d)
            low = std::min(low, dips[d].db);
        result.push_back({px + 0.5, yForDb(high), yForDb(low)});
    }
    return result;
}

QString frequencyReadoutText(double hz)
{
    return (hz < 100.0 ? QString::number(hz, 'f', 1) : QString::number(hz, 'f', 0)) + QStringLiteral(" Hz");
}

QString levelReadoutText(double dB)
{
    return QString::number(dB, 'f', 1) + QStringLiteral(" dB");
}

}  // namespace vx
