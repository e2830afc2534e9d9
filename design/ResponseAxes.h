#pragma once
// Where a response plot draws: hertz on a linear or logarithmic axis and dB on a
// linear one, mapped to the pixels of the plot's rectangle and back (for the
// pointer's readout), the grid lines with their labels, and a response on an even
// frequency grid reduced to one vertical span per pixel column. A plain value type
// (Qt Core): the windows only paint what it computes.
//
//   area         the plot rectangle in widget pixels; x grows to the right, y down.
//   minHz/maxHz  the frequency range, 20 .. 6000 Hz by default; a logarithmic axis
//                needs minHz > 0.
//   topDb/bottomDb  the level range, top above bottom.

#include "ResponseGrid.h"

#include <QPointF>
#include <QRectF>
#include <QString>

#include <span>
#include <vector>

namespace vx {

enum class FrequencyScale { Linear, Logarithmic };

constexpr double kAxisMinHz = 20.0;
constexpr double kAxisMaxHz = 6000.0;

// A grid line: x of a frequency line or y of a level line, its value (Hz or dB), and
// its label ("20", "1k", "-20"); an unlabelled line is a minor one.
struct AxisTick {
    double position = 0;
    double value = 0;
    QString label;
};

// One pixel column of a trace: the highest and lowest level within the column's
// frequencies, already limited to the plot's level range (y grows downwards, so
// yHigh <= yLow).
struct PlotColumn {
    double x = 0;  // the column's centre
    double yHigh = 0;
    double yLow = 0;
};

// What the pointer stands on.
struct PointerReadout {
    bool inside = false;  // the pointer is over the plot area
    double hz = 0;        // frequency under the pointer, limited to minHz..maxHz
    double pointerDb = 0; // level at the pointer's height, limited to the level range
};

struct ResponseAxes {
    QRectF area;
    FrequencyScale scale = FrequencyScale::Logarithmic;
    double minHz = kAxisMinHz;
    double maxHz = kAxisMaxHz;
    double topDb = 10.0;
    double bottomDb = -100.0;

    // False when the area is empty or a range is empty or (logarithmic) not positive.
    bool isValid() const;

    // Frequencies outside the range map outside the area (not limited), so lines
    // through them are clipped rather than piled up at an edge; on a logarithmic axis
    // 0 Hz and below map to the left edge.
    double xForHz(double hz) const;
    // Limited to minHz..maxHz.
    double hzForX(double x) const;
    // Levels outside the range sit on the edge (a -300 dB zero on the bottom line).
    double yForDb(double dB) const;
    // Limited to the level range.
    double dbForY(double y) const;

    PointerReadout readout(QPointF pointer) const;

    // Logarithmic: 1, 2 and 5 of every decade labelled ("20", "50", "100", .. "1k",
    // "2k", "5k"), the other whole multiples unlabelled. Linear: every 1000 Hz
    // labelled ("0", "1k", .. "6k"), every 500 Hz between unlabelled.
    std::vector<AxisTick> frequencyTicks() const;
    // Every stepDb from the top, labelled where the level is a multiple of twice the step.
    std::vector<AxisTick> levelTicks(double stepDb = 10.0) const;

    // A response on an even grid (value k at k * binHz) as one span per pixel column
    // of the area. Each span reaches the levels at its column's two edges (linear
    // between grid values), so neighbouring spans join into one trace whatever the
    // scale, and every grid value and dip bottom within the column, so a notch
    // narrower than a pixel still shows its depth. Empty when the axes are not valid
    // or the response is empty.
    std::vector<PlotColumn> columns(std::span<const double> responseDb, double binHz,
                                    std::span<const ResponseDip> dips = {}) const;
};

// Readout texts: "46.9 Hz" below 100 Hz, "1234 Hz" from there; "-12.3 dB".
QString frequencyReadoutText(double hz);
QString levelReadoutText(double dB);

}  // namespace vx
