#pragma once
// Drawing of the coefficient plot from its PlotView: the trace into the kept image,
// grid and cursor over it.

#include "PlotView.h"

#include <QImage>

class QPainter;

namespace vx::tapscope {

// Clears `trace` (transparent) and draws one white straight segment per visible tap of
// `reading` into it, as the window [L, L + W] of `view` maps onto the image.
void RenderTrace(QImage& trace, const PlotView& view, const FilterReading& reading);

// Background, the nine dotted green grid lines and the red cursor line, over `size`.
void PaintBackground(QPainter& painter, const PlotView& view, QSize size);
void PaintCursor(QPainter& painter, const PlotView& view, QSize size);

}  // namespace vx::tapscope
