/*
 * Draws the analysed frequency response of a filter stage or chain as a magnitude plot, with
 * optional group delay and impulse plots and a line of notes. A view comes in through showStage or
 * setView, is kept in m_view, and every change to it passes through viewChanged, which drops the
 * caches and schedules repaints. Three child canvases forward their paint, resize and mouse events
 * to the owning plot, which does all the drawing. Derived data is rebuilt lazily during painting:
 * pixel lines and the background pixmap for the magnitude plot, per-bin delays and taps for the
 * extras. The frequency axis choice is shared by all live plots through a common list, which each
 * plot joins at the end of its construction and leaves in its destructor.
 */
#include "ResponsePlot.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace vx {
namespace {

// Magnitude plot margins: level labels at the left, frequency labels under it, the
// legend above it.
constexpr int kLeftMargin = 38;
constexpr int kRightMargin = 14;
constexpr int kTopMargin = 20;
constexpr int kBottomMargin = 22;
// Group delay and impulse plots.
constexpr int kExtraLeftMargin = 44;
constexpr int kExtraRightMargin = 10;
constexpr int kExtraTopMargin = 18;
constexpr int kExtraBottomMargin = 20;
// The extras pane has one fixed dimension, chosen by its placement: this width when it stands
// beside the magnitude plot, the height below when it lies under it.
constexpr int kExtrasBesideWidth = 270;
constexpr int kExtrasBelowHeight = 150;

const QColor kGround(0x10, 0x1c, 0x30);
const QColor kGrid(0x3c, 0x50, 0x70);
const QColor kMinorGrid(0x26, 0x36, 0x50);
const QColor kZeroLine(0x70, 0x88, 0xa8);
const QColor kLabel(Qt::white);
const QColor kMain(0xff, 0xd2, 0x4a);
const QColor kSecond(0x5c, 0xd0, 0xff);
// The colours with an alpha value are for Behind traces, so they recede under the main curves. The
// legend and the markers set alpha back to 255.
const QColor kStored(0xc8, 0xd0, 0xe0, 120);
const QColor kStage1(0xff, 0x8c, 0x5a, 150);
const QColor kStage2(0x7c, 0xe0, 0x8c, 150);
const QColor kNominal(0xc0, 0x98, 0xff);
const QColor kNoteText(0xa8, 0xb4, 0xc8);

// The role decides first; only a Behind trace gets as far as its stage number, where anything
// other than 1 or 2 takes the stored colour.
QColor traceColour(const PlotTrace& t)
{
    switch (t.role) {
    case TraceRole::Main: return kMain;
    case TraceRole::Second: return kSecond;
    case TraceRole::Behind: break;
    }
    return t.stage == 1 ? kStage1 : t.stage == 2 ? kStage2 : kStored;
}

// Every live plot, so that choosing the frequency axis in one changes them all.
std::vector<ResponsePlot*>& livePlots()
{
    // A function-local static is built on the first call, so the list exists by the time the first
    // plot registers itself.
    static std::vector<ResponsePlot*> plots;
    return plots;
}

// A line drawn two pixels wide from three one-pixel passes: the one-pixel line is the
// rasterizer's fast path, a wide pen costs some twenty times as much.
void drawBoldPolyline(QPainter& p, const QPolygonF& line, const QColor& colour)
{
    // The passes overlap, so a translucent colour would come out with uneven opacity. The callers
    // pass Main and Second traces, whose colours are opaque.
    p.setPen(QPen(colour, 1));
    for (const QPointF offset : {QPointF(0, 0), QPointF(1, 0), QPointF(0, 1)}) {
        // Each translation is undone after its pass, so the offsets are taken from the original
        // position and do not add up.
        p.translate(offset);
        p.drawPolyline(line);
        p.translate(-offset);
    }
}

// Plot area of an extra canvas inside its margins. The size is held to at least 1 pixel each way,
// as a canvas 40 wide would otherwise give 40 - 44 - 10 = -14 and turn the axis mapping around.
QRectF extraArea(const QSize& size)
{
    return QRectF(kExtraLeftMargin, kExtraTopMargin, std::max(1, size.width() - kExtraLeftMargin - kExtraRightMargin),
                  std::max(1, size.height() - kExtraTopMargin - kExtraBottomMargin));
}

// Paints what both extra plots share. It must fill the whole canvas, because the canvases tell Qt
// not to clear their background.
void paintExtraFrame(QPainter& p, const QSize& size, const QRectF& area, const QString& title, const ValueAxis& values)
{
    p.fillRect(QRect(QPoint(0, 0), size), kGround);
    const QFontMetrics fm(p.font());
    p.setPen(kLabel);
    p.drawText(QRectF(area.left(), 0, area.width(), kExtraTopMargin), Qt::AlignCenter, title);
    for (const AxisTick& t : values.ticks()) {
        p.setPen(QPen(t.value == 0 ? kZeroLine : kGrid, 1));
        p.drawLine(QPointF(area.left(), t.position), QPointF(area.right(), t.position));
        p.setPen(kLabel);
        p.drawText(QRectF(0, t.position - fm.height() / 2.0, kExtraLeftMargin - 4, fm.height()),
                   Qt::AlignRight | Qt::AlignVCenter, t.label);
    }
}

// Draws the vertical grid lines and their labels. Ticks without a label are minor ones, drawn only
// when minorLines is set; rightMargin is how far a label may reach past the plot area.
void paintFrequencyLabels(QPainter& p, const ResponseAxes& axes, double labelTop, bool minorLines, double rightMargin)
{
    const QFontMetrics fm(p.font());
    const QRectF area = axes.area;
    // Far enough left that the first label passes the overlap test.
    double lastRight = -1e9;
    std::vector<AxisTick> ticks = axes.frequencyTicks();
    // The unit goes with the last label.
    for (auto it = ticks.rbegin(); it != ticks.rend(); ++it) {
        if (!it->label.isEmpty()) {
            it->label += QStringLiteral(" Hz");
            break;
        }
    }
    for (const AxisTick& t : ticks) {
        if (t.label.isEmpty()) {
            if (minorLines) {
                p.setPen(QPen(kMinorGrid, 1));
                p.drawLine(QPointF(t.position, area.top()), QPointF(t.position, area.bottom()));
            }
            continue;
        }
        p.setPen(QPen(kGrid, 1));
        p.drawLine(QPointF(t.position, area.top()), QPointF(t.position, area.bottom()));
        const double w = fm.horizontalAdvance(t.label) + 4;
        // Centres the label on its tick but keeps it within the right margin. With the area ending
        // at 500, a margin of 14 and a label 40 wide, a tick at 500 gives min(480, 474) = 474, so
        // the text ends at 514.
        const double x = std::min(t.position - w / 2, area.right() + rightMargin - w);
        // The grid line is already drawn at this point, so a crowded tick loses its label but
        // keeps its line.
        if (x < lastRight)
            continue;  // labels never overlap on a narrow plot
        p.setPen(kLabel);
        p.drawText(QRectF(x, labelTop, w, fm.height()), Qt::AlignCenter, t.label);
        lastRight = x + w;
    }
}

}  // namespace

