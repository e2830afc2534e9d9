/*
 * Draws the plot in layers, with the PlotView turning logical units into pixels. The trace goes
 * into an image kept between repaints, while background and cursor are painted directly. The
 * background fills the whole area, so it has to come before the image and the cursor.
 */
#include "PlotPainter.h"

#include <QPainter>
#include <QPolygonF>

namespace vx::tapscope {
namespace {

const QColor kBackground(0, 0, 0);        // the window-frame colour of the plot
const QColor kTraceColour(255, 255, 255);
const QColor kGridColour(0, 192, 0);
const QColor kCursorColour(255, 0, 0);

}  // namespace

void RenderTrace(QImage& trace, const PlotView& view, const FilterReading& reading)
{
    trace.fill(Qt::transparent);
    const int first = view.firstTap();
    const int last = view.lastTap();
    // A line needs two taps; with fewer the image stays cleared.
    if (last <= first)
        return;
    const QSizeF size = trace.size();
    QPolygonF line;
    line.reserve(last - first + 1);
    // Both ends are included: a window from tap 0 to 16 gives 17 points and 16 segments.
    for (int t = first; t <= last; ++t)
        line << view.toPixel(plot::kUnitsPerTap * t, yOfByte(reading.Taps[t]), size);
    QPainter p(&trace);
    // Width 0 makes a cosmetic pen, one pixel wide at any scale.
    p.setPen(QPen(kTraceColour, 0));
    p.drawPolyline(line);
}

void PaintBackground(QPainter& painter, const PlotView& view, QSize size)
{
    painter.fillRect(QRect(QPoint(0, 0), size), kBackground);
    QPen grid(kGridColour, 0, Qt::DotLine);
    painter.setPen(grid);
    for (int y : plot::kGridLines) {
        // Grid lines stand at x = 0 to 7172 in logical units: they scroll with the window.
        painter.drawLine(view.toPixel(0, y, size), view.toPixel(plot::kGridRight, y, size));
    }
}

void PaintCursor(QPainter& painter, const PlotView& view, QSize size)
{
    painter.setPen(QPen(kCursorColour, 0));
    const QPointF top = view.toPixel(view.cursorX(), 0, size);
    const QPointF bottom = view.toPixel(view.cursorX(), plot::kCursorBottom, size);
    painter.drawLine(top, bottom);
}

}  // namespace vx::tapscope
