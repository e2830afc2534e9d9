#pragma once
// The signal-chain picture: paints a SignalChainLayout and carries the two stage
// frames (filter list, fixed-type label, "Control" button) at the places it gives.

#include "ui/rules/SignalChainLayout.h"

#include <QFrame>
#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;

namespace vx {

// A stage's frame: a box with its caption ("Stage 1") inside, so the picture's lines
// meet the box itself.
class StageFrame : public QFrame {
    Q_OBJECT
public:
    StageFrame(int stage, QWidget* parent);

    QString title() const;

    QComboBox* list() const { return m_list; }
    QLabel* label() const { return m_label; }  // stands where the list is
    QPushButton* controlButton() const { return m_control; }

private:
    QLabel* m_caption;
    QComboBox* m_list;
    QLabel* m_label;
    QPushButton* m_control;
};

class SignalChainWidget : public QWidget {
    Q_OBJECT
public:
    explicit SignalChainWidget(QWidget* parent = nullptr);

    // Lays the picture out for `settings`: moves the stage frames, shows or hides
    // stage 2's frame, repaints. Enabling the frames is the window's business.
    void setSettings(const ChainSettings& settings);
    const SignalChainLayout& chainLayout() const { return m_layout; }

    StageFrame* stageFrame(int stage) const { return stage == 1 ? m_frame1 : m_frame2; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SignalChainLayout m_layout;
    StageFrame* m_frame1;
    StageFrame* m_frame2;
};

}  // namespace vx
