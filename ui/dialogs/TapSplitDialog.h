#pragma once
// The tap distribution dialog: moves the boundary between stage 1 and stage 2 of a
// Mono Series configuration. Rules in TapSplitRules; this wires the slider, the
// bar picture and the buttons.

#include "StageDialog.h"
#include "ui/rules/TapSplitRules.h"

class QLabel;
class QPushButton;
class QSlider;

namespace vx {

// The bar picture: stage 1 in red from the left, stage 2 in blue after it, each
// labelled with its taps; 3600 units wide, scaled to the widget.
class TapBarPicture : public QWidget {
    Q_OBJECT
public:
    explicit TapBarPicture(QWidget* parent = nullptr);
    void setTaps(int stage1, int stage2);
    QSize sizeHint() const override { return {480, 64}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int m_stage1 = 0;
    int m_stage2 = 0;
};

class TapSplitDialog : public StageDialog {
    Q_OBJECT
public:
    // Works on stages 1 and 2 of CurrentConfiguration.
    TapSplitDialog(Model& model, Operator& op, QWidget* parent = nullptr);

    int stage1Taps() const { return m_stage1; }
    int stage2Taps() const { return m_stage2; }
    QSlider* slider() const { return m_slider; }
    QPushButton* equalSizeButton() const { return m_equal; }

protected:
    // Escape presses "&Equal Size" (the dialog's cancel button) instead of closing.
    void keyPressEvent(QKeyEvent* event) override;
    bool changed() const override;
    // Both stages' taps, then both stages normalised.
    void save() override;
    // An unchanged split is not written back: its save would normalise both stages.
    bool savesUnchanged() const override { return false; }

private:
    void sliderChanged(int value);
    void equalSize();

    TapSplitLimits m_limits;
    int m_stage1 = 0;
    int m_stage2 = 0;
    QSlider* m_slider = nullptr;
    class TypedValueEdit* m_typed = nullptr;
    TapBarPicture* m_picture = nullptr;
    QPushButton* m_equal = nullptr;
    bool m_updating = false;
};

}  // namespace vx
