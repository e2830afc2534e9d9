/*
 * Edits the band gains of a graphic equalizer stage in m_bands, a working copy that holds each
 * gain as a positive cut in dB. A slider or typed value changes one band and the three buttons
 * change the whole array; both then call refresh(), which sets all sliders and readouts and
 * redraws the plot. editedRecord() puts the bands into a copy of the stored record for the plot,
 * for changed() and for save(), which alone writes to the model.
 */
#include "GraphicEqualizerDialog.h"

#include "TypedValueEdit.h"
#include "ui/rules/TypedValueRules.h"

#include "ResponsePlot.h"

#include "design/EqualizerEditing.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace vx {
namespace {


}  // namespace

GraphicEqualizerDialog::GraphicEqualizerDialog(Model& model, Operator& op, const QString& suffix, QWidget* parent)
    : StageDialog(model, op, parent)
{
    setObjectName(QStringLiteral("CtlEq"));
    setWindowTitle(QStringLiteral("20-Band Graphic Equalizer") + suffix);

    // Stored values are limited to the slider's range before use: a stored cut of -3 becomes 0.
    // The working copy then differs from the record, so changed() reports a change although no
    // band was moved.
    for (int i = 0; i < kEqBandCount; ++i)
        m_bands[i] = std::clamp<int>(record().EqBandAttenuation[i], 0, kBandAttenuationMax);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(2);
    // Scale captions on the left: "Gain" / "dB" over "0" .. "-40", "Freq" under.
    auto* gainCaption = new QLabel(QStringLiteral("Gain"));
    auto* scale = new QVBoxLayout;
    auto* top = new QLabel(QStringLiteral("0"));
    auto* bottom = new QLabel(QStringLiteral("-40"));
    top->setAlignment(Qt::AlignRight | Qt::AlignTop);
    bottom->setAlignment(Qt::AlignRight | Qt::AlignBottom);
    scale->addWidget(new QLabel(QStringLiteral("dB")), 0, Qt::AlignRight);
    scale->addWidget(top);
    scale->addStretch(1);
    scale->addWidget(bottom);
    grid->addWidget(gainCaption, 0, 0, Qt::AlignRight);
    grid->addLayout(scale, 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("Freq")), 2, 0, Qt::AlignRight);

    for (int i = 0; i < kEqBandCount; ++i) {
        auto* gain = new QLabel;
        gain->setObjectName(QStringLiteral("Gain%1").arg(i));
        gain->setAlignment(Qt::AlignCenter);
        gain->setMinimumWidth(gain->fontMetrics().horizontalAdvance(QStringLiteral("-40")) + 6);
        auto* slider = new QSlider(Qt::Vertical);
        slider->setObjectName(QStringLiteral("GainSlider%1").arg(i));
        slider->setRange(0, kBandAttenuationMax);
        slider->setSingleStep(kBandSmallStep);
        slider->setPageStep(kBandLargeStep);
        // 0 dB of cut at the top: a vertical slider has its minimum at the bottom.
        slider->setInvertedAppearance(true);
        // Matches the keys to the turned scale: Up lowers the cut, which moves the handle up.
        slider->setInvertedControls(true);
        slider->setTickPosition(QSlider::TicksBothSides);
        slider->setTickInterval(10);
        slider->setMinimumHeight(200);
        auto* freq = new QLabel(graphicEqBandLabel(i));
        freq->setObjectName(QStringLiteral("Frequency%1").arg(i));
        freq->setAlignment(Qt::AlignCenter);
        // Column 0 holds the scale captions, so band i stands in column i + 1, with gain, slider,
        // frequency and typed field in rows 0 to 3.
        grid->addWidget(gain, 0, i + 1, Qt::AlignHCenter);
        grid->addWidget(slider, 1, i + 1, Qt::AlignHCenter);
        grid->addWidget(freq, 2, i + 1, Qt::AlignHCenter);
        // The band's gain typed in dB (0 .. -40): set on the slider as a drag would.
        auto* typed = new TypedValueEdit(
            QStringLiteral("Gain%1Typed").arg(i),
            [slider](const QString& text) {
                TypedValueField f = wholeNumberField(0, kBandAttenuationMax, QStringLiteral("dB"));
                // Slider position 12 reads as -12 dB, so the field works with the same signed
                // numbers as the readout above the slider.
                f.readoutAt = [](int cut) { return -double(cut); };
                const TypedValue typedValue = readTypedValue(text, f);
                // Setting the slider leads on to bandMoved() through its signal, so a typed value
                // needs no update of its own.
                if (typedValue.position)
                    slider->setValue(*typedValue.position);
                return typedValue.refusal;
            },
            [gain] { return gain->text(); });
        typed->follow(slider);
        typed->setFixedWidth(gain->fontMetrics().horizontalAdvance(QStringLiteral("-40")) + 12);
        grid->addWidget(typed, 3, i + 1, Qt::AlignHCenter);
        m_sliders[i] = slider;
        m_gains[i] = gain;
        // The band number is captured by value, since the loop variable is gone when the slider
        // moves.
        connect(slider, &QSlider::valueChanged, this, [this, i](int v) { bandMoved(i, v); });
    }

    m_plot = new ResponsePlot;
    m_plot->setLevelRange(10.0, -60.0);  // an equalizer cuts at most 40 dB
    m_plot->setMinimumSize(560, 220);
    m_plot->setExtrasPlacement(ResponsePlot::ExtrasPlacement::Beside);
    m_plot->setStoredStage(record());

    m_normalize = pushButton(QStringLiteral("Normalize"), "Normalize", QStringLiteral("Normalize all frequency bands"));
    m_allZero = pushButton(QStringLiteral("Make All 0dB"), "MakeAll0dB", QStringLiteral("Make all bands 0 decibel gain"));
    m_allDown = pushButton(QStringLiteral("All Down 1dB"), "AllDown1dB", QStringLiteral("Reduce all gains by 1 decibel"));
    makeOkCancel();
    // The buttons change m_bands directly and not through the sliders, so the plot is redrawn once
    // for the whole set.
    connect(m_normalize, &QPushButton::clicked, this, [this] {
        NormalizeBands(m_bands);
        refresh();
    });
    connect(m_allZero, &QPushButton::clicked, this, [this] {
        MakeAllBandsZero(m_bands);
        refresh();
    });
    connect(m_allDown, &QPushButton::clicked, this, [this] {
        AllBandsDown1dB(m_bands);
        refresh();
    });
    QHBoxLayout* buttons = buttonRow({m_normalize, m_allZero, m_allDown});

    auto* outer = new QVBoxLayout(this);
    outer->addLayout(grid);
    outer->addWidget(m_plot);
    outer->addLayout(buttons);
    outer->setSizeConstraint(QLayout::SetFixedSize);

    refresh();
}

