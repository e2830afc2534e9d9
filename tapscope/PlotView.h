#pragma once
// The coefficient plot's geometry and texts, without widgets: logical coordinates
// (x = 2 units per tap, y = 0 at the top to 3165 at the bottom), the window of taps
// [L, L + W] with its scale margin, the cursor tap, count options, panning, Find Peak,
// the mouse, the labels and the readout. The widget only paints what this computes.

#include "Readings.h"

#include <QPointF>
#include <QSizeF>
#include <QString>

namespace vx::tapscope {

namespace plot {
constexpr int kLogicalHeight = 3165;
constexpr int kUnitsPerTap = 2;
constexpr int kLastTap = kMaxTaps - 1;
constexpr double kTapsPerMs = 12.0;     // 12000 Hz
constexpr double kHalfScale = 1590.0;   // 127 lands about 4 units below the top edge
constexpr int kGridLines[] = {316, 633, 950, 1266, 1582, 1899, 2216, 2532, 2848};
constexpr int kGridRight = 7172;
constexpr int kCursorBottom = 3135;
constexpr int kInitialWindowWidth = 7168;
constexpr int kMouseLimit = 7200;       // a drag is followed while 0 < x < 7200
constexpr int kInitialCursorTap = 500;
constexpr int kCountOptions[] = {3600, 2048, 1024, 512, 256, 128, 64, 32, 16};
constexpr int kPanLargeStep = 25;
}  // namespace plot

// "###.000 msec": up to three integer digits without leading zeros, three decimals.
QString timeText(double milliseconds);
// The value label of a plot edge: the shortest text of 1/z (1, 0.5, ..., 0.005), signed.
QString scaleText(double value);
// A coefficient as text with up to seven significant digits.
QString valueText(float value);
// Coefficient value of a byte v read at zoom factor z: v / 128 / z in single precision.
float coefficientValue(int byteValue, int zoomFactor);
// y of a byte value: centre 1582 minus v * 1590 / 128, in single precision.
float yOfByte(int byteValue);
int centreY();

struct Readout {
    QString tap;        // "Tap #"
    QString time;       // "Time"
    QString value;      // "Current Value"
    QString minScale;   // time label under the left end
    QString maxScale;   // time label under the right end
};

class PlotView {
public:
    PlotView() = default;

    int left() const { return m_left; }
    int width() const { return m_width; }
    int scaleMargin() const { return m_scaleMargin; }
    int count() const { return m_count; }
    int cursorTap() const { return m_cursorTap; }
    int cursorX() const { return plot::kUnitsPerTap * m_cursorTap; }

    // Count option N: the window shows taps 0 to N from tap 0.
    void chooseCount(int count);
    // Moves the cursor (the pan bar's value, 0..3599) and scrolls the window so that it
    // stays visible. True when the window moved: the trace must be redrawn.
    bool panTo(int tap);
    // Find Peak in `reading`: the window centred on the largest coefficient (or from tap
    // 0), then the cursor to it. True when the window moved or the cursor scrolled it.
    bool findPeak(const FilterReading& reading);
    static int peakTap(const FilterReading& reading);

    // Taps at the window's edges, as the time labels show them.
    int leftTap() const;
    int rightTap() const;
    // Taps the trace is drawn between.
    int firstTap() const;
    int lastTap() const;

    // Mouse: logical x of a pixel column of a plot `plotWidth` pixels wide, and the
    // cursor tap for it (held within 0..3599).
    double xOfPixel(double px, double plotWidth) const;
    static int tapOfX(double x);
    static bool followsDrag(double x) { return x > 0 && x < plot::kMouseLimit; }

    // Logical point to pixels in a plot of `size`.
    QPointF toPixel(double x, double y, QSizeF size) const;

    Readout readout(const FilterReading& displayed) const;

private:
    int m_left = 0;
    int m_width = plot::kInitialWindowWidth;
    int m_scaleMargin = 0;
    int m_count = plot::kCountOptions[0];
    int m_cursorTap = plot::kInitialCursorTap;
};

}  // namespace vx::tapscope
