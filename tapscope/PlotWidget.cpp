/*
 * Shows the plot from a kept trace image and turns mouse positions into signals in logical x. The
 * view is held by reference and must outlive the widget. When its window moves, the owner has to
 * call drawTrace again, because the image still shows the old window.
 */
#include "PlotWidget.h"

#include "PlotPainter.h"

#include <QMouseEvent>
#include <QPainter>

namespace vx::tapscope {

PlotWidget::PlotWidget(const PlotView& view, QSize size, QWidget* parent)
    : QWidget(parent), m_view(view), m_trace(size, QImage::Format_ARGB32_Premultiplied)
{
    setFixedSize(size);
    // Qt no longer erases the area before painting, so paintEvent must cover every pixel, which
    // PaintBackground does.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::CrossCursor);
    m_trace.fill(Qt::transparent);
}

void PlotWidget::drawTrace(const FilterReading& reading)
{
    RenderTrace(m_trace, m_view, reading);
    m_hasTrace = true;
    update();
}

void PlotWidget::clearTrace()
{
    m_trace.fill(Qt::transparent);
    m_hasTrace = false;
    update();
}

void PlotWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    PaintBackground(p, m_view, size());
    p.drawImage(0, 0, m_trace);
    PaintCursor(p, m_view, size());
}

double PlotWidget::logicalX(const QMouseEvent* event) const
{
    return m_view.xOfPixel(event->position().x(), width());
}

void PlotWidget::mousePressEvent(QMouseEvent* event)
{
    m_mouseDown = true;
    emit pressedAt(logicalX(event));
}

void PlotWidget::mouseMoveEvent(QMouseEvent* event)
{
    const double x = logicalX(event);
    // Qt keeps sending moves when the pointer leaves the widget during a drag; positions outside
    // the followed range are dropped.
    if (m_mouseDown && PlotView::followsDrag(x))
        emit draggedTo(x);
}

void PlotWidget::mouseReleaseEvent(QMouseEvent*)
{
    m_mouseDown = false;
}

}  // namespace vx::tapscope
