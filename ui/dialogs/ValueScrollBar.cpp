#include "ValueScrollBar.h"

#include <algorithm>

namespace vx {

ValueScrollBar::ValueScrollBar(bool reversed, QWidget* parent) : QScrollBar(Qt::Horizontal, parent), m_reversed(reversed)
{
    connect(this, &QScrollBar::valueChanged, this, [this] { emit shownValueChanged(shownValue()); });
}

void ValueScrollBar::setValueRange(int minimum, int maximum)
{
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

int ValueScrollBar::toPosition(int value) const
{
    return m_reversed ? m_minimum + m_maximum - value : value;
}

}  // namespace vx
