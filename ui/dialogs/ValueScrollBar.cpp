/*
 * Shows a range of values on a scroll bar that may run mirrored. The base class holds the
 * position, and shownValue() and toPosition() convert by the same mirror, minimum + maximum - x.
 * Changes by mouse, key or setShownValue pass through the base class's valueChanged, which is sent
 * on as shownValueChanged.
 */
#include "ValueScrollBar.h"

#include <QKeyEvent>
#include <QPainter>

#include <algorithm>

namespace vx {

ValueScrollBar::ValueScrollBar(bool reversed, QWidget* parent) : ValueScrollBar(Qt::Horizontal, reversed, parent) {}

ValueScrollBar::ValueScrollBar(Qt::Orientation orientation, bool reversed, QWidget* parent)
    : QScrollBar(orientation, parent), m_reversed(reversed)
{
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QScrollBar::valueChanged, this, [this] { emit shownValueChanged(shownValue()); });
}

void ValueScrollBar::setValueRange(int minimum, int maximum)
{
    // Read before the bounds change, because the mirror depends on them. On a reversed bar from 10
    // to 50, position 20 shows 40. Signals are blocked, so a new range announces no change, even
    // if the value had to be clamped.
    const int shown = shownValue();
    m_minimum = minimum;
    m_maximum = std::max(minimum, maximum);
    const QSignalBlocker block(this);
    setRange(m_minimum, m_maximum);
    setValue(toPosition(std::clamp(shown, m_minimum, m_maximum)));
}

int ValueScrollBar::shownValue() const
{
    return m_reversed ? m_minimum + m_maximum - value() : value();
}

void ValueScrollBar::setShownValue(int value)
{
    setValue(toPosition(std::clamp(value, m_minimum, m_maximum)));
}

void ValueScrollBar::setSteps(int small, int large)
{
    setSingleStep(small);
    setPageStep(large);
}

void ValueScrollBar::keyPressEvent(QKeyEvent* event)
{
    if (event->modifiers() & ~Qt::KeypadModifier) {
        QScrollBar::keyPressEvent(event);
        return;
    }
    // The handle's move as a change of the shown value.
    const bool horizontal = orientation() == Qt::Horizontal;
    // Moving the handle right on a reversed horizontal bar lowers the value.
    const int rightward = horizontal && m_reversed ? -1 : 1;
    const int shown = shownValue();
    int target = shown;
    switch (event->key()) {
    case Qt::Key_Left: target = shown - rightward * singleStep(); break;
    case Qt::Key_Right: target = shown + rightward * singleStep(); break;
    case Qt::Key_Up: target = shown + singleStep(); break;
    case Qt::Key_Down: target = shown - singleStep(); break;
    case Qt::Key_PageUp: target = shown + pageStep(); break;
    case Qt::Key_PageDown: target = shown - pageStep(); break;
    case Qt::Key_Home: target = m_minimum; break;
    case Qt::Key_End: target = m_maximum; break;
    default:
        QScrollBar::keyPressEvent(event);
        return;
    }
    event->accept();
    // During a drag the key is consumed without moving the handle.
    if (isSliderDown())
        return;
    // Clamps the target, so the steps above need no bounds check.
    setShownValue(target);
}

void ValueScrollBar::paintEvent(QPaintEvent* event)
{
    QScrollBar::paintEvent(event);
    if (!hasFocus())
        return;
    // The focus frame: the styles draw none on a scroll bar.
    QPainter p(this);
    QPen pen(palette().color(QPalette::Highlight), 2);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // The inset of 1 keeps the 2-pixel pen inside the widget.
    p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
}

int ValueScrollBar::toPosition(int value) const
{
    return m_reversed ? m_minimum + m_maximum - value : value;
}

}  // namespace vx
