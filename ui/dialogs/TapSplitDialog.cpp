/*
 * Lets the operator divide a fixed pool of taps between stages 1 and 2 of the current
 * configuration. The constructor copies both stages' counts into m_stage1 and m_stage2, and the
 * drag, the typed value and the Equal Size button all end in sliderChanged, which applies the
 * split rule and repaints the bars. The record stays untouched until save(), which the base
 * class's close rule calls after asking changed(). m_updating keeps the dialog's own slider moves
 * from entering the rule a second time.
 */
#include "TapSplitDialog.h"

#include "TypedValueEdit.h"
#include "ui/rules/TypedValueRules.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace vx {

TapBarPicture::TapBarPicture(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TapBars"));
    setMinimumSize(360, 56);
}

void TapBarPicture::setTaps(int stage1, int stage2)
{
    m_stage1 = stage1;
    m_stage2 = stage2;
    update();
}

// The layout works in taps and the painter in pixels, so label widths are divided by the scale on
// the way in and positions multiplied by it on the way out. With a pool of 3600 and a width of 480
// pixels the scale is 0.133, and a stage of 900 taps gets a bar 120 pixels wide.
void TapBarPicture::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0x10, 0x1c, 0x30));
    const double scale = width() / double(kTapPool);  // pixels per tap
    const QFontMetrics fm(font());
    const QString label1 = tapBarLabel(1, m_stage1);
    const QString label2 = tapBarLabel(2, m_stage2);
    const TapBarLayout l =
        tapBarLayout(m_stage1, m_stage2, fm.horizontalAdvance(label1) / scale, fm.horizontalAdvance(label2) / scale);
    const int barTop = fm.height() + 6;
    const int barHeight = height() - barTop - 4;
    p.fillRect(QRectF(l.bar1Left * scale, barTop, l.bar1Width * scale, barHeight), QColor(0xd8, 0x2a, 0x2a));
    p.fillRect(QRectF(l.bar2Left * scale, barTop, l.bar2Width * scale, barHeight), QColor(0x2a, 0x5c, 0xd8));
    p.setPen(Qt::white);
    // drawText takes the baseline, so adding the ascent puts the top of the text 2 pixels below
    // the widget's edge.
    p.drawText(QPointF(l.label1Left * scale, fm.ascent() + 2), label1);
    p.drawText(QPointF(l.label2Left * scale, fm.ascent() + 2), label2);
}

TapSplitDialog::TapSplitDialog(Model& model, Operator& op, QWidget* parent)
    : StageDialog(model, op, parent)
{
    setObjectName(QStringLiteral("CtlMaxTaps"));
    setWindowTitle(tapSplitCaption(m_configuration));

    const StageRecord& s1 = model.table.at(m_configuration, 1);
    const StageRecord& s2 = model.table.at(m_configuration, 2);
    m_limits = tapSplitLimits(s1.FilterType, s2.FilterType);
    m_stage1 = s1.StageTaps;
    m_stage2 = s2.StageTaps;

    auto* info = new QLabel(tapSplitInformationText());
    info->setObjectName(QStringLiteral("Information"));
    info->setWordWrap(true);
    info->setMinimumWidth(480);

    auto* caption = new QLabel(QStringLiteral("Number of Taps"));
    caption->setAlignment(Qt::AlignHCenter);
    m_picture = new TapBarPicture;
    m_picture->setTaps(m_stage1, m_stage2);

    m_slider = new QSlider(Qt::Horizontal);
    m_slider->setObjectName(QStringLiteral("TapSlider"));
    // The range is the whole pool, not m_limits: sliderChanged sets the handle back when the rule
    // gives another value.
    m_slider->setRange(1, kTapPool);
    m_slider->setSingleStep(kTapSplitSmallStep);
    m_slider->setPageStep(kTapSplitLargeStep);
    m_slider->setValue(m_stage1);
    // Connected after setValue, so opening the dialog does not run the split rule and cannot make
    // an untouched split count as changed.
    connect(m_slider, &QSlider::valueChanged, this, &TapSplitDialog::sliderChanged);

    // "&Equal Size" is the default and, for Escape, the cancel button.
    m_equal = new QPushButton(QStringLiteral("&Equal Size"));
    m_equal->setObjectName(QStringLiteral("EqualSize"));
    m_equal->setDefault(true);
    m_cancel = pushButton(QStringLiteral("&Cancel"), "Cancel");
    m_ok = pushButton(QStringLiteral("&OK"), "OK");
    connect(m_equal, &QPushButton::clicked, this, &TapSplitDialog::equalSize);
    // accept and reject both end in StageDialog::done, where the close rule decides about saving.
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_equal);
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_ok);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(info);
    layout->addSpacing(6);
    layout->addWidget(caption);
    layout->addWidget(m_picture);
    layout->addWidget(m_slider);
    // Stage 1's taps typed: set on the slider, so the split rule applies as to a drag.
    m_typed = new TypedValueEdit(
        QStringLiteral("Stage1TapsTyped"),
        [this](const QString& text) {
            const TypedValue typed =
                readTypedValue(text, wholeNumberField(m_limits.minimum, m_limits.maximum, QStringLiteral("taps")));
            // A changed position runs sliderChanged before this returns, so m_stage1 already holds
            // the ruled value when the field asks for its kept text.
            if (typed.position)
                m_slider->setValue(*typed.position);
            return typed.refusal;
        },
        [this] { return QString::number(m_stage1); });
    m_typed->follow(m_slider);
    auto* typedRow = new QHBoxLayout;
    typedRow->addStretch(1);
    typedRow->addWidget(new QLabel(QStringLiteral("Stage 1 taps:")));
    typedRow->addWidget(m_typed);
    layout->addLayout(typedRow);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TapSplitDialog::sliderChanged(int value)
{
    if (m_updating)
        return;
    m_stage1 = tapSplitFor(value, m_limits);
    m_stage2 = kTapPool - m_stage1;
    // setValue emits valueChanged at once when the rule moved the handle; the flag makes that
    // nested call return.
    m_updating = true;
    m_slider->setValue(m_stage1);
    m_updating = false;
    m_picture->setTaps(m_stage1, m_stage2);
}

void TapSplitDialog::equalSize()
{
    m_stage1 = m_stage2 = kEqualSplit;
    m_updating = true;
    m_slider->setValue(kEqualSplit);
    m_updating = false;
    // Called directly because the guarded setValue above has no effect on the split, and emits
    // nothing when the handle is already there. The equal split passes through the limits too.
    sliderChanged(kEqualSplit);
}

void TapSplitDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        m_equal->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TapSplitDialog::changed() const
{
    return m_model.table.at(m_configuration, 1).StageTaps != m_stage1
           || m_model.table.at(m_configuration, 2).StageTaps != m_stage2;
}

void TapSplitDialog::save()
{
    // Both counts are written before either stage is normalised, so neither call sees a
    // half-written split.
    m_model.table.at(m_configuration, 1).StageTaps = static_cast<int16_t>(m_stage1);
    m_model.table.at(m_configuration, 2).StageTaps = static_cast<int16_t>(m_stage2);
    NormaliseStage(m_model.table, m_configuration, 1);
    NormaliseStage(m_model.table, m_configuration, 2);
}

}  // namespace vx
