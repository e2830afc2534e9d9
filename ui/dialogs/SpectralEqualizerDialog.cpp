/*
 * Lets the operator draw an equalizer curve with the mouse and shows the response it would give.
 * The drawing area turns pointer positions into a point and a level and emits them; the dialog
 * passes them to the curve editor, which holds the working curve and which the area reads through
 * a const reference when it paints. After changing the editor, a handler has to call refresh,
 * which sets the buttons, redesigns the response if the settled curve differs and repaints. The
 * stage record is written only in save, when the dialog closes.
 */
#include "SpectralEqualizerDialog.h"

#include "ResponsePlot.h"
#include "SpectralDropDialog.h"

#include "design/TargetCurve.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

namespace vx {

// ---- SpectralDrawingArea ---------------------------------------------------------

namespace {
const QColor kGround(0x10, 0x1c, 0x30);
const QColor kGrid(0x3c, 0x50, 0x70);
const QColor kCurve(0x6c, 0xe0, 0x6c);
const QColor kMarker(0xff, 0xd2, 0x4a);
}  // namespace

// The editor is held by reference and only read here, so it must exist for as long as the area
// paints or takes mouse events.
SpectralDrawingArea::SpectralDrawingArea(const SpectralCurveEditor& editor, QWidget* parent)
    : QWidget(parent), m_editor(editor)
{
    setObjectName(QStringLiteral("EqualizerPlot"));
    // Without tracking, Qt sends moves only while a button is down, and neither the readouts nor
    // the preview would follow the pointer.
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
}

QSize SpectralDrawingArea::sizeHint() const
{
    return {kLeftMargin + kPlotWidth + kRightMargin, kTopMargin + kPlotHeight + kBottomMargin};
}

QRect SpectralDrawingArea::plotRect() const
{
    return {kLeftMargin, kTopMargin, kPlotWidth, kPlotHeight};
}

// Maps in the opposite direction to pointerAt and rounds to whole pixels: point 10 at -20 dB gives
// x = 42 + 50 = 92 and y = 10 + 200 = 210.
QPoint SpectralDrawingArea::positionOf(int point, double dB) const
{
    return {kLeftMargin + static_cast<int>(std::lround(m_map.xForPoint(point))),
            kTopMargin + static_cast<int>(std::lround(m_map.dBToVideo(dB)))};
}

void SpectralDrawingArea::pointerAt(const QPointF& pos, int& point, float& dB) const
{
    point = m_map.pointAtX(pos.x() - kLeftMargin);
    dB = m_map.VideoTodB(pos.y() - kTopMargin);
}

void SpectralDrawingArea::mouseMoveEvent(QMouseEvent* event)
{
    int point = 0;
    float dB = 0;
    pointerAt(event->position(), point, dB);
    const QRect plot = plotRect();
    // One extra pixel at the right and bottom takes in the frame. toPoint rounds, so x = 41.6
    // counts as inside, and the clamp below puts the cursor line at 42.
    const bool inside = plot.adjusted(0, 0, 1, 1).contains(event->position().toPoint());
    const double oldCursor = m_cursorX;
    m_cursorX = inside && m_editor.mode() != SpectralCurveEditor::Mode::Drawing
                    ? std::clamp(event->position().x(), double(plot.left()), double(plot.right()))
                    : -1;
    // The preview line follows the pointer over the margins too, so it needs a repaint at each
    // move even though the cursor line is off while drawing.
    const bool previewing = m_editor.mode() == SpectralCurveEditor::Mode::Drawing && !m_editor.anchorPending();
    m_pointer = event->position();
    if (m_cursorX != oldCursor || previewing)
        update();
    if (inside)
        emit hovered(point, dB);
}

// Takes away the cursor line and the drawing preview. No signal goes out, so the readouts keep the
// last values shown.
void SpectralDrawingArea::leaveEvent(QEvent*)
{
    m_cursorX = -1;
    m_pointer = {-1, -1};
    update();
}

// Acts on release, not on press, and unlike hovered it reports positions in the margins too; what
// such a click means is left to the editor.
void SpectralDrawingArea::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    int point = 0;
    float dB = 0;
    pointerAt(event->position(), point, dB);
    emit released(point, dB);
}

