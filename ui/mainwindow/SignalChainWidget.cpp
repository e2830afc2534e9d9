/*
 * Draws the signal chain and hosts the two stage frames as child widgets on top of it. A
 * SignalChainLayout computed from the settings is the single source of positions: setSettings
 * replaces it and moves the frames, and paintEvent reads the same object for lines, blocks,
 * terminals and labels, so picture and controls stay aligned. Qt paints children after their
 * parent, which lets the frames cover the lines that run behind them.
 */
#include "SignalChainWidget.h"

#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace vx {

namespace {

const QColor kBackground(255, 255, 255);
const QColor kInk(40, 40, 40);
const QColor kBlockFill(226, 236, 248);
const QColor kBlockEdge(60, 90, 140);
const QColor kReferenceInk(150, 70, 40);
const QColor kLabelFill(240, 240, 240);

}  // namespace

// Places its children by fixed geometry without a layout, so the frame's size constants and the
// numbers here must change together. The stage number, counted from 1, goes into the caption, the
// tool tips and the object names.
StageFrame::StageFrame(int stage, QWidget* parent)
    : QFrame(parent)
    , m_caption(new QLabel(QStringLiteral("Stage %1").arg(stage), this))
    , m_list(new QComboBox(this))
    , m_label(new QLabel(this))
    , m_control(new QPushButton(QStringLiteral("Control"), this))
{
    setObjectName(QStringLiteral("Stage%1Frame").arg(stage));
    setFrameStyle(QFrame::Box | QFrame::Plain);
    // The frame hides the lines behind it, in the picture's own colour.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kBackground);
    // The box in the blocks' colour; a disabled frame keeps the style's grey.
    pal.setColor(QPalette::Active, QPalette::WindowText, kBlockEdge);
    // Active and Inactive are set separately because Qt picks the group by window focus; with one
    // alone the box would change colour when another window comes to the front.
    pal.setColor(QPalette::Inactive, QPalette::WindowText, kBlockEdge);
    setPalette(pal);
    resize(SignalChainLayout::kFrameWidth, SignalChainLayout::kFrameHeight);

    m_caption->setObjectName(QStringLiteral("Stage%1Caption").arg(stage));
    // Starting at 10 and taking 20 off the width leaves a margin of 10 on both sides; the list
    // uses the same margins.
    m_caption->setGeometry(10, 4, SignalChainLayout::kFrameWidth - 20, 20);
    // Ink like the picture's labels; a disabled frame keeps the style's grey caption.
    QPalette captionPalette = m_caption->palette();
    captionPalette.setColor(QPalette::Active, QPalette::WindowText, kInk);
    captionPalette.setColor(QPalette::Inactive, QPalette::WindowText, kInk);
    m_caption->setPalette(captionPalette);

    m_list->setObjectName(QStringLiteral("FilterList%1").arg(stage));
    m_list->setToolTip(QStringLiteral("Select Stage %1 filter").arg(stage));
    m_list->setGeometry(10, 28, SignalChainLayout::kFrameWidth - 20, 26);
    m_list->setMaxVisibleItems(13);

    m_label->setObjectName(QStringLiteral("FixedFilterLabel%1").arg(stage));
    // A plain box on a light field: a sunken panel's light edges vanish on the white
    // picture and leave only two sides of the frame.
    m_label->setFrameStyle(QFrame::Box | QFrame::Plain);
    m_label->setAutoFillBackground(true);
    QPalette labelPalette = m_label->palette();
    labelPalette.setColor(QPalette::Window, kLabelFill);
    labelPalette.setColor(QPalette::Active, QPalette::WindowText, kInk);
    labelPalette.setColor(QPalette::Inactive, QPalette::WindowText, kInk);
    m_label->setPalette(labelPalette);
    m_label->setAlignment(Qt::AlignCenter);
    // The label takes exactly the list's rectangle, so this must follow the list's setGeometry.
    // Neither is hidden here: the user of the frame chooses which of the two shows.
    m_label->setGeometry(m_list->geometry());

    m_control->setObjectName(QStringLiteral("Stage%1ControlButton").arg(stage));
    m_control->setToolTip(QStringLiteral("Displays configuration window for Stage %1").arg(stage));
    m_control->setGeometry(35, 62, 80, 28);
}

