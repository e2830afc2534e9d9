#pragma once
// Where the preview's before/after spectrum picture draws: hertz on a logarithmic
// axis from 20 Hz to the recording's Nyquist frequency, dB on a linear one with a
// 100 dB range under the loudest level, both spectra reduced to one span per pixel
// column, and the part of the axis beyond the unit's band (above 6000 Hz, where the
// filtered sound has nothing). A plain value type: the widget only paints it.

#include "design/ResponseAxes.h"

#include <QMarginsF>
#include <QRectF>
#include <QSizeF>

#include <span>
#include <utility>
#include <vector>

namespace vx {

// The unit's band ends at half its 12000 Hz rate.
constexpr double kUnitBandEdgeHz = 6000.0;
// The picture shows this many dB below its top line.
constexpr double kSpectrumRangeDb = 100.0;
// Room around the plot area for the labels: left (levels), top, right, bottom (hertz).
constexpr QMarginsF kSpectrumPlotMargins{40.0, 8.0, 14.0, 22.0};

// One spectrum on an even grid: value k at k * binHz (levels in dBFS per sine).
struct SpectrumTrace {
    std::span<const double> levelDb;
    double binHz = 0;
    double topHz() const { return levelDb.empty() ? 0.0 : double(levelDb.size() - 1) * binHz; }
};

// The level range: the loudest level of either trace rounded up to a multiple of
// 10 dB, and kSpectrumRangeDb below it. Levels at or below the floor of silence
// (-200 dB) are not looked at; with nothing else the top is 0 dB.
std::pair<double, double> SpectrumLevelRange(const SpectrumTrace& before, const SpectrumTrace& after);

struct SpectrumPlotGeometry {
    ResponseAxes axes;                  // area, 20 Hz .. the higher trace's top, the level range
    std::vector<PlotColumn> before;     // the original's spectrum
    std::vector<PlotColumn> after;      // the filtered sound's spectrum
    std::vector<AxisTick> frequencyTicks;
    std::vector<AxisTick> levelTicks;   // every 10 dB, labelled every 20 dB
    QRectF beyondUnitBand;              // from 6000 Hz to the right edge; empty when the axis ends below

    // The picture for a widget of `size`; axes not valid (nothing to draw) when the
    // size leaves no plot area or no trace reaches above 20 Hz.
    static SpectrumPlotGeometry make(QSizeF size, const SpectrumTrace& before, const SpectrumTrace& after);
};

}  // namespace vx
