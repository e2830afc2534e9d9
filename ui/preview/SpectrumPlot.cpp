/*
 * Draws the spectra of the original and the filtered sound over a common grid. The layout is
 * worked out in relayout(), which runs whenever the data or the widget's size changes, and is kept
 * in m_geometry; paintEvent() then draws from it without looking at the spectra. What is painted
 * later covers what came before, so the order of the steps there matters.
 */
#include "SpectrumPlot.h"

#include "ui/dialogs/ResponsePlot.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace vx {
namespace {

const QColor kGround(0x10, 0x1c, 0x30);
const QColor kGrid(0x3c, 0x50, 0x70);
const QColor kFrame(0x70, 0x88, 0xa8);
const QColor kBeyondBand(0x18, 0x26, 0x3e);
// Partly transparent, so the grid lines stay visible through the filled area.
const QColor kBefore(0x9a, 0xa6, 0xb8, 0xb0);  // the original: a grey area
const QColor kAfter(0xff, 0xd2, 0x4a);         // the filtered sound: a line

}  // namespace

SpectrumPlot::SpectrumPlot(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SpectrumPlot"));
    setToolTip(QStringLiteral("Spectrum of the excerpt: the original in grey, the filtered sound in yellow"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Gives m_geometry a defined layout before the first paint, while there are no spectra.
    relayout();
}

// Takes the vectors by value and moves them in, so a caller that passes temporaries pays for no
// copy. Each spectrum has its own bin width in Hz.
void SpectrumPlot::setSpectra(std::vector<double> beforeDb, double beforeBinHz, std::vector<double> afterDb,
                              double afterBinHz)
{
    m_before = std::move(beforeDb);
    m_after = std::move(afterDb);
    m_beforeBinHz = beforeBinHz;
    m_afterBinHz = afterBinHz;
    relayout();
}

void SpectrumPlot::clear()
{
    setSpectra({}, 0, {}, 0);
}

void SpectrumPlot::resizeEvent(QResizeEvent*)
{
    relayout();
}

// Has to follow every change of the spectra or the size, or the painted traces would no longer fit
// them. update() just schedules the repaint, so several calls in a row can end in one.
void SpectrumPlot::relayout()
{
    m_geometry = SpectrumPlotGeometry::make(QSizeF(size()), {m_before, m_beforeBinHz}, {m_after, m_afterBinHz});
    update();
}

void SpectrumPlot::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), kGround);
    const SpectrumPlotGeometry& g = m_geometry;
    const QRectF area = QRectF(QPointF(0, 0), QSizeF(size())).marginsRemoved(kSpectrumPlotMargins);
    // Without valid axes there is nothing to place, so a hint is drawn in place of grid, traces
    // and key.
    if (!g.axes.isValid()) {
        p.setPen(Qt::white);
        p.drawText(area, Qt::AlignCenter | Qt::TextWordWrap,
                   QStringLiteral("The spectra of the original and the filtered sound appear here."));
        return;
    }
    const QFontMetrics fm(font());
    // Filled before the grid, so that the lines run over it.
    if (!g.beyondUnitBand.isEmpty())
        p.fillRect(g.beyondUnitBand, kBeyondBand);

    for (const AxisTick& t : g.levelTicks) {
        p.setPen(QPen(kGrid, 1));
        p.drawLine(QPointF(area.left(), t.position), QPointF(area.right(), t.position));
        if (!t.label.isEmpty()) {
            p.setPen(Qt::white);
            // Centred on its line: a tick at 100 with a font height of 16 puts the box at 92. A
            // tick with an empty label gets its line but no text.
            p.drawText(QRectF(0, t.position - fm.height() / 2.0, kSpectrumPlotMargins.left() - 4, fm.height()),
                       Qt::AlignRight | Qt::AlignVCenter, t.label);
        }
    }
    for (size_t i = 0; i < g.frequencyTicks.size(); ++i) {
        const AxisTick& t = g.frequencyTicks[i];
        p.setPen(QPen(kGrid, 1));
        p.drawLine(QPointF(t.position, area.top()), QPointF(t.position, area.bottom()));
        if (t.label.isEmpty())
            continue;
        p.setPen(Qt::white);
        const bool last = i + 1 == g.frequencyTicks.size();
        const QString label = last ? t.label + QStringLiteral(" Hz") : t.label;
        const double w = fm.horizontalAdvance(label) + 4;
        // Centred on the tick but kept inside the widget: a 60 wide label at 490 in a widget of
        // 500 starts at 440, not 460.
        const double x = std::min(t.position - w / 2, double(width()) - w);
        p.drawText(QRectF(x, area.bottom() + 3, w, fm.height()), Qt::AlignCenter, label);
    }
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, kSpectrumPlotMargins.left() - 4, fm.height()), Qt::AlignRight | Qt::AlignTop,
               QStringLiteral("dB"));

    p.save();
    // Keeps the traces off the labels. The extra pixel above, right and below leaves room for a
    // line running along the edge; restore() lifts the clip for the key.
    p.setClipRect(area.adjusted(0, -1, 1, 1));
    if (!g.before.empty()) {
        // The original as the area under its trace.
        QPolygonF fill = traceLine(g.before);
        // Closes the area along the bottom: a trace from x 40 to 400 with the bottom at 200 gets
        // the corners (400, 200) and (40, 200).
        fill << QPointF(g.before.back().x, area.bottom()) << QPointF(g.before.front().x, area.bottom());
        p.setPen(Qt::NoPen);
        p.setBrush(kBefore);
        p.drawPolygon(fill);
    }
    if (!g.after.empty()) {
        p.setPen(QPen(kAfter, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(traceLine(g.after));
    }
    p.restore();

    // The key, top right inside the area.
    const QString keyBefore = QStringLiteral("Original (A)");
    const QString keyAfter = QStringLiteral("Filtered (B)");
    // The wider text plus 24 for the sample and its gaps on the left and 4 on the right.
    const double keyWidth = std::max(fm.horizontalAdvance(keyBefore), fm.horizontalAdvance(keyAfter)) + 28;
    QRectF key(area.right() - keyWidth - 6, area.top() + 6, keyWidth, 2 * fm.height() + 8);
    p.fillRect(key, QColor(0x10, 0x1c, 0x30, 0xd0));
    // Middles of the two rows: with the key's top at 56 and a font height of 16 they are 68 and
    // 84.
    const double y1 = key.top() + 4 + fm.height() / 2.0, y2 = y1 + fm.height();
    p.fillRect(QRectF(key.left() + 4, y1 - 4, 16, 8), kBefore);
    p.setPen(QPen(kAfter, 2));
    p.drawLine(QPointF(key.left() + 4, y2), QPointF(key.left() + 20, y2));
    p.setPen(Qt::white);
    p.drawText(QRectF(key.left() + 24, y1 - fm.height() / 2.0, keyWidth, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               keyBefore);
    p.drawText(QRectF(key.left() + 24, y2 - fm.height() / 2.0, keyWidth, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               keyAfter);

    // Last, so that the frame covers the ends of the grid lines and traces.
    p.setPen(QPen(kFrame, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(area);
}

}  // namespace vx
