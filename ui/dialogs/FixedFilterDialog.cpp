/*
 * Builds a fixed filter dialog from a table row and keeps its controls in step with one state
 * object. A moved bar, an accepted typed value or a harmonics choice goes to m_state first;
 * refresh() then rewrites every bar, range and readout from it and redraws the plot. Since one
 * value can limit or shift another, the controls are never updated singly. The stored record is
 * written only in save().
 */
#include "FixedFilterDialog.h"

#include "ResponsePlot.h"
#include "TypedValueEdit.h"
#include "ValueScrollBar.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vx {
namespace {

// A type without a table row gets the lowpass row, so the caller has a valid reference in every
// case.
const FixedFilterSpec& specFor(int16_t type)
{
    const FixedFilterSpec* spec = fixedFilterSpec(type);
    return spec ? *spec : *fixedFilterSpec(kLowpass);
}

QLabel* readoutLabel(const QString& name)
{
    auto* label = new QLabel;
    label->setObjectName(name);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("00000.00")) + 4);
    return label;
}

}  // namespace

// The state is built in the initializer list, after the StageDialog base, because it needs the
// record and the configuration that the base supplies. The bars are created without a range or
// value here; the refresh() at the end sets both, and so must come after the plot and all readouts
// exist.
FixedFilterDialog::FixedFilterDialog(int16_t filterType, Model& model, Operator& op, const QString& suffix,
                                     QWidget* parent)
    : StageDialog(model, op, parent),
      m_state(specFor(filterType), record(), SampleRate(m_configuration), MaxFilterFrequency(m_configuration))
{
    const FixedFilterSpec& spec = m_state.spec();
    setObjectName(QString::fromLatin1(spec.objectName));
    setWindowTitle(QString::fromLatin1(spec.caption) + suffix);

    auto* controls = new QVBoxLayout;
    for (int i = 0; i < m_state.sliderCount(); ++i) {
        const FixedSliderSpec& s = spec.sliders[i];
        auto* frame = new QGroupBox(QString::fromLatin1(s.frameCaption));
        auto* grid = new QGridLayout(frame);
        auto* bar = new ValueScrollBar(s.reversed);
        bar->setObjectName(QString::fromLatin1(s.objectName));
        bar->setFixedWidth(280);
        bar->setSteps(s.smallStep, s.largeStep);
        // m_bars, m_typed, m_readouts and m_units each gain one entry per pass, so the same slider
        // number indexes all four.
        m_bars.push_back(bar);
        std::vector<QLabel*> readouts;
        std::vector<QLabel*> units;
        const QString unit = QString::fromLatin1(s.unit);
        // Each call adds its label to `units` in the order the readouts are added, so that
        // refresh() can hide the unit that stands beside a given readout. The width is that of a
        // long unit, which keeps the columns of the frames aligned.
        auto unitLabel = [&] {
            auto* label = new QLabel(unit);
            label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("dB/Octave")));
            units.push_back(label);
            return label;
        };
        // The typed value beside the readout (the "Upper:" slope of a pair).
        auto* typed = new TypedValueEdit(
            QString::fromLatin1(s.readoutName) + QStringLiteral("Typed"),
            [this, i](const QString& text) {
                // An empty refusal means the value was taken, and only then are the controls
                // rewritten. Otherwise the text of the refusal goes back to the field.
                const QString refusal = m_state.type(i, text);
                if (refusal.isEmpty())
                    refresh();
                return refusal;
            },
            [this, i, pair = s.readout == ReadoutKind::SlopePair] { return m_state.readout(i, pair ? 1 : 0); });
        m_typed.push_back(typed);
        grid->addWidget(bar, 0, 0);
        if (s.readout == ReadoutKind::SlopePair) {
            // "Lower:" and "Upper:" under the bar, each with its value and unit.
            auto* row = new QHBoxLayout;
            const char* const captions[2] = {"Lower:", "Upper:"};
            for (int k = 0; k < 2; ++k) {
                QLabel* value = readoutLabel(QStringLiteral("Slope%1").arg(k + 1));
                if (k == 1)
                    row->addSpacing(16);
                row->addWidget(new QLabel(QString::fromLatin1(captions[k])));
                row->addWidget(value);
                row->addWidget(unitLabel());
                readouts.push_back(value);
            }
            row->addWidget(typed);
            row->addStretch(1);
            grid->addLayout(row, 1, 0, 1, 3);
        } else {
            QLabel* value = readoutLabel(QString::fromLatin1(s.readoutName));
            grid->addWidget(value, 0, 1);
            grid->addWidget(unitLabel(), 0, 2);
            grid->addWidget(typed, 0, 3);
            readouts.push_back(value);
        }
        m_readouts.push_back(readouts);
        m_units.push_back(units);
        controls->addWidget(frame);
        // The handler receives the value as shown, which is also what refresh() sets, so a
        // reversed bar needs no conversion here.
        connect(bar, &ValueScrollBar::shownValueChanged, this, [this, i](int v) { sliderMoved(i, v); });
    }
    if (spec.hasHarmonics) {
        auto* frame = new QGroupBox(QStringLiteral("Comb Harmonics"));
        auto* row = new QHBoxLayout(frame);
        auto* group = new QButtonGroup(this);
        for (int k = 0; k < static_cast<int>(kCombHarmonicCaptions.size()); ++k) {
            auto* option = new QRadioButton(QString::fromLatin1(kCombHarmonicCaptions[k]));
            option->setObjectName(QStringLiteral("Harmonic%1").arg(k));
            // The button's id is its index in m_harmonics, and refresh() relies on that to check
            // the right one.
            group->addButton(option, k);
            row->addWidget(option);
            m_harmonics.push_back(option);
        }
        connect(group, &QButtonGroup::idClicked, this, [this](int id) {
            m_state.setHarmonicsOption(id);
            refresh();
        });
        controls->addWidget(frame);
    }
    controls->addStretch(1);
    // A typed value stands until any bar moves: the couplings and the slope readouts
    // tie the values together.
    for (TypedValueEdit* typed : m_typed) {
        for (ValueScrollBar* bar : m_bars)
            typed->follow(bar);
    }

    m_plot = new ResponsePlot;
    m_plot->setMinimumSize(460, 300);
    m_plot->setNoteLines(3);  // the -3/-6 dB points and up to two shortfall notices
    // The plot gets the stored stage once; the edited one follows from each refresh().
    m_plot->setStoredStage(record());

    makeOkCancel();
    QHBoxLayout* buttons = buttonRow();

    auto* top = new QHBoxLayout;
    top->addLayout(controls);
    top->addWidget(m_plot, 1);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(top);
    outer->addLayout(buttons);
    outer->setSizeConstraint(QLayout::SetFixedSize);

    refresh();
}