// Paints from back to front: ground, grid, curve, edit markers, preview, anchor, cursor line. The
// editor is asked afresh at each paint, so a change there needs only update() to appear.
void SpectralDrawingArea::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    const QRect plot = plotRect();
    p.fillRect(plot.adjusted(0, 0, 1, 1), kGround);
    const QFontMetrics fm(font());

    // Level grid every 10 dB with the scale labels on the left.
    const char* const scale[] = {"0dB", "-10", "-20", "-30", "-40"};
    for (int k = 0; k <= 4; ++k) {
        const double y = plot.top() + m_map.dBToVideo(-10.0 * k);
        p.setPen(QPen(kGrid, 1));
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(QRectF(0, y - fm.height() / 2.0, kLeftMargin - 5, fm.height()), Qt::AlignRight | Qt::AlignVCenter,
                   QString::fromLatin1(scale[k]));
    }
    // Frequency grid every 1000 Hz (point = Hz * 256 / 12000).
    for (int hz = 1000; hz < 5391; hz += 1000) {
        const double x = plot.left() + hz * 256.0 / 12000.0 * (kPlotWidth - 1) / kSpectralLastPoint;
        p.setPen(QPen(kGrid, 1, Qt::DotLine));
        p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
    }
    p.setPen(QPen(kGrid, 1));
    p.drawRect(plot);

    // Reads the working curve at point i, so it is meant only for points that hold a level and not
    // a marker: those of the polylines, the last drawn point and the anchor.
    auto at = [&](int i) {
        return QPointF(plot.left() + m_map.xForPoint(i), plot.top() + m_map.dBToVideo(m_editor.curve()[i]));
    };
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(kCurve, 1.6));
    for (const std::vector<int>& run : m_editor.polylines()) {
        // A path with a single point has no segment to stroke, so a run of one is drawn as a dot.
        // Runs must not be empty, since front() is taken unchecked.
        if (run.size() == 1) {
            p.drawPoint(at(run.front()));
            continue;
        }
        QPainterPath path(at(run.front()));
        for (size_t k = 1; k < run.size(); ++k)
            path.lineTo(at(run[k]));
        p.drawPath(path);
    }
    p.setPen(QPen(kMarker, 1, Qt::DashLine));
    for (int edge : {m_editor.leftMarker(), m_editor.rightMarker()}) {
        // A negative edge means that this marker is not set.
        if (edge >= 0) {
            const double x = plot.left() + m_map.xForPoint(edge);
            p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        }
    }
    // While drawing: where the next click would go, dashed from the last drawn point.
    if (m_editor.mode() == SpectralCurveEditor::Mode::Drawing && !m_editor.anchorPending() && m_pointer.x() >= 0) {
        int point = 0;
        float dB = 0;
        pointerAt(m_pointer, point, dB);
        // The horizontal place comes from the editor, so the preview ends at the point a click
        // would use, which need not be the one under the pointer; the level is the pointer's own.
        const int target = m_editor.clickTarget(point);
        p.setPen(QPen(kCurve, 1, Qt::DashLine));
        p.drawLine(at(m_editor.lastDrawn()),
                   QPointF(plot.left() + m_map.xForPoint(target), plot.top() + m_map.dBToVideo(dB)));
    }
    if (m_editor.showAnchor()) {
        p.setPen(QPen(kMarker, 1.5));
        p.drawEllipse(at(0), 4, 4);
    }
    if (m_cursorX >= 0) {
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(Qt::white, 1));
        p.drawLine(QPointF(m_cursorX, plot.top()), QPointF(m_cursorX, plot.bottom()));
    }
}

// ---- SpectralEqualizerDialog ----------------------------------------------------------------------

namespace {

struct ButtonSpec {
    SpectralCurveEditor::Button id;
    const char* text;
    const char* tooltip;
    const char* name;
};

// The order is that of the row, and m_buttons uses the same indices, so a new entry also needs a
// place in that array of 7. OK must stay at index 5, where the constructor puts the stretch. The
// ids are also the bits that refresh tests in visibleButtons.
const ButtonSpec kButtons[] = {
    {SpectralCurveEditor::NewButton, "New", "Create new equalizer", "New"},
    {SpectralCurveEditor::EditButton, "Edit", "Edit portion of equalizer", "Edit"},
    {SpectralCurveEditor::NormalizeButton, "Normalize", "Normalize equalizer", "Normalize"},
    {SpectralCurveEditor::UndoButton, "Undo", "Undo changes", "Undo"},
    {SpectralCurveEditor::AbortButton, "Abort", "Abort changes and restore previous", "Abort"},
    {SpectralCurveEditor::OkButton, nullptr, nullptr, nullptr},  // the stage dialogs' OK
    {SpectralCurveEditor::CancelButton, nullptr, nullptr, nullptr},  // and Cancel
};

}  // namespace

