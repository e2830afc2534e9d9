/*
 * Edits one adaptive filter stage through a working copy. The constructor loads the stored record
 * into m_values, builds the controls and sets them from that copy; from then on every bar, option
 * and check box writes to m_values only. The filter size takes a longer path than the rest:
 * filterSizeChanged() passes it through the size rule and writes the result back to the bar, with
 * m_updating set so that the bar's own signal is ignored. The record is written only by save(),
 * and changed() compares the copy with it.
 */
#include "AdaptiveFilterDialog.h"

#include "TapSplitDialog.h"
#include "TypedValueEdit.h"
#include "ValueScrollBar.h"
#include "ui/rules/TypedValueRules.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <functional>

namespace vx {
namespace {

// The bar is created without a parent; adding it to a frame's layout later gives it one, and with
// it an owner. The range must come before any value is set, because a scroll bar clips its value
// to the range it has at that moment.
QScrollBar* makeBar(const char* name, int minimum, int maximum, int small, int large)
{
    auto* bar = new ValueScrollBar(false);
    bar->setObjectName(QString::fromLatin1(name));
    bar->setValueRange(minimum, maximum);
    bar->setSteps(small, large);
    bar->setMinimumWidth(280);
    return bar;
}

// The minimum width is measured from the widest text expected, so the row does not shift as the
// digits change.
QLabel* valueLabel(const char* name, const QString& widest)
{
    auto* label = new QLabel;
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(widest) + 4);
    return label;
}

// A framed pair of options; option k (1-based, or 0-based for the delay channel)
// carries the stored value it stands for as its id.
QGroupBox* optionGroup(QObject* owner, const QString& caption, const char* name, int firstId,
                       const std::array<const char*, 2>& captions, int selected, std::function<void(int)> chosen)
{
    // The button group is not a widget, so no layout adopts it: it needs `owner` as its parent to
    // be destroyed with the dialog. The radio buttons belong to the frame through its layout.
    auto* frame = new QGroupBox(caption);
    auto* layout = new QVBoxLayout(frame);
    auto* group = new QButtonGroup(owner);
    for (int k = 0; k < 2; ++k) {
        auto* option = new QRadioButton(QString::fromLatin1(captions[k]));
        option->setObjectName(QStringLiteral("%1%2").arg(QLatin1String(name)).arg(firstId + k));
        group->addButton(option, firstId + k);
        layout->addWidget(option);
        // With firstId 1 and a stored value of 2, the second option is checked. A stored value
        // that matches neither id leaves both options unchecked, and the working copy keeps that
        // value until the operator clicks one.
        option->setChecked(firstId + k == selected);
    }
    // idClicked reports clicks only, not setChecked(), so presetting the option does not call
    // `chosen`.
    QObject::connect(group, &QButtonGroup::idClicked, owner, std::move(chosen));
    return frame;
}

// The typed value of a bar whose readout is its value: set on the bar, so it goes
// through the bar's own rule (the filter size is made even and limited).
TypedValueEdit* typedField(const char* name, QScrollBar* bar, const QString& unit, QLabel* readout)
{
    auto* field = new TypedValueEdit(
        QString::fromLatin1(name),
        [bar, unit](const QString& text) {
            // The limits are read from the bar each time a text is entered, not once at creation,
            // because adjustMaximumSize() can change the size bar's maximum while the dialog is
            // open.
            const TypedValue typed = readTypedValue(text, wholeNumberField(bar->minimum(), bar->maximum(), unit));
            if (typed.position)
                bar->setValue(*typed.position);
            return typed.refusal;
        },
        [readout] {
            // The adapt rate's readout is "Mu = n x 2<sup>-14</sup>": its number only.
            const QString t = readout->text();
            // Split at spaces, "Mu = 37 x 2<sup>-14</sup>" has "Mu" as part 0, "=" as part 1 and
            // "37" as part 2, which is the part returned. Other readouts hold just the number and
            // are returned whole.
            return t.startsWith(QLatin1String("Mu = ")) ? t.section(QLatin1Char(' '), 2, 2) : t;
        });
    field->follow(bar);
    return field;
}

}  // namespace