ValueScrollBar* FixedFilterDialog::scrollBar(const char* objectName) const
{
    for (ValueScrollBar* bar : m_bars) {
        if (bar->objectName() == QLatin1String(objectName))
            return bar;
    }
    return nullptr;
}

void FixedFilterDialog::sliderMoved(int slider, int value)
{
    // refresh() moves the bars itself. Without this test its own changes would come back as moves
    // and alter the state while it is still being copied to the screen.
    if (m_updating)
        return;
    m_state.move(slider, value);
    refresh();
}

void FixedFilterDialog::refresh()
{
    m_updating = true;
    for (int i = 0; i < m_state.sliderCount(); ++i) {
        const SliderRange r = m_state.range(i);
        // The range goes first because a bar clips its value to the current range. If a range
        // grows from 1..100 to 1..500 and the new value is 300, setting the value first would
        // leave the bar at 100.
        m_bars[i]->setValueRange(r.minimum, r.maximum);
        m_bars[i]->setShownValue(m_state.value(i));
        for (size_t k = 0; k < m_readouts[i].size(); ++k) {
            const QString text = m_state.readout(i, static_cast<int>(k));
            m_readouts[i][k]->setText(text);
            // "(Out)" stands alone: no unit beside it.
            m_units[i][k]->setVisible(text != QLatin1String("(Out)"));
        }
    }
    // The list is empty for types without harmonics. Checking a button from code does not send
    // idClicked, so this does not start another refresh.
    if (!m_harmonics.empty())
        m_harmonics[m_state.harmonicsOption()]->setChecked(true);
    m_updating = false;

    // The plot designs the record as normalisation will leave it once saved.
    const StageRecord edited = m_state.normalised(m_model.table, m_configuration, m_stage);
    m_plot->showStage(edited);
}

bool FixedFilterDialog::changed() const
{
    return m_state.differsFrom(record());
}

// Writes the state as edited; the normalised copy made in refresh() serves the plot alone.
void FixedFilterDialog::save()
{
    m_state.saveTo(record());
}

}  // namespace vx