SpectralEqualizerDialog::SpectralEqualizerDialog(Model& model, Operator& op, const QString& suffix, QWidget* parent)
    : StageDialog(model, op, parent), m_editor(record().SpectralEqCurve)
{
    setObjectName(QStringLiteral("CtlSGE"));
    setWindowTitle(QStringLiteral("Spectral Graphic Equalizer") + suffix);

    m_area = new SpectralDrawingArea(m_editor);
    connect(m_area, &SpectralDrawingArea::hovered, this, [this](int point, float dB) {
        const SpectralCurveEditor::Hover h = m_editor.hover(point, dB);
        showReadouts(h.point, h.dB);
    });
    connect(m_area, &SpectralDrawingArea::released, this, &SpectralEqualizerDialog::released);

    // Frequency axis ends and the readouts under the plot.
    const int fs = SampleRate(m_configuration);
    auto* axis = new QHBoxLayout;
    axis->setContentsMargins(SpectralDrawingArea::kLeftMargin - 4, 0, SpectralDrawingArea::kRightMargin, 0);
    axis->addWidget(new QLabel(QStringLiteral("0")));
    axis->addStretch(1);
    m_bandwidth = new QLabel(QString::number(spectralPointHz(kSpectralPointCount, fs)) + QStringLiteral("Hz"));
    m_bandwidth->setObjectName(QStringLiteral("Bandwidth"));
    axis->addWidget(m_bandwidth);

    m_freq = new QLabel;
    m_freq->setObjectName(QStringLiteral("FreqReadout"));
    m_level = new QLabel;
    m_level->setObjectName(QStringLiteral("AttenReadout"));
    for (QLabel* l : {m_freq, m_level}) {
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setMinimumWidth(l->fontMetrics().horizontalAdvance(QStringLiteral("-00000.0")));
    }
    auto* readouts = new QHBoxLayout;
    readouts->addStretch(1);
    readouts->addWidget(new QLabel(QStringLiteral("Freq:")));
    readouts->addWidget(m_freq);
    readouts->addWidget(new QLabel(QStringLiteral("Hz")));
    readouts->addSpacing(24);
    readouts->addWidget(new QLabel(QStringLiteral("Atten:")));
    readouts->addWidget(m_level);
    readouts->addWidget(new QLabel(QStringLiteral("dB")));
    readouts->addStretch(1);

    // Must come before the loop, which puts m_ok and m_cancel into the row.
    makeOkCancel();
    auto* buttons = new QHBoxLayout;
    for (size_t k = 0; k < std::size(kButtons); ++k) {
        const ButtonSpec& s = kButtons[k];
        QPushButton* b = s.id == SpectralCurveEditor::OkButton       ? m_ok
                         : s.id == SpectralCurveEditor::CancelButton ? m_cancel
                                                                     : pushButton(QString::fromLatin1(s.text), s.name,
                                                                                  QString::fromLatin1(s.tooltip));
        b->setAutoDefault(false);
        // Buttons keep their places when others are hidden.
        QSizePolicy sp = b->sizePolicy();
        sp.setRetainSizeWhenHidden(true);
        b->setSizePolicy(sp);
        if (k == 5)
            buttons->addStretch(1);
        buttons->addWidget(b);
        m_buttons[k] = b;
    }
    // Not in kButtons, so refresh never hides this button but disables it while a drawing or
    // selection is in progress.
    m_target = pushButton(QStringLiteral("&Target Curve..."), "TargetCurve",
                          QStringLiteral("Load the curve from a text or CSV file of frequency and level pairs"));
    m_target->setAutoDefault(false);
    buttons->insertWidget(5, m_target);  // after Abort, before the stretch
    connect(m_target, &QPushButton::clicked, this, &SpectralEqualizerDialog::loadTargetCurve);
    connect(button(SpectralCurveEditor::NewButton), &QPushButton::clicked, this, [this] {
        m_editor.startNew();
        refresh();
    });
    connect(button(SpectralCurveEditor::EditButton), &QPushButton::clicked, this, &SpectralEqualizerDialog::startEdit);
    connect(button(SpectralCurveEditor::NormalizeButton), &QPushButton::clicked, this, [this] {
        clearReadouts();
        m_editor.normalize();
        refresh();
    });
    connect(button(SpectralCurveEditor::UndoButton), &QPushButton::clicked, this, [this] {
        m_editor.undo();
        refresh();
    });
    connect(button(SpectralCurveEditor::AbortButton), &QPushButton::clicked, this, [this] {
        m_editor.abort();
        refresh();
    });

    m_plot = new ResponsePlot;
    m_plot->setLevelRange(10.0, -60.0);  // an equalizer cuts at most 40 dB
    m_plot->setMinimumSize(SpectralDrawingArea::kLeftMargin + SpectralDrawingArea::kPlotWidth, 200);
    m_plot->setExtrasPlacement(ResponsePlot::ExtrasPlacement::Beside);
    // The record still holds the curve as it was when the dialog opened, so that curve stays as
    // the faint comparison behind the edits.
    m_plot->setStoredStage(record());

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_area);
    layout->addLayout(axis);
    layout->addLayout(readouts);
    layout->addWidget(m_plot);
    layout->addLayout(buttons);
    // The layout sets the window's size, so the window also follows when the group delay or
    // impulse plot is shown.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    clearReadouts();
    refresh();
}