// The order matters: the working copy is read first because the bars and options start from it,
// the bars are then loaded while their handlers are still unconnected, and the connections come
// last. Otherwise loading one bar would already run the handlers on half-loaded values.
AdaptiveFilterDialog::AdaptiveFilterDialog(bool twoChannel, Model& model, Operator& op, const QString& suffix, QWidget* parent)
    : StageDialog(model, op, parent), m_twoChannel(twoChannel)
{
    const StageRecord& stored = record();
    // Needed before the size bar is built, since the stage's allocation is the upper end of that
    // bar.
    m_stageTaps = stored.StageTaps;
    m_values = AdaptiveValues::fromRecord(stored);

    setObjectName(QLatin1String(twoChannel ? "Ctl2CH" : "Ctl1CH"));
    setWindowTitle(QLatin1String(twoChannel ? "2-Channel Adaptive" : "1-Channel Adaptive") + suffix);

    // Filter size.
    m_sizeBar = makeBar("HScroll1", kMinimumAdaptiveTaps, std::max<int>(m_stageTaps, kMinimumAdaptiveTaps), 2,
                        kFilterSizeLargeStep);
    m_sizeLabel = valueLabel("FilterSize", QStringLiteral("0000"));
    m_sizeTime = valueLabel("FilterSizeTime", QStringLiteral("0000.000"));
    auto* sizeFrame = new QGroupBox(QStringLiteral("Filter Size"));
    auto* sizeGrid = new QGridLayout(sizeFrame);
    sizeGrid->addWidget(m_sizeBar, 0, 0, 1, 4);
    sizeGrid->addWidget(m_sizeLabel, 1, 0);
    sizeGrid->addWidget(new QLabel(QStringLiteral("taps")), 1, 1);
    sizeGrid->addWidget(m_sizeTime, 1, 2);
    sizeGrid->addWidget(new QLabel(QStringLiteral("milliseconds")), 1, 3);
    sizeGrid->addWidget(typedField("FilterSizeTyped", m_sizeBar, QStringLiteral("taps"), m_sizeLabel), 1, 4);

    // Prediction span or delay.
    m_spanBar = makeBar("HScroll2", twoChannel ? 0 : 1, kSpanMaximum, 1, 10);
    // The span bar starts at 0 for a two-channel delay but at 1 for a one-channel prediction span,
    // so a one-channel filter cannot be set to predict 0 samples.
    m_spanLabel = valueLabel("PSpan", QStringLiteral("0000"));
    m_spanTime = valueLabel("PSpanTime", QStringLiteral("0000.000"));
    auto* spanFrame = new QGroupBox(QLatin1String(twoChannel ? "Delay" : "Prediction Span"));
    auto* spanGrid = new QGridLayout(spanFrame);
    spanGrid->addWidget(m_spanBar, 0, 0, 1, 4);
    spanGrid->addWidget(m_spanLabel, 1, 0);
    spanGrid->addWidget(new QLabel(QStringLiteral("samples")), 1, 1);
    spanGrid->addWidget(m_spanTime, 1, 2);
    spanGrid->addWidget(new QLabel(QStringLiteral("milliseconds")), 1, 3);
    spanGrid->addWidget(typedField("PSpanTyped", m_spanBar, QStringLiteral("samples"), m_spanLabel), 1, 4);

    // Adapt rate.
    m_rateBar = makeBar("HScroll3", 1, kAdaptRateMaximum, 1, kAdaptRateLargeStep);
    m_rateLabel = new QLabel;
    m_rateLabel->setObjectName(QStringLiteral("AdaptRate"));
    m_rateLabel->setTextFormat(Qt::RichText);
    auto* rateFrame = new QGroupBox(QStringLiteral("Adapt Rate"));
    auto* rateGrid = new QVBoxLayout(rateFrame);
    rateGrid->addWidget(m_rateBar);
    auto* rateRow = new QHBoxLayout;
    rateRow->addWidget(m_rateLabel);
    rateRow->addStretch(1);
    rateRow->addWidget(typedField("AdaptRateTyped", m_rateBar, QString(), m_rateLabel));
    rateGrid->addLayout(rateRow);

    auto* bars = new QVBoxLayout;
    bars->addWidget(sizeFrame);
    bars->addWidget(spanFrame);
    bars->addWidget(rateFrame);
    bars->addStretch(1);

    // Options.
    auto* options = new QVBoxLayout;
    options->addWidget(optionGroup(this, QStringLiteral("Adapt Mode"), "AdaptMode", 1, {"Auto", "Fixed"},
                                   m_values.modeCode, [this](int id) { m_values.modeCode = id; }));
    options->addWidget(optionGroup(this, QStringLiteral("Processor Output"), "ProcessOutput", 1,
                                   {"Residue", "Predict"}, m_values.processorOutput,
                                   [this](int id) { m_values.processorOutput = id; }));
    options->addWidget(optionGroup(this, QStringLiteral("Adapt Algorithm"), "AlgorithmOption", 1,
                                   {"Least Mean Square", "Least Absolute Value"}, m_values.adaptAlgorithm,
                                   [this](int id) { m_values.adaptAlgorithm = id; }));
    // The delay channel and, further down, reference compensation have controls only in the
    // two-channel form. In the one-channel form m_values keeps for them what fromRecord() put
    // there.
    if (twoChannel) {
        options->addWidget(optionGroup(this, QStringLiteral("Delay Channel"), "DelayChannel", 0,
                                       {"Input (Left)", "Reference (Right)"}, m_values.delayChannel,
                                       [this](int id) { m_values.delayChannel = id; }));
    }
    auto* crash = new QCheckBox(QStringLiteral("Crash Detect"));
    crash->setObjectName(QStringLiteral("CrashProtect"));
    crash->setChecked(m_values.crashDetect);
    connect(crash, &QCheckBox::toggled, this, [this](bool on) { m_values.crashDetect = on; });
    options->addWidget(crash);
    if (twoChannel) {
        auto* reference = new QCheckBox(QStringLiteral("Reference Compensation"));
        reference->setObjectName(QStringLiteral("ReferenceComp"));
        reference->setChecked(m_values.referenceCompensation);
        connect(reference, &QCheckBox::toggled, this, [this](bool on) { m_values.referenceCompensation = on; });
        options->addWidget(reference);
    }
    options->addStretch(1);

    // Buttons.
    makeOkCancel(QStringLiteral("Discards filter settigs"));
    m_adjust = pushButton(QStringLiteral("&Adjust Maximum Size"), "AdjustTaps",
                          QStringLiteral("Click to adjust the tap distribution between Stage 1 and Stage 2"));
    // The button is always created and placed in the row, but it is visible only when the stored
    // StageMode is 1. The mode is read once, here.
    m_adjust->setVisible(stored.StageMode == 1);
    connect(m_adjust, &QPushButton::clicked, this, &AdaptiveFilterDialog::adjustMaximumSize);
    QHBoxLayout* buttons = buttonRow({m_adjust});

    auto* top = new QHBoxLayout;
    top->addLayout(bars);
    top->addLayout(options);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(top);
    outer->addLayout(buttons);
    // The window follows the size its layout asks for and cannot be resized by hand.
    outer->setSizeConstraint(QLayout::SetFixedSize);

    // Setting a bar clips the value to the bar's range. A stored one-channel span of 0, for
    // example, leaves the bar at its minimum of 1.
    m_updating = true;
    m_sizeBar->setValue(m_values.filterSize);
    m_spanBar->setValue(m_values.span);
    m_rateBar->setValue(m_values.adaptRate);
    m_updating = false;
    // The stored size goes through the size rule as if the bar had been set.
    filterSizeChanged(m_sizeBar->value());
    // Span and rate are read back from the bars, so the working copy holds the clipped values and
    // agrees with the screen. For a record with values out of range, changed() therefore compares
    // the clipped values with the stored ones, even if the operator touched nothing.
    m_values.span = m_spanBar->value();
    m_values.adaptRate = m_rateBar->value();
    refreshLabels();

    connect(m_sizeBar, &QScrollBar::valueChanged, this, &AdaptiveFilterDialog::filterSizeChanged);
    connect(m_spanBar, &QScrollBar::valueChanged, this, [this](int v) {
        if (m_updating)
            return;
        m_values.span = v;
        refreshLabels();
    });
    connect(m_rateBar, &QScrollBar::valueChanged, this, [this](int v) {
        if (m_updating)
            return;
        m_values.adaptRate = v;
        refreshLabels();
    });
}

