#include "ResponsePlot.h"

#include <QPainter>

#include <cmath>

namespace vx {
namespace {

constexpr int kLeftMargin = 38;
constexpr int kRightMargin = 14;
constexpr int kTopMargin = 20;
constexpr int kBottomMargin = 22;
const QColor kGround(0x10, 0x1c, 0x30);
const QColor kGrid(0x3c, 0x50, 0x70);
const QColor kZeroLine(0x70, 0x88, 0xa8);
const QColor kTrace(0xff, 0xd2, 0x4a);

}  // namespace

ResponsePlot::ResponsePlot(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ResponsePlot"));
    setToolTip(QStringLiteral("Frequency response of the current settings"));
}

bool ResponsePlot::showStage(const StageRecord& record, int sampleRate)
{
    if (auto r = stageResponse(record, sampleRate)) {
        setResponse(std::move(*r));
        return true;
    }
    setUnavailable(QStringLiteral("Response not available: the filter cannot be designed"));
    return false;
}

void ResponsePlot::setResponse(StageResponse response)
{
    m_response = std::move(response);
    m_unavailable.clear();
    update();
}

void ResponsePlot::setUnavailable(const QString& reason)
{
    m_response = {};
    m_unavailable = reason;
    update();
}

void ResponsePlot::setLevelRange(double topDb, double bottomDb)
{
    m_topDb = topDb;
    m_bottomDb = bottomDb;
    m_background = {};
    update();
}

ResponsePlotGeometry ResponsePlot::geometryForSize() const
{
    ResponsePlotGeometry g;
    g.area = QRectF(kLeftMargin, kTopMargin, std::max(1, width() - kLeftMargin - kRightMargin),
                    std::max(1, height() - kTopMargin - kBottomMargin));
    g.topDb = m_topDb;
    g.bottomDb = m_bottomDb;
    return g;
}

void ResponsePlot::resizeEvent(QResizeEvent*)
{
    m_background = {};
}

void ResponsePlot::paintBackground(QPainter& p, const ResponsePlotGeometry& g) const
{
    const QRectF area = g.area;
    const QFontMetrics fm(font());
    p.fillRect(rect(), kGround);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 2, kLeftMargin - 4, kTopMargin - 4), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("dB"));
    p.drawText(QRectF(area.left(), 2, area.width(), kTopMargin - 4), Qt::AlignHCenter | Qt::AlignVCenter,
               QStringLiteral("Response"));
    for (const ResponseGridLine& line : g.levelLines()) {
        p.setPen(QPen(line.value == 0 ? kZeroLine : kGrid, 1));
        p.drawLine(QPointF(area.left(), line.position), QPointF(area.right(), line.position));
        if (!line.label.isEmpty()) {
            p.setPen(Qt::white);
            p.drawText(QRectF(0, line.position - fm.height() / 2.0, kLeftMargin - 4, fm.height()),
                       Qt::AlignRight | Qt::AlignVCenter, line.label);
        }
    }
    const auto freqLines = g.frequencyLines();
    for (size_t i = 0; i < freqLines.size(); ++i) {
        const ResponseGridLine& line = freqLines[i];
        p.setPen(QPen(kGrid, 1));
        p.drawLine(QPointF(line.position, area.top()), QPointF(line.position, area.bottom()));
        p.setPen(Qt::white);
        const bool last = i + 1 == freqLines.size();
        const QString label = last ? line.label + QStringLiteral(" Hz") : line.label;
        const double w = fm.horizontalAdvance(label) + 4;
        const double x = last ? line.position - w + 2 : line.position - w / 2;
        p.drawText(QRectF(x, area.bottom() + 3, w, fm.height()), Qt::AlignCenter, label);
    }
    p.setPen(QPen(kZeroLine, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(area);
}

void ResponsePlot::paintEvent(QPaintEvent*)
{
    const ResponsePlotGeometry g = geometryForSize();
    const qreal dpr = devicePixelRatioF();
    if (m_background.size() != size() * dpr) {
        m_background = QPixmap(size() * dpr);
        m_background.setDevicePixelRatio(dpr);
        QPainter bp(&m_background);
        bp.setFont(font());
        paintBackground(bp, g);
    }
    QPainter p(this);
    p.drawPixmap(0, 0, m_background);
    const QRectF area = g.area;

    if (m_response.db.empty()) {
        p.setPen(Qt::white);
        p.drawText(area.adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, m_unavailable);
        return;
    }

    // One vertical span per pixel column, joined to the next column at the end
    // nearest to it, so a narrow notch shows its depth and the trace stays one line.
    const auto columns = g.columns(m_response.db, m_response.binHz, m_response.dips);
    QPolygonF trace;
    trace.reserve(2 * static_cast<qsizetype>(columns.size()));
    double previousY = columns.empty() ? 0 : columns.front().yHigh;
    for (const ResponseColumn& c : columns) {
        const bool highFirst = std::fabs(c.yHigh - previousY) <= std::fabs(c.yLow - previousY);
        const double y1 = highFirst ? c.yHigh : c.yLow;
        const double y2 = highFirst ? c.yLow : c.yHigh;
        trace << QPointF(c.x, y1);
        if (y2 != y1)
            trace << QPointF(c.x, y2);
        previousY = y2;
    }
    p.setClipRect(area.adjusted(0, -1, 1, 1));
    // A two-pixel trace from three one-pixel passes: the one-pixel line is the
    // rasterizer's fast path, a wide pen costs some twenty times as much.
    p.setPen(QPen(kTrace, 1));
    for (const QPointF offset : {QPointF(0, 0), QPointF(1, 0), QPointF(0, 1)}) {
        p.translate(offset);
        p.drawPolyline(trace);
        p.translate(-offset);
    }
}

}  // namespace vx
