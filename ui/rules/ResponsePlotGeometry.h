#pragma once
// Where the response plot draws: the mapping of hertz and dB to pixels, the grid
// and its labels, and the trace reduced to one vertical span per pixel column.
// Plain value type (Qt Core only), so the mapping is tested without a widget.

#include "design/ResponseGrid.h"

#include <QRectF>
#include <QString>

#include <span>
#include <vector>

namespace vx {

struct ResponseGridLine {
    double position = 0;  // x for a frequency line, y for a level line
    double value = 0;     // Hz or dB
    QString label;        // empty when the line has no label
};

// One pixel column of the trace: the highest and lowest level of the response
// within the column's frequencies, already limited to the plot's dB range.
struct ResponseColumn {
    double x = 0;  // centre of the column
    double yHigh = 0;
    double yLow = 0;
};

struct ResponsePlotGeometry {
    QRectF area;             // the plot rectangle in widget pixels
    double maxHz = 6000.0;   // right edge
    double topDb = 10.0;     // top edge
    double bottomDb = -100.0;  // bottom edge: the floor every level is limited to
    double hzStep = 1000.0;  // frequency grid
    double dbStep = 10.0;    // level grid; every second line is labelled

    double xForHz(double hz) const;
    double hzForX(double x) const;
    // Levels outside topDb..bottomDb (an exact zero's floor, a boost) sit on the edge.
    double yForDb(double dB) const;
    double clampDb(double dB) const;

    std::vector<ResponseGridLine> frequencyLines() const;  // "0", "1k", .. "6k"
    std::vector<ResponseGridLine> levelLines() const;      // "0", "-20", .. (every 20 dB)

    // The response on an even grid (value k at k * binHz) reduced to the columns of
    // `area`: each column spans the values whose frequency falls within it, or the
    // nearest one when none does, so a notch narrower than a pixel still shows; a
    // dip's bottom (ResponseDips) deepens the column it falls in.
    std::vector<ResponseColumn> columns(std::span<const double> responseDb, double binHz,
                                        std::span<const ResponseDip> dips = {}) const;
};

}  // namespace vx
