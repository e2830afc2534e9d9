#pragma once
// The plot area: paints the kept trace image with the grid and the cursor over it, and
// reports mouse presses and drags in logical x. All geometry is the PlotView's.

#include "PlotView.h"

#include <QImage>
#include <QWidget>

namespace vx::tapscope {

class PlotWidget : public QWidget {
    Q_OBJECT
public:
    PlotWidget(const PlotView& view, QSize size, QWidget* parent = nullptr);

    // Redraws the kept trace of `reading` for the view's window.
    void drawTrace(const FilterReading& reading);
    // "Clear": the trace disappears; grid and cursor stay.
    void clearTrace();
    bool hasTrace() const { return m_hasTrace; }
    const QImage& traceImage() const { return m_trace; }

signals:
    void pressedAt(double x);
    void draggedTo(double x);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    double logicalX(const QMouseEvent* event) const;

    const PlotView& m_view;
    QImage m_trace;
    bool m_hasTrace = false;
    bool m_mouseDown = false;
};

}  // namespace vx::tapscope
