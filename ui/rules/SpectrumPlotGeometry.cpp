/*
 * Builds the picture from the axes outward. The frequency and level ranges come from both traces
 * together, so the two curves share one scale, and the columns, ticks and band rectangle are then
 * derived from those axes. Axes that fail their check are returned alone, with the column and tick
 * lists empty.
 */
#include "SpectrumPlotGeometry.h"

#include <algorithm>
#include <cmath>

namespace vx {
namespace {

// Levels of silent bins sit at the spectrum's floor; they say nothing about the range.
constexpr double kSilenceDb = -199.0;

}  // namespace

std::pair<double, double> SpectrumLevelRange(const SpectrumTrace& before, const SpectrumTrace& after)
{
    double loudest = kSilenceDb;
    for (const SpectrumTrace* t : {&before, &after})
        for (double v : t->levelDb)
            if (std::isfinite(v))
                loudest = std::max(loudest, v);
    // A loudest level of -13.2 dB gives ceil(-1.32) = -1, so the top is -10 dB and the bottom -110
    // dB.
    const double top = loudest > kSilenceDb ? 10.0 * std::ceil(loudest / 10.0) : 0.0;
    return {top, top - kSpectrumRangeDb};
}

SpectrumPlotGeometry SpectrumPlotGeometry::make(QSizeF size, const SpectrumTrace& before, const SpectrumTrace& after)
{
    SpectrumPlotGeometry g;
    g.axes.area = QRectF(QPointF(0, 0), size).marginsRemoved(kSpectrumPlotMargins);
    g.axes.scale = FrequencyScale::Logarithmic;
    g.axes.minHz = kAxisMinHz;
    g.axes.maxHz = std::max(before.topHz(), after.topHz());
    std::tie(g.axes.topDb, g.axes.bottomDb) = SpectrumLevelRange(before, after);
    if (!g.axes.isValid())
        return g;
    g.before = g.axes.columns(before.levelDb, before.binHz);
    g.after = g.axes.columns(after.levelDb, after.binHz);
    g.frequencyTicks = g.axes.frequencyTicks();
    g.levelTicks = g.axes.levelTicks(10.0);
    if (g.axes.maxHz > kUnitBandEdgeHz) {
        const QRectF& a = g.axes.area;
        g.beyondUnitBand = QRectF(QPointF(g.axes.xForHz(kUnitBandEdgeHz), a.top()), a.bottomRight());
    }
    return g;
}

}  // namespace vx
