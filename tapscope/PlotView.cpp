/*
 * Computes which taps the plot shows and where they land. The window is m_left and m_width in
 * logical units, two per tap; chooseCount sets its size, and panTo and findPeak move it. The edge,
 * pixel and readout methods derive their results from that state, so they change as soon as it
 * does.
 */
#include "PlotView.h"

#include "common/Rounding.h"

#include <algorithm>
#include <cmath>

namespace vx::tapscope {

namespace {
int roundHalfEven(double value)
{
    // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    return int(RoundHalfToEven(value));
}
}  // namespace

QString timeText(double milliseconds)
{
    QString text = QString::number(milliseconds, 'f', 3);
    // Drops the leading zero, so 0.5 reads ".500 msec" and -0.5 reads "-.500 msec".
    if (text.startsWith(QLatin1String("0.")))
        text.remove(0, 1);
    else if (text.startsWith(QLatin1String("-0.")))
        text.remove(1, 1);
    return text + QStringLiteral(" msec");
}

QString scaleText(double value)
{
    return QString::number(value, 'g', 15);
}

QString valueText(float value)
{
    return QString::number(double(value), 'g', 7);
}

float coefficientValue(int byteValue, int zoomFactor)
{
    // Zoom factors below 1 count as 1, which avoids a division by zero. Byte 64 at zoom 2 gives
    // 0.25.
    return float(byteValue) / 128.0f / float(std::max(zoomFactor, 1));
}

int centreY()
{
    return roundHalfEven(plot::kLogicalHeight / 2.0);
}

float yOfByte(int byteValue)
{
    return float(centreY()) - float(byteValue) * float(plot::kHalfScale) / 128.0f;
}

void PlotView::chooseCount(int count)
{
    m_count = count;
    // For 3600 taps the margin is 8 and the width 7208; for 16 they are 1 and 33. The cursor is
    // not moved, so it may lie outside the window until panTo runs.
    m_scaleMargin = count / 512 + 1;
    m_width = plot::kUnitsPerTap * count + m_scaleMargin;
    m_left = 0;
}

bool PlotView::panTo(int tap)
{
    m_cursorTap = std::clamp(tap, 0, plot::kLastTap);
    const int x = cursorX();
    // The right edge is exclusive. With 256 taps the width is 513 and the margin 1, so panning
    // from 0 to tap 300 (x = 600) sets m_left to 88.
    if (m_left + m_width <= x) {
        m_left = x - (m_width - m_scaleMargin);  // the cursor stands ScaleMargin inside the right edge
        return true;
    }
    if (x < m_left) {
        m_left = x;
        return true;
    }
    return false;
}

int PlotView::peakTap(const FilterReading& reading)
{
    const int count = std::clamp<int>(reading.TapCount, 0, kMaxTaps);
    int peak = 0;
    for (int t = 1; t < count; ++t)
        if (reading.Taps[t] > reading.Taps[peak])
            peak = t;  // the first of equal maxima wins
    return peak;
}

bool PlotView::findPeak(const FilterReading& reading)
{
    const int peak = peakTap(reading);
    const int halfSpan = roundHalfEven((rightTap() - leftTap()) / 2.0);
    // With 256 taps halfSpan is 128: a peak at tap 1000 puts m_left at 1744, one at tap 50 puts it
    // at 0.
    m_left = peak - halfSpan > 0 ? plot::kUnitsPerTap * (peak - halfSpan) : 0;
    panTo(peak);
    return true;
}

int PlotView::leftTap() const
{
    return roundHalfEven(m_left / 2.0);
}

int PlotView::rightTap() const
{
    return roundHalfEven((m_left + m_width - m_scaleMargin) / 2.0);
}

int PlotView::firstTap() const
{
    return m_left / plot::kUnitsPerTap;
}

int PlotView::lastTap() const
{
    // Unlike rightTap, this includes the margin, so it needs the limit: 3600 taps would give 3604.
    return std::min(roundHalfEven((m_left + m_width) / 2.0), plot::kLastTap);
}

double PlotView::xOfPixel(double px, double plotWidth) const
{
    return m_left + px * m_width / std::max(plotWidth, 1.0);
}

int PlotView::tapOfX(double x)
{
    return std::clamp(roundHalfEven(x / plot::kUnitsPerTap), 0, plot::kLastTap);
}

QPointF PlotView::toPixel(double x, double y, QSizeF size) const
{
    return {(x - m_left) * size.width() / m_width, y * size.height() / plot::kLogicalHeight};
}

Readout PlotView::readout(const FilterReading& displayed) const
{
    Readout r;
    r.tap = QString::number(m_cursorTap);
    r.time = timeText(m_cursorTap / plot::kTapsPerMs);
    // The index is in range because panTo clamps the cursor tap.
    r.value = valueText(coefficientValue(displayed.Taps[m_cursorTap], displayed.ZoomFactor));
    r.minScale = timeText(leftTap() / plot::kTapsPerMs);
    r.maxScale = timeText(rightTap() / plot::kTapsPerMs);
    return r;
}

}  // namespace vx::tapscope
