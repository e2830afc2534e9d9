#pragma once
// The stage dialogs' horizontal scroll bar that can run reversed.

#include <QScrollBar>

namespace vx {

// A horizontal scroll bar over a range of values that may run reversed (larger
// values at the left end). Qt's inverted appearance does not turn a scroll bar's
// arrow buttons and page clicks round, so a reversed bar keeps the ordinary
// direction internally and mirrors the value: every way of moving it (arrows,
// page clicks, dragging, keys) moves the value the way the handle goes.
class ValueScrollBar : public QScrollBar {
    Q_OBJECT
public:
    explicit ValueScrollBar(bool reversed, QWidget* parent = nullptr);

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

private:
    int toPosition(int value) const;
    bool m_reversed;
    int m_minimum = 0;
    int m_maximum = 0;
};

}  // namespace vx