// Runs for each move of the size bar, and is also called directly by the constructor and
// adjustMaximumSize(), where the bar may not have changed and so would send no signal. The size
// rule may return another value than the one asked for, so the result goes both to m_values and
// back to the bar.
void AdaptiveFilterDialog::filterSizeChanged(int value)
{
    if (m_updating)
        return;
    m_values.filterSize = adaptiveFilterSize(value, m_stageTaps);
    // Without the flag, a corrected value would make setValue() call this method again from within
    // itself.
    m_updating = true;
    m_sizeBar->setValue(m_values.filterSize);
    m_updating = false;
    refreshLabels();
}

// Rewrites all readouts from m_values, not from the bars, so m_values must be up to date before
// the call. Both times depend on the sample rate of the current configuration.
void AdaptiveFilterDialog::refreshLabels()
{
    const int fs = SampleRate(m_configuration);
    m_sizeLabel->setText(QString::number(m_values.filterSize));
    m_sizeTime->setText(millisecondsText(m_values.filterSize, fs));
    m_spanLabel->setText(QString::number(m_values.span));
    m_spanTime->setText(millisecondsText(m_values.span, fs));
    // A rate of 37 reads as 37 x 2^-14, about 0.00226. typedField() picks the number out of this
    // text by its position between spaces, so a change to the wording before it must be made there
    // too.
    m_rateLabel->setText(QStringLiteral("Mu = %1 x 2<sup>-14</sup>").arg(m_values.adaptRate));
}