QPushButton* SpectralEqualizerDialog::button(SpectralCurveEditor::Button which) const
{
    for (size_t k = 0; k < std::size(kButtons); ++k) {
        if (kButtons[k].id == which)
            return m_buttons[k];
    }
    return nullptr;
}

// Cancel in the drop dialog leaves the editor untouched. On Proceed the drop goes in as a positive
// number, 15 for the fourth option, and the operator then clicks the two edges of the region.
void SpectralEqualizerDialog::startEdit()
{
    SpectralDropDialog drop(this);
    if (drop.exec() != QDialog::Accepted)
        return;
    m_editor.startEdit(drop.dropDb());
    clearReadouts();
    refresh();
}

void SpectralEqualizerDialog::loadTargetCurve()
{
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Open;
    request.title = QStringLiteral("Load Target Curve");
    request.filter = QStringLiteral("Target Curves (*.txt *.csv *.frd);;All Files (*)");
    // The dialog is shared with Open and Save As: afterwards it offers the settings
    // file it showed before.
    const QString heldName = m_op.fileDialogName();
    const QString path = m_op.chooseFile(request);
    m_op.setFileDialogName(heldName);
    if (path.isEmpty())
        return;
    if (LoadTargetCurve(m_editor, path, m_op, SampleRate(m_configuration)))
        clearReadouts();
    refresh();
}

void SpectralEqualizerDialog::released(int point, float dB)
{
    if (!m_editor.inProgress())
        return;
    // Read before the click, because completing the drawing or selection may reset the right edge;
    // the level is read afterwards, from the finished curve.
    const int right = m_editor.right();
    if (m_editor.click(point, dB))  // completed: the readouts show the right edge
        showReadouts(right, m_editor.curve()[right]);
    refresh();
}

void SpectralEqualizerDialog::showReadouts(int point, float dB)
{
    m_freq->setText(QString::number(spectralPointHz(point, SampleRate(m_configuration))));
    m_level->setText(QString::number(dB, 'f', 1));
}

void SpectralEqualizerDialog::clearReadouts()
{
    m_freq->setText(QStringLiteral("-----"));
    m_level->setText(QStringLiteral("----"));
}

void SpectralEqualizerDialog::refresh()
{
    const unsigned visible = m_editor.visibleButtons();
    for (size_t k = 0; k < std::size(kButtons); ++k)
        m_buttons[k]->setVisible((visible & kButtons[k].id) != 0);
    m_target->setEnabled(!m_editor.inProgress());
    // The response is designed from the settled curve only: while a drawing is in
    // progress the working curve holds markers no design may see.
    const SpectralCurve& settled = m_editor.settledCurve();
    // The design runs only when the settled curve has changed, so a click that leaves it as it was
    // costs just a repaint. m_plotted is set even when showStage cannot design the curve, so the
    // same failure is not repeated at each refresh.
    if (!m_plotted || *m_plotted != settled) {
        StageRecord r = record();
        r.SpectralEqCurve = settled;
        m_plot->showStage(r);
        m_plotted = settled;
    }
    m_area->update();
}

void SpectralEqualizerDialog::keyPressEvent(QKeyEvent* event)
{
    // The base class would turn Escape into reject and close the dialog, so the key stops here;
    // with nothing in progress it goes on and closes as Cancel.
    if (event->key() == Qt::Key_Escape && m_editor.inProgress()) {
        m_editor.abort();
        refresh();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Called from done after closing() has abandoned an unfinished drawing, so curve() holds no
// markers by now.
void SpectralEqualizerDialog::save()
{
    record().SpectralEqCurve = m_editor.curve();
}

}  // namespace vx