QString StageFrame::title() const
{
    return m_caption->text();
}

SignalChainWidget::SignalChainWidget(QWidget* parent)
    : QWidget(parent)
    , m_layout(ChainSettings{})
    , m_frame1(new StageFrame(1, this))
    , m_frame2(new StageFrame(2, this))
{
    setObjectName(QStringLiteral("SignalChain"));
    setFixedSize(SignalChainLayout::kWidth, SignalChainLayout::kHeight);
    // m_layout already holds these default settings; the call is needed to place the frames and
    // set stage 2's visibility before the first paint.
    setSettings(ChainSettings{});
}

QSize SignalChainWidget::sizeHint() const
{
    return QSize(SignalChainLayout::kWidth, SignalChainLayout::kHeight);
}

void SignalChainWidget::setSettings(const ChainSettings& settings)
{
    // The layout is replaced first because every step after it reads the new one. The closing
    // update() is needed since Qt cannot know that the painted content depends on m_layout.
    m_layout = SignalChainLayout(settings);
    m_frame1->setGeometry(m_layout.stageFrame(1));
    m_frame2->setGeometry(m_layout.stageFrame(2));
    m_frame2->setVisible(m_layout.stage2Shown());
    update();
}

void SignalChainWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), kBackground);
    p.setPen(QPen(palette().color(QPalette::Mid), 1));
    // The outline runs along the rectangle's right and bottom edges, so without the 1 taken off,
    // those two sides would be clipped by the widget's border.
    p.drawRect(rect().adjusted(0, 0, -1, -1));

    // Lines first: blocks and frames sit on top of them.
    for (const ChainLine& l : m_layout.lines()) {
        QPen pen(l.role == LineRole::Reference ? kReferenceInk : kInk, 2);
        if (l.dashed)
            pen.setStyle(Qt::DashLine);
        // A flat cap ends a line exactly at its end point; Qt's default square cap would carry
        // this 2-wide pen 1 pixel further and lengthen the dashes as well.
        pen.setCapStyle(Qt::FlatCap);
        p.setPen(pen);
        p.drawLine(l.line);
    }
    // The dot marks a real connection, as opposed to lines that merely cross. Without a pen its
    // radius is exactly 3.5, so it stands out from the 2-wide lines.
    if (m_layout.upperFeedsRightOutput()) {
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        p.drawEllipse(QPointF(m_layout.junction()), 3.5, 3.5);
    }

    for (const ChainBlock& b : m_layout.blocks()) {
        if (!b.shown)
            continue;
        p.setPen(QPen(kBlockEdge, 1.5));
        p.setBrush(kBlockFill);
        // The half-pixel inset puts the antialiased edge on pixel centres: a block starting at x =
        // 10 gets its left edge at 10.5.
        p.drawRoundedRect(QRectF(b.rect).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        p.setPen(kInk);
        p.drawText(b.rect, Qt::AlignCenter, b.caption);
    }

    for (Terminal t : {Terminal::LeftInput, Terminal::RightInput, Terminal::LeftOutput, Terminal::RightOutput}) {
        p.setPen(QPen(kInk, 1.5));
        p.setBrush(kBackground);
        // Filled with the background colour, so a line reaching into the terminal is hidden inside
        // the ring. The inner dot keeps the 1.5 pen, which makes its radius 2 + 0.75 = 2.75.
        p.drawEllipse(QRectF(m_layout.terminalRect(t)));
        p.setBrush(kInk);
        p.drawEllipse(QPointF(m_layout.terminal(t)), 2, 2);
    }

    // Labels come last so that nothing else painted here can cover their text.
    p.setPen(kInk);
    for (const ChainLabel& l : m_layout.labels())
        p.drawText(l.rect, Qt::AlignCenter, l.text);
}

}  // namespace vx
