/*
 * Declares the dialog for an adaptive stage and two thin subclasses that fix its channel flag; the
 * accessors expose the bars and the working values for reading from outside.
 */
#pragma once
// The adaptive stage dialogs: OneChannelAdaptiveDialog ("1-Channel Adaptive") and TwoChannelAdaptiveDialog
// ("2-Channel Adaptive"), one class with a two-channel flag. Rules in
// AdaptiveRules; this wires scroll bars, options and the tap distribution dialog.

#include "StageDialog.h"
#include "ui/rules/AdaptiveRules.h"

#include <array>

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QScrollBar;

namespace vx {

class AdaptiveFilterDialog : public StageDialog {
    Q_OBJECT
public:
    // `suffix` is appended to the window title. The flag cannot change later, because it decides
    // which controls are built.
    AdaptiveFilterDialog(bool twoChannel, Model& model, Operator& op, const QString& suffix, QWidget* parent = nullptr);

    bool isTwoChannel() const { return m_twoChannel; }
    const AdaptiveValues& values() const { return m_values; }
    QScrollBar* filterSizeBar() const { return m_sizeBar; }
    QScrollBar* spanBar() const { return m_spanBar; }
    QScrollBar* adaptRateBar() const { return m_rateBar; }
    QPushButton* adjustTapsButton() const { return m_adjust; }

private:
    void filterSizeChanged(int value);
    void refreshLabels();
    void adjustMaximumSize();
    QRadioButton* option(const QString& name) const;
    // The close rule's working copy (StageDialog).
    bool changed() const override;
    void save() override;

    bool m_twoChannel;
    // The taps allotted to this stage, which limit the filter size; read again after the tap
    // distribution dialog closes.
    int m_stageTaps;
    // What the controls edit. The stored record stays as it is until save().
    AdaptiveValues m_values;
    // The widgets belong to the dialog through its layouts; these pointers are for access only and
    // must not be deleted.
    QScrollBar* m_sizeBar = nullptr;
    QScrollBar* m_spanBar = nullptr;
    QScrollBar* m_rateBar = nullptr;
    QLabel* m_sizeLabel = nullptr;
    QLabel* m_sizeTime = nullptr;
    QLabel* m_spanLabel = nullptr;
    QLabel* m_spanTime = nullptr;
    QLabel* m_rateLabel = nullptr;
    QPushButton* m_adjust = nullptr;
    // True while the code itself moves a bar, so that the handlers ignore the signal.
    bool m_updating = false;
};

// Has no Q_OBJECT of its own, so its meta-object names it AdaptiveFilterDialog; isTwoChannel()
// tells the two forms apart at run time.
class OneChannelAdaptiveDialog : public AdaptiveFilterDialog {
public:
    OneChannelAdaptiveDialog(Model& model, Operator& op, const QString& suffix, QWidget* parent = nullptr)
        : AdaptiveFilterDialog(false, model, op, suffix, parent)
    {
    }
};

class TwoChannelAdaptiveDialog : public AdaptiveFilterDialog {
public:
    TwoChannelAdaptiveDialog(Model& model, Operator& op, const QString& suffix, QWidget* parent = nullptr)
        : AdaptiveFilterDialog(true, model, op, suffix, parent)
    {
    }
};

}  // namespace vx