void GraphicEqualizerDialog::bandMoved(int band, int value)
{
    // Ignores the signals that refresh() causes when it sets the sliders.
    if (m_updating)
        return;
    m_bands[band] = value;
    refresh();
}

// Without the flag, each slider that changes would call bandMoved() and start a nested refresh
// with its own redraw of the plot. The flag is cleared before the plot is drawn.
void GraphicEqualizerDialog::refresh()
{
    m_updating = true;
    for (int i = 0; i < kEqBandCount; ++i) {
        m_sliders[i]->setValue(m_bands[i]);
        // The sign turns here: a cut of 7 reads "-7", and 0 reads "0".
        m_gains[i]->setText(QString::number(-m_bands[i]));
    }
    m_updating = false;
    m_plot->showStage(editedRecord());
}

// Only the band values are replaced; all other fields come from the stored record, so the plot
// receives a complete stage.
StageRecord GraphicEqualizerDialog::editedRecord() const
{
    StageRecord r = record();
    for (int i = 0; i < kEqBandCount; ++i)
        r.EqBandAttenuation[i] = static_cast<int16_t>(m_bands[i]);
    return r;
}

bool GraphicEqualizerDialog::changed() const
{
    return editedRecord().EqBandAttenuation != record().EqBandAttenuation;
}

// Copies back the bands alone, leaving the record's other fields untouched.
void GraphicEqualizerDialog::save()
{
    record().EqBandAttenuation = editedRecord().EqBandAttenuation;
}

}  // namespace vx
