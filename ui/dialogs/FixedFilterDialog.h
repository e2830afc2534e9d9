#pragma once
// One dialog for the seven fixed filter types: the table row of the stage's type
// (FixedFilterRules) decides the sliders, captions and readouts; the dialog wires
// them to a FixedFilterState and shows the live response of the values on screen.

#include "StageDialog.h"
#include "ui/rules/FixedFilterRules.h"

#include <vector>

class QLabel;
class QPushButton;
class QRadioButton;

namespace vx {

class ResponsePlot;
class TypedValueEdit;
class ValueScrollBar;

class FixedFilterDialog : public StageDialog {
    Q_OBJECT
public:
    // Edits the record (CurrentConfiguration, CurrentStage) of `model`, whose type
    // must be `filterType` (1..7). The caption is the type's caption and `suffix`.
    FixedFilterDialog(int16_t filterType, Model& model, Operator& op, const QString& suffix,
                      QWidget* parent = nullptr);

    const FixedFilterState& state() const { return m_state; }
    ValueScrollBar* scrollBar(int slider) const { return m_bars[slider]; }
    // The scroll bar with the given object name ("HScroll1"), or null.
    ValueScrollBar* scrollBar(const char* objectName) const;
    ResponsePlot* plot() const { return m_plot; }
    // The typed-value field of a slider.
    TypedValueEdit* typedField(int slider) const { return m_typed[slider]; }

private:
    void sliderMoved(int slider, int value);
    void refresh();
    // The close rule's working copy (StageDialog).
    bool changed() const override;
    void save() override;

    FixedFilterState m_state;
    std::vector<ValueScrollBar*> m_bars;
    std::vector<std::vector<QLabel*>> m_readouts;
    std::vector<std::vector<QLabel*>> m_units;
    std::vector<TypedValueEdit*> m_typed;
    std::vector<QRadioButton*> m_harmonics;
    ResponsePlot* m_plot = nullptr;
    bool m_updating = false;
};

// The seven dialogs by their own names.
#define VX_FIXED_FILTER_DIALOG(Name, Type)                                                                      \
    class Name : public FixedFilterDialog {                                                                     \
    public:                                                                                                     \
        Name(Model& model, Operator& op, const QString& suffix, QWidget* parent = nullptr)                      \
            : FixedFilterDialog(Type, model, op, suffix, parent)                                                \
        {                                                                                                       \
        }                                                                                                       \
    };
VX_FIXED_FILTER_DIALOG(LowpassDialog, kLowpass)
VX_FIXED_FILTER_DIALOG(HighpassDialog, kHighpass)
VX_FIXED_FILTER_DIALOG(BandpassDialog, kBandpass)
VX_FIXED_FILTER_DIALOG(BandstopDialog, kBandstop)
VX_FIXED_FILTER_DIALOG(CombDialog, kComb)
VX_FIXED_FILTER_DIALOG(NotchDialog, kNotch)
VX_FIXED_FILTER_DIALOG(SlotDialog, kSlot)
#undef VX_FIXED_FILTER_DIALOG

}  // namespace vx