// One vertical span per pixel column, joined to the next column at the end nearest to
// it, so a narrow notch shows its depth and the trace stays one line.
QPolygonF traceLine(const std::vector<PlotColumn>& columns)
{
    QPolygonF line;
    line.reserve(2 * static_cast<qsizetype>(columns.size()));
    // Starting from the first column's own high end makes the line begin there.
    double previousY = columns.empty() ? 0 : columns.front().yHigh;
    for (const PlotColumn& c : columns) {
        // Example: the line stands at y 50 and the next column spans 20 to 60. The low end is 10
        // away and the high end 30, so the column is entered at 60 and left at 20, and the
        // following column is compared with 20.
        const bool highFirst = std::fabs(c.yHigh - previousY) <= std::fabs(c.yLow - previousY);
        const double y1 = highFirst ? c.yHigh : c.yLow;
        const double y2 = highFirst ? c.yLow : c.yHigh;
        line << QPointF(c.x, y1);
        // A column whose ends coincide adds one point instead of two equal ones.
        if (y2 != y1)
            line << QPointF(c.x, y2);
        previousY = y2;
    }
    return line;
}

// ---- The painted parts -----------------------------------------------------------

class ResponsePlot::Canvas : public QWidget {
public:
    Canvas(ResponsePlot& owner, CanvasKind kind) : QWidget(&owner), m_owner(owner), m_kind(kind)
    {
        // Qt then skips erasing the background, so each paint routine has to cover every pixel
        // itself: the magnitude plot with its pixmap, the extras with a fill.
        setAttribute(Qt::WA_OpaquePaintEvent);
        if (kind == CanvasKind::Magnitude) {
            // Without tracking, Qt sends move events only while a button is held, and the readout
            // would not follow a hovering pointer.
            setMouseTracking(true);
            setCursor(Qt::CrossCursor);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setFont(font());
        switch (m_kind) {
        case CanvasKind::Magnitude: m_owner.paintMagnitude(p, size()); break;
        case CanvasKind::GroupDelay: m_owner.paintGroupDelay(p, size()); break;
        case CanvasKind::Impulse: m_owner.paintImpulse(p, size()); break;
        }
    }
    void resizeEvent(QResizeEvent*) override
    {
        // Only the magnitude plot caches pixel positions. The extras cache delays and taps and map
        // them to pixels on each paint, so a resize leaves nothing stale there.
        if (m_kind == CanvasKind::Magnitude)
            m_owner.geometryChanged();
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        // The position is in canvas coordinates, the same ones magnitudeAxes uses, so it needs no
        // conversion.
        if (m_kind == CanvasKind::Magnitude)
            m_owner.pointerMoved(event->position(), true);
    }
    void leaveEvent(QEvent*) override
    {
        if (m_kind == CanvasKind::Magnitude)
            m_owner.pointerMoved({}, false);
    }

private:
    ResponsePlot& m_owner;
    CanvasKind m_kind;
};

// ---- The widget ------------------------------------------------------------------

ResponsePlot::ResponsePlot(QWidget* parent) : QWidget(parent), m_scale(storedFrequencyScale())
{
    setObjectName(QStringLiteral("ResponsePlot"));

    auto toolButton = [this](const QString& text, const char* name, const QString& tip) {
        auto* b = new QToolButton(this);
        b->setText(text);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(tip);
        // The checked state of these buttons is also the record of what is shown; groupDelayShown
        // and impulseShown read it back.
        b->setCheckable(true);
        // Never the dialog's first focus: that belongs to its own controls.
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    m_linear = toolButton(QStringLiteral("Lin"), "LinearAxisButton", QStringLiteral("Linear frequency axis"));
    m_log = toolButton(QStringLiteral("Log"), "LogAxisButton", QStringLiteral("Logarithmic frequency axis"));
    // Auto-exclusive buttons under one parent release each other. The two extras buttons share
    // that parent but are left out of this, so they toggle independently.
    m_linear->setAutoExclusive(true);
    m_log->setAutoExclusive(true);
    m_groupDelayButton = toolButton(QStringLiteral("Group Delay"), "GroupDelayButton",
                                    QStringLiteral("Show the group delay beside the magnitude"));
    m_impulseButton = toolButton(QStringLiteral("Impulse"), "ImpulseButton",
                                 QStringLiteral("Show the impulse response (the coefficients) beside the magnitude"));
    // The connections use clicked, which setChecked does not emit. The handlers can therefore set
    // the buttons' state themselves without being called again.
    connect(m_linear, &QToolButton::clicked, this, [this] { chooseFrequencyScale(FrequencyScale::Linear); });
    connect(m_log, &QToolButton::clicked, this, [this] { chooseFrequencyScale(FrequencyScale::Logarithmic); });
    connect(m_groupDelayButton, &QToolButton::clicked, this, [this](bool on) { showGroupDelay(on); });
    connect(m_impulseButton, &QToolButton::clicked, this, [this](bool on) { showImpulse(on); });

    // The pressed state must read at a glance in the dialogs' dark look and the main
    // window's light one alike.
    const QString buttonStyle = QStringLiteral(
        "QToolButton { padding: 1px 6px; border: 1px solid palette(mid); border-radius: 3px;"
        " background: palette(button); color: palette(button-text); }"
        "QToolButton:checked { background: palette(highlight); color: palette(highlighted-text);"
        " border-color: palette(highlight); }");
    for (QToolButton* b : {m_linear, m_log, m_groupDelayButton, m_impulseButton})
        b->setStyleSheet(buttonStyle);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(2);
    header->addStretch(1);
    header->addWidget(m_linear);
    header->addWidget(m_log);
    header->addSpacing(8);
    header->addWidget(m_groupDelayButton);
    header->addWidget(m_impulseButton);

    m_magnitude = new Canvas(*this, CanvasKind::Magnitude);
    m_magnitude->setObjectName(QStringLiteral("ResponseCanvas"));
    m_magnitude->setMinimumSize(240, 170);
    m_magnitude->setToolTip(QStringLiteral("Frequency response"));
    m_groupDelayCanvas = new Canvas(*this, CanvasKind::GroupDelay);
    m_groupDelayCanvas->setObjectName(QStringLiteral("GroupDelayCanvas"));
    m_impulseCanvas = new Canvas(*this, CanvasKind::Impulse);
    m_impulseCanvas->setObjectName(QStringLiteral("ImpulseCanvas"));
    // A common container lets both extras be placed, sized and hidden as one item of the body
    // layout.
    m_extras = new QWidget(this);
    m_extras->setObjectName(QStringLiteral("ResponseExtras"));
    m_extrasLayout = new QBoxLayout(QBoxLayout::LeftToRight, m_extras);
    m_extrasLayout->setContentsMargins(0, 0, 0, 0);
    m_extrasLayout->setSpacing(4);
    m_extrasLayout->addWidget(m_groupDelayCanvas);
    m_extrasLayout->addWidget(m_impulseCanvas);
    // Children hidden explicitly stay hidden when the dialog is shown, which matches the unchecked
    // buttons at the start.
    m_groupDelayCanvas->hide();
    m_impulseCanvas->hide();
    m_extras->hide();

    m_body = new QBoxLayout(QBoxLayout::TopToBottom);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(4);
    // The stretch factor gives spare room to the magnitude plot; the extras have none and keep
    // their fixed dimension.
    m_body->addWidget(m_magnitude, 1);
    m_body->addWidget(m_extras);

    m_notes = new QLabel(this);
    m_notes->setObjectName(QStringLiteral("ResponseNotes"));
    m_notes->setWordWrap(true);
    m_notes->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Keeps Qt from guessing at rich text, so a note containing markup characters appears as
    // written.
    m_notes->setTextFormat(Qt::PlainText);
    m_notes->hide();

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(3);
    outer->addLayout(header);
    outer->addLayout(m_body, 1);
    outer->addWidget(m_notes);

    // These calls come after the widgets and layouts exist, because they use the body and extras
    // layouts, the axis buttons and all three canvases.
    setExtrasPlacement(ExtrasPlacement::Below);
    applyFrequencyScale(m_scale);
    // Registering last means a scale choice made in another plot can reach only a fully built one.
    livePlots().push_back(this);
}

// The plot leaves the list before the base class deletes its buttons and canvases; otherwise the
// next scale choice would call through a dangling pointer.
ResponsePlot::~ResponsePlot()
{
    auto& plots = livePlots();
    plots.erase(std::remove(plots.begin(), plots.end(), this), plots.end());
}

// Keeps the analysis of the stored record for comparison. Nothing on screen changes until the next
// showStage, so call this first.
void ResponsePlot::setStoredStage(const StageRecord& record)
{
    m_stored = AnalyseStageRecord(record);
}

// Analyses the edited record and shows it against the stored one. When the analysis fails, the
// view is still built and shown, from the null result and the failure text, and the return value
// is false.
bool ResponsePlot::showStage(const StageRecord& record)
{
    QString failure;
    std::shared_ptr<const StageAnalysis> edited = AnalyseStageRecord(record, kChainResponseFftSize, &failure);
    ResponseView view = stageDialogView(edited, failure, m_stored);
    // The view is built afresh on each call, so the range from setLevelRange has to be copied into
    // it.
    view.topDb = m_topDb;
    view.bottomDb = m_bottomDb;
    setView(std::move(view));
    return edited != nullptr;
}

// Takes the view with its own level range. The range remembered for showStage is not touched, so a
// later showStage returns to that one.
void ResponsePlot::setView(ResponseView view)
{
    m_view = std::move(view);
    viewChanged();
}

// Returns the first Main trace, or null if the view has none. The pointer refers into m_view and
// is invalid once another view is set.
const PlotTrace* ResponsePlot::mainTrace() const
{
    for (const PlotTrace& t : m_view.traces) {
        if (t.role == TraceRole::Main)
            return &t;
    }
    return nullptr;
}

void ResponsePlot::setLevelRange(double topDb, double bottomDb)
{
    // The range is written twice: to the members for views that showStage builds later, and to the
    // current view so that it takes effect now.
    m_topDb = topDb;
    m_bottomDb = bottomDb;
    m_view.topDb = topDb;
    m_view.bottomDb = bottomDb;
    viewChanged();
}

void ResponsePlot::chooseFrequencyScale(FrequencyScale scale)
{
    // Stored as well as applied, since a plot created later takes its starting scale from the
    // stored value. This plot is in the list too and needs no call of its own.
    storeFrequencyScale(scale);
    for (ResponsePlot* plot : livePlots())
        plot->applyFrequencyScale(scale);
}

void ResponsePlot::applyFrequencyScale(FrequencyScale scale)
{
    m_scale = scale;
    // Qt does not uncheck the checked button of an exclusive group directly. Going from Linear to
    // Logarithmic, this call has no effect and the next one, by checking m_log, releases m_linear.
    m_linear->setChecked(scale == FrequencyScale::Linear);
    m_log->setChecked(scale == FrequencyScale::Logarithmic);
    geometryChanged();
}

bool ResponsePlot::groupDelayShown() const
{
    return m_groupDelayButton->isChecked();
}

bool ResponsePlot::impulseShown() const
{
    return m_impulseButton->isChecked();
}

void ResponsePlot::showGroupDelay(bool shown)
{
    // For a click the button already has this state. For a call from code, setChecked emits no
    // clicked signal, so updateExtras must be called explicitly.
    m_groupDelayButton->setChecked(shown);
    updateExtras();
}

void ResponsePlot::showImpulse(bool shown)
{
    m_impulseButton->setChecked(shown);
    updateExtras();
}

// The two layouts run crosswise: extras beside the magnitude plot are stacked vertically, extras
// below it sit side by side.
void ResponsePlot::setExtrasPlacement(ExtrasPlacement placement)
{
    m_placement = placement;
    const bool beside = placement == ExtrasPlacement::Beside;
    m_body->setDirection(beside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_extrasLayout->setDirection(beside ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    if (beside) {
        // A fixed size sets both minimum and maximum, so the dimension fixed by the other
        // placement has to be released. Without this, a pane moved from below to beside would stay
        // 150 pixels high.
        m_extras->setMinimumHeight(0);
        m_extras->setMaximumHeight(QWIDGETSIZE_MAX);
        m_extras->setFixedWidth(kExtrasBesideWidth);
    } else {
        m_extras->setMinimumWidth(0);
        m_extras->setMaximumWidth(QWIDGETSIZE_MAX);
        m_extras->setFixedHeight(kExtrasBelowHeight);
    }
    for (QWidget* c : {static_cast<QWidget*>(m_groupDelayCanvas), static_cast<QWidget*>(m_impulseCanvas)})
        c->setMinimumSize(120, 60);
}

void ResponsePlot::updateExtras()
{
    const bool gd = groupDelayShown();
    const bool ir = impulseShown();
    m_groupDelayCanvas->setVisible(gd);
    m_impulseCanvas->setVisible(ir);
    // With both plots off the container is hidden as well, so its fixed width or height takes no
    // room from the magnitude plot.
    m_extras->setVisible(gd || ir);
    m_groupDelayCanvas->update();
    m_impulseCanvas->update();
}

void ResponsePlot::setNoteLines(int lines)
{
    // Zero, also used for negative input, lets the label size itself and vanish when empty; a
    // positive count reserves that many lines permanently.
    m_noteLines = std::max(0, lines);
    updateNotes();
}

ResponseAxes ResponsePlot::magnitudeAxes() const
{
    return axesFor(m_magnitude->size());
}

QWidget* ResponsePlot::magnitudeCanvas() const
{
    return m_magnitude;
}

// Maps a canvas size to axes for the current scale and level range. At the minimum size of 240 by
// 170 the area is 240 - 38 - 14 = 188 wide and 170 - 20 - 22 = 128 high.
ResponseAxes ResponsePlot::axesFor(const QSize& size) const
{
    const QRectF area(kLeftMargin, kTopMargin, std::max(1, size.width() - kLeftMargin - kRightMargin),
                      std::max(1, size.height() - kTopMargin - kBottomMargin));
    return responseAxes(m_scale, area, m_view.topDb, m_view.bottomDb);
}

void ResponsePlot::viewChanged()
{
    // New traces make all three caches stale. Clearing the flags costs nothing for a hidden extra,
    // which is recomputed only when it is next painted.
    m_linesValid = false;
    m_groupDelayValid = false;
    m_impulseValid = false;
    m_background = {};  // the level range may have changed
    // The pointer may be resting over the plot while the curves change under it, so its readout is
    // worked out again from the new view.
    if (m_pointerInside)
        pointerMoved(m_pointer, true);
    updateNotes();
    m_magnitude->update();
    m_groupDelayCanvas->update();
    m_impulseCanvas->update();
}

// For changes of size or frequency scale. The group delay and impulse caches stay valid because
// they hold values per bin and per tap, not pixels.
void ResponsePlot::geometryChanged()
{
    m_background = {};
    m_linesValid = false;
    // The same pixel now stands for another frequency, or may lie outside the area, so the readout
    // is renewed.
    if (m_pointerInside)
        pointerMoved(m_pointer, true);
    m_magnitude->update();
    m_groupDelayCanvas->update();
    m_impulseCanvas->update();
}

void ResponsePlot::pointerMoved(const QPointF& position, bool inside)
{
    const PointerReadout r = magnitudeAxes().readout(position);
    // Both conditions count: the pointer must be on the canvas and the axes must accept the
    // position. Over the margins the readout is cleared as if the pointer had left.
    m_pointerInside = inside && r.inside;
    m_pointer = position;
    const QString text = m_pointerInside ? pointerReadoutText(m_view, r) : QString();
    // Repaint even if the text stays the same, because the pointer line has moved.
    m_magnitude->update();
    if (text == m_pointerText)
        return;
    // The text is stored before the signal goes out, and the signal is sent only for a real
    // change, not for each mouse move.
    m_pointerText = text;
    emit pointerTextChanged(text);
}

void ResponsePlot::updateNotes()
{
    QStringList lines;
    for (const PlotNote& n : m_view.notes)
        lines << (n.warning ? QStringLiteral("\u26a0 ") + n.text : n.text);
    // This applies only when no lines are reserved. With reserved lines the label is visible
    // anyway and keeps its text.
    if (!m_view.hasCurve() && !m_view.emptyText.isEmpty() && m_noteLines == 0)
        lines.clear();  // the plot says it itself
    m_notes->setText(lines.join(QLatin1Char('\n')));
    if (m_noteLines > 0) {
        // The reserved height holds even without text, so notes that come and go within it do not
        // shift the layout.
        m_notes->setMinimumHeight(m_notes->fontMetrics().lineSpacing() * m_noteLines + 2);
        m_notes->show();
    } else {
        m_notes->setMinimumHeight(0);
        m_notes->setVisible(!lines.isEmpty());
    }
}

// ---- Painting --------------------------------------------------------------------

void ResponsePlot::paintMagnitudeBackground(QPainter& p, const ResponseAxes& axes, const QSize& size) const
{
    // Only things fixed by size, scale and level range belong here, since the result is cached as
    // a pixmap. Anything that depends on the traces or the pointer would go stale.
    const QRectF area = axes.area;
    const QFontMetrics fm(p.font());
    p.fillRect(QRect(QPoint(0, 0), size), kGround);
    p.setPen(kLabel);
    p.drawText(QRectF(0, 2, kLeftMargin - 4, kTopMargin - 4), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("dB"));
    for (const AxisTick& t : axes.levelTicks()) {
        p.setPen(QPen(t.value == 0 ? kZeroLine : kGrid, 1));
        p.drawLine(QPointF(area.left(), t.position), QPointF(area.right(), t.position));
        if (!t.label.isEmpty()) {
            p.setPen(kLabel);
            p.drawText(QRectF(0, t.position - fm.height() / 2.0, kLeftMargin - 4, fm.height()),
                       Qt::AlignRight | Qt::AlignVCenter, t.label);
        }
    }
    paintFrequencyLabels(p, axes, area.bottom() + 3, true, kRightMargin);
    p.setPen(QPen(kZeroLine, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(area);
}

double ResponsePlot::paintLegend(QPainter& p, const ResponseAxes& axes) const
{
    // Right to left in the top margin: the curves, then what has no curve.
    const QFontMetrics fm(p.font());
    // The running right edge moves left with each item, and the value returned tells
    // paintMagnitude where the pointer readout has to end.
    double right = axes.area.right();
    const double y = kTopMargin / 2.0;
    for (auto it = m_view.legendNotes.crbegin(); it != m_view.legendNotes.crend(); ++it) {
        const double w = fm.horizontalAdvance(*it);
        p.setPen(kNoteText);
        p.drawText(QRectF(right - w, 0, w, kTopMargin), Qt::AlignVCenter, *it);
        right -= w + 12;
    }
    // Walking backwards puts the first trace leftmost. With right at 500 and a label 40 wide, the
    // text takes 460 to 500, the line sample 442 to 456, and the next item ends at 430.
    for (auto it = m_view.traces.crbegin(); it != m_view.traces.crend(); ++it) {
        const double w = fm.horizontalAdvance(it->label);
        p.setPen(kLabel);
        p.drawText(QRectF(right - w, 0, w, kTopMargin), Qt::AlignVCenter, it->label);
        right -= w + 4;
        QColor c = traceColour(*it);
        // A faint trace colour would be hard to make out in a short sample, so the legend shows it
        // opaque; the thinner pen still marks it as a Behind trace.
        if (it->role == TraceRole::Behind)
            c.setAlpha(255);
        p.setPen(QPen(c, it->role == TraceRole::Behind ? 1 : 2));
        p.drawLine(QPointF(right - 14, y), QPointF(right, y));
        right -= 14 + 12;
    }
    return right;
}

void ResponsePlot::paintMagnitude(QPainter& p, const QSize& size)
{
    const ResponseAxes axes = axesFor(size);
    const qreal dpr = m_magnitude->devicePixelRatioF();
    // Compares device pixels, so a move to a screen with another scale factor also rebuilds the
    // pixmap: 300 by 200 at 1.5 needs 450 by 300. A pixmap reset by viewChanged or geometryChanged
    // is empty and fails the test too.
    if (m_background.size() != size * dpr) {
        m_background = QPixmap(size * dpr);
        // With the ratio set, the background is painted in the same logical coordinates as the
        // canvas.
        m_background.setDevicePixelRatio(dpr);
        QPainter bp(&m_background);
        // A painter on a pixmap does not start with the widget's font, and the labels are measured
        // with it.
        bp.setFont(p.font());
        paintMagnitudeBackground(bp, axes, size);
    }
    p.drawPixmap(0, 0, m_background);
    const QRectF area = axes.area;

    // Drawn before the test for a curve, so legend notes appear even when there is nothing to
    // plot.
    const double legendLeft = paintLegend(p, axes);
    if (!m_view.hasCurve()) {
        p.setPen(kLabel);
        p.drawText(area.adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, m_view.emptyText);
        return;
    }
    if (!m_pointerText.isEmpty()) {
        const QFontMetrics fm(p.font());
        // A gap after the level axis's "dB", so the readout does not read as its label.
        const double left = area.left() + 10;
        const double w = legendLeft - left;
        p.setPen(kLabel);
        p.drawText(QRectF(left, 0, std::max(0.0, w), kTopMargin), Qt::AlignVCenter | Qt::AlignLeft,
                   fm.elidedText(m_pointerText, Qt::ElideRight, static_cast<int>(w)));
    }

    // The lines are in pixels of the current axes and match m_view.traces index for index. Keeping
    // them lets a pointer move repaint without reducing all bins to columns again.
    if (!m_linesValid) {
        m_traceLines.clear();
        for (const PlotTrace& t : m_view.traces)
            m_traceLines.push_back(traceLine(axes.columns(t.db, t.binHz, t.dips)));
        m_linesValid = true;
    }

    p.save();
    // One extra pixel at the top, right and bottom keeps a trace running along the border visible.
    p.setClipRect(area.adjusted(0, -1, 1, 1));
    // The hiss filter's nominal cutoff: its curve is not known, so a line, not a curve.
    for (const PlotMark& m : m_view.marks) {
        // Band edges wait for the loop after the traces, so that their dots lie on top of the
        // curves.
        if (m.kind != PlotMark::Kind::Nominal)
            continue;
        const double x = axes.xForHz(m.hz);
        p.setPen(QPen(kNominal, 1, Qt::DashLine));
        p.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
        const QFontMetrics fm(p.font());
        const double w = fm.horizontalAdvance(m.label) + 6;
        // Near the right border the label changes sides. With the area ending at 500, a line at
        // 480 and a width of 60, 540 is past the edge, so the text goes from 420 to 480.
        const bool leftOfLine = x + w > area.right();
        p.setPen(kNominal);
        p.drawText(QRectF(leftOfLine ? x - w : x + 3, area.bottom() - fm.height() - 2, w, fm.height()),
                   Qt::AlignVCenter | (leftOfLine ? Qt::AlignRight : Qt::AlignLeft), m.label);
    }
    for (size_t i = 0; i < m_view.traces.size(); ++i) {
        const PlotTrace& t = m_view.traces[i];
        // A single pass keeps the translucent colour even and the curve thinner than the main
        // ones.
        if (t.role == TraceRole::Behind) {
            p.setPen(QPen(traceColour(t), 1));
            p.drawPolyline(m_traceLines[i]);
        } else {
            drawBoldPolyline(p, m_traceLines[i], traceColour(t));
        }
    }
    // -3 dB points filled, -6 dB points open, on the curve they belong to.
    p.setRenderHint(QPainter::Antialiasing, true);
    for (const PlotMark& m : m_view.marks) {
        // A band edge needs a curve to take its colour from, so marks with an index outside the
        // traces are passed over.
        if (m.kind != PlotMark::Kind::BandEdge || m.trace < 0 || m.trace >= static_cast<int>(m_view.traces.size()))
            continue;
        QColor c = traceColour(m_view.traces[static_cast<size_t>(m.trace)]);
        c.setAlpha(255);
        const QPointF at(axes.xForHz(m.hz), axes.yForDb(m.db));
        p.setPen(QPen(kGround, 1));
        // -4.5 lies midway between the two levels, so small deviations in a mark's level do not
        // matter. The open dot is filled with the ground colour to hide the curve beneath it.
        p.setBrush(m.db > -4.5 ? QBrush(c) : QBrush(kGround));
        p.drawEllipse(at, 3.5, 3.5);
        p.setPen(QPen(c, 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(at, 3.5, 3.5);
    }
    // The pointer: a line across the plot and a dot where it meets each output's curve.
    if (m_pointerInside) {
        const double x = std::clamp(m_pointer.x(), area.left(), area.right());
        const double hz = axes.hzForX(x);
        // Antialiasing would smear the one-pixel vertical line over two columns; it is switched on
        // again for the dots.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(QColor(255, 255, 255, 180), 1));
        p.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
        p.setRenderHint(QPainter::Antialiasing, true);
        for (const PlotTrace& t : m_view.traces) {
            // A Behind trace gets a dot only if it has a readout name; other traces get one
            // regardless.
            if (t.readoutName.isEmpty() && t.role == TraceRole::Behind)
                continue;
            const double level = traceLevelAtDb(t, hz);
            // NaN means there is no level to show at this frequency, hence no dot.
            if (std::isnan(level))
                continue;
            QColor c = traceColour(t);
            c.setAlpha(255);
            p.setPen(QPen(Qt::white, 1));
            p.setBrush(c);
            p.drawEllipse(QPointF(x, axes.yForDb(level)), 3.0, 3.0);
        }
    }
    p.restore();
}

void ResponsePlot::paintGroupDelay(QPainter& p, const QSize& size)
{
    if (!m_groupDelayValid) {
        m_groupDelay.clear();
        // Behind traces get an empty entry rather than none, so that index i refers to the same
        // trace in m_groupDelay and m_view.traces.
        for (const PlotTrace& t : m_view.traces)
            m_groupDelay.push_back(t.role == TraceRole::Behind ? std::vector<double>{} : traceGroupDelayMs(t));
        m_groupDelayValid = true;
    }
    const QRectF area = extraArea(size);
    // The level range is a placeholder: this plot uses the axes only for frequencies, and the
    // delay has its own value axis.
    const ResponseAxes axes = responseAxes(m_scale, area, 0.0, -1.0);
    // One range for every curve drawn.
    ValueAxis values;
    bool any = false;
    for (size_t i = 0; i < m_groupDelay.size(); ++i) {
        if (m_groupDelay[i].empty())
            continue;
        const ValueAxis a = groupDelayAxis(m_groupDelay[i], m_view.traces[i].binHz, axes.minHz, axes.maxHz);
        // Widens the range to hold each curve: 0 to 10 joined with 2 to 14 gives 0 to 14. The
        // first curve replaces the default range instead of being merged with it.
        values.top = any ? std::max(values.top, a.top) : a.top;
        values.bottom = any ? std::min(values.bottom, a.bottom) : a.bottom;
        any = true;
    }
    values.area = area;
    paintExtraFrame(p, size, area, QStringLiteral("Group delay (ms)"), values);
    paintFrequencyLabels(p, axes, area.bottom() + 2, false, kExtraRightMargin);
    p.setPen(QPen(kZeroLine, 1));
    p.drawRect(area);
    if (!any) {
        p.setPen(kLabel);
        p.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, QStringLiteral("No fixed response"));
        return;
    }
    p.save();
    p.setClipRect(area.adjusted(0, -1, 1, 1));
    for (size_t i = 0; i < m_groupDelay.size(); ++i) {
        const std::vector<double>& gd = m_groupDelay[i];
        if (gd.empty())
            continue;
        const double binHz = m_view.traces[i].binHz;
        // One value per pixel column; where the level has no usable phase the line breaks.
        QPolygonF run;
        // Draws the points gathered so far and starts a new run. A run of one point has no line to
        // draw and is dropped.
        auto flush = [&] {
            if (run.size() > 1)
                drawBoldPolyline(p, run, traceColour(m_view.traces[i]));
            run.clear();
        };
        for (int px = static_cast<int>(area.left()); px <= static_cast<int>(area.right()); ++px) {
            const double hz = axes.hzForX(px + 0.5);
            // Takes the bin nearest to the column's centre frequency, held to the last bin. With
            // bins 12 Hz apart, 100 Hz gives 8.33 and so bin 8.
            const size_t k = std::min(gd.size() - 1, static_cast<size_t>(std::lround(hz / binHz)));
            if (!std::isfinite(gd[k])) {
                flush();
                continue;
            }
            run << QPointF(px + 0.5, values.yFor(gd[k]));
        }
        // The last run ends at the plot's edge rather than at a gap, so it has to be drawn here.
        flush();
    }
    p.restore();
}

void ResponsePlot::paintImpulse(QPainter& p, const QSize& size)
{
    if (!m_impulseValid) {
        m_impulse.clear();
        // As with the group delay, Behind traces keep an empty place so the indices match.
        for (const PlotTrace& t : m_view.traces)
            m_impulse.push_back(t.role == TraceRole::Behind ? std::vector<double>{} : traceImpulse(t));
        m_impulseValid = true;
    }
    const QRectF area = extraArea(size);
    size_t taps = 0;
    double peak = 0.0;
    for (const std::vector<double>& h : m_impulse) {
        taps = std::max(taps, h.size());
        for (double v : h)
            peak = std::max(peak, std::fabs(v));
    }
    // The axis is made from the largest magnitude over all traces, so their impulses share one
    // scale and can be compared by height.
    ValueAxis values = impulseAxis(std::vector<double>{peak});
    values.area = area;
    paintExtraFrame(p, size, area, QStringLiteral("Impulse response, ms"), values);
    p.setPen(QPen(kZeroLine, 1));
    p.drawRect(area);
    // Leaving here also protects the divisions further down by the total time and the tap count.
    if (taps == 0) {
        p.setPen(kLabel);
        p.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, QStringLiteral("No fixed response"));
        return;
    }
    // Time labels under the plot, in milliseconds at 12000 taps a second.
    const int sampleRate = m_view.traces.empty() || m_view.traces.front().stages.empty()
                               ? 12000
                               : m_view.traces.front().stages.front()->sampleRate;
    // For example, 240 taps at 12000 a second last 20 ms.
    const double totalMs = taps * 1000.0 / sampleRate;
    ValueAxis time;  // a value axis laid on its side: only its ticks are used
    time.top = totalMs;
    time.bottom = 0.0;
    time.area = QRectF(0, 0, 1, 1);
    const QFontMetrics fm(p.font());
    for (const AxisTick& t : time.ticks(3)) {
        // Ticks are placed by their share of the total: 5 ms of 20 falls a quarter of the way
        // across. The tick's own position belongs to the dummy unit area and is not used.
        const double x = area.left() + t.value / totalMs * area.width();
        const QString& label = t.label;
        const double w = fm.horizontalAdvance(label) + 4;
        p.setPen(kLabel);
        p.drawText(QRectF(std::min(x - w / 2, area.right() + kExtraRightMargin - w), area.bottom() + 2, w, fm.height()),
                   Qt::AlignCenter, label);
    }
    p.save();
    p.setClipRect(area.adjusted(0, -1, 1, 1));
    // The scale comes from the longest impulse, so a shorter one ends before the right border
    // instead of being stretched.
    const double pxPerTap = area.width() / static_cast<double>(taps);
    for (size_t i = 0; i < m_impulse.size(); ++i) {
        const std::vector<double>& h = m_impulse[i];
        if (h.empty())
            continue;
        // Every tap counts: each pixel column spans the taps that fall into it.
        QPolygonF line;
        const int columns = static_cast<int>(std::ceil(h.size() * pxPerTap));
        for (int c = 0; c < columns; ++c) {
            const size_t first = static_cast<size_t>(c / pxPerTap);
            // The end is exclusive and includes the tap on the column's far edge. At 0.5 pixels
            // per tap, column 3 covers taps 6 to 8 and column 4 starts at 8 again. At 10 pixels
            // per tap, column 15 holds tap 1 alone, which gives a step shape.
            const size_t last = std::min(h.size(), static_cast<size_t>((c + 1) / pxPerTap) + 1);
            double lo = h[first], hi = h[first];
            for (size_t k = first; k < last; ++k) {
                lo = std::min(lo, h[k]);
                hi = std::max(hi, h[k]);
            }
            const double x = area.left() + c + 0.5;
            // Both extremes go into the line, so a single large tap among many in one column still
            // shows its full height.
            line << QPointF(x, values.yFor(hi)) << QPointF(x, values.yFor(lo));
        }
        p.setPen(QPen(traceColour(m_view.traces[i]), 1));
        p.drawPolyline(line);
    }
    p.restore();
}

}  // namespace vx
