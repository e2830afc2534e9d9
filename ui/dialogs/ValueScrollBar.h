#pragma once
// The dialogs' scroll bar that can run reversed and is worked from the keyboard.

#include <QScrollBar>

namespace vx {

// A scroll bar over a range of values that may run reversed (larger values at the
// left end of a horizontal bar, at the top of a vertical one). Qt's inverted
// appearance does not turn a scroll bar's arrow buttons and page clicks round, so a
// reversed bar keeps the ordinary direction internally and mirrors the value: every
// way of moving it (arrows, page clicks, dragging, keys) moves the value the way the
// handle goes.
//
// The bar takes focus by Tab and by click and draws a frame while it has it. Keys:
// Left and Right move the handle that way on a horizontal bar (one step); Up and
// Page Up raise the value (one step, one page), Down and Page Down lower it; on a
// vertical bar Left lowers and Right raises; Home and End go to the lowest and the
// highest value.
class ValueScrollBar : public QScrollBar {
    Q_OBJECT
public:
    explicit ValueScrollBar(bool reversed, QWidget* parent = nullptr);
    ValueScrollBar(Qt::Orientation orientation, bool reversed, QWidget* parent = nullptr);

    bool isReversed() const { return m_reversed; }
    void setValueRange(int minimum, int maximum);
    int valueMinimum() const { return m_minimum; }
    int valueMaximum() const { return m_maximum; }
    // The value shown (not the internal position).
    int shownValue() const;
    void setShownValue(int value);
    void setSteps(int small, int large);

signals:
    // The value changed by the operator or by setShownValue (not blocked).
    void shownValueChanged(int value);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int toPosition(int value) const;
    bool m_reversed;
    int m_minimum = 0;
    int m_maximum = 0;
};

}  // namespace vx