void AdaptiveFilterDialog::adjustMaximumSize()
{
    {
        // The inner block destroys the tap dialog before the allocation is read again. The result
        // of exec() is not used: after a cancel the same steps run with an unchanged allocation.
        TapSplitDialog distribution(m_model, m_op, this);
        distribution.exec();
    }
    // The stage's allocation may have changed: the filter size follows at once.
    m_stageTaps = m_model.table.at(m_configuration, m_stage).StageTaps;
    m_updating = true;
    // Lowering the maximum can move the bar by itself. If the allocation falls from 400 to 300
    // taps with the bar at 400, the bar drops to 300 while the flag is set, and the call below
    // then applies the size rule once, with the new limit. The lower bound on the maximum keeps
    // the range from turning upside down for a very small allocation.
    m_sizeBar->setMaximum(std::max(m_stageTaps, kMinimumAdaptiveTaps));
    m_updating = false;
    filterSizeChanged(m_sizeBar->value());
}

bool AdaptiveFilterDialog::changed() const
{
    return m_values.differsFrom(record(), m_twoChannel);
}

// The only place where the edits reach the model's record; until then a discarded dialog leaves
// the filter settings as they were.
void AdaptiveFilterDialog::save()
{
    m_values.saveTo(record(), m_twoChannel);
}

}  // namespace vx
