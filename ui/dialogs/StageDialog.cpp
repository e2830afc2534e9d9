#include "StageDialog.h"

#include "config/Operator.h"

#include <QPalette>
#include <QWidget>

#include <algorithm>

namespace vx {

bool askToSaveChanges(Operator& op)
{
    return op.message(QString::fromLatin1(kSaveQuestionText), QString::fromLatin1(kSaveQuestionTitle),
                      Icon::Exclamation, Buttons::OkCancel)
           == Answer::Ok;
}

void applyStageDialogLook(QWidget* dialog)
{
    QPalette p = dialog->palette();
    const QColor ground(0x24, 0x3a, 0x5e);
    const QColor field(0x3a, 0x55, 0x80);  // option and check box indicators
    p.setColor(QPalette::Window, ground);
    p.setColor(QPalette::WindowText, Qt::white);
    p.setColor(QPalette::Base, field);
    p.setColor(QPalette::AlternateBase, ground);
    p.setColor(QPalette::Text, Qt::white);
    p.setColor(QPalette::Button, QColor(0x3a, 0x55, 0x80));
    p.setColor(QPalette::ButtonText, Qt::white);
    p.setColor(QPalette::Highlight, QColor(0x5a, 0x9b, 0xe6));
    p.setColor(QPalette::ToolTipBase, QColor(0xff, 0xff, 0xe1));
    p.setColor(QPalette::ToolTipText, Qt::black);
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0xa0, 0xa8, 0xb8));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0xa0, 0xa8, 0xb8));
    dialog->setPalette(p);
    dialog->setAutoFillBackground(true);
    QFont f = dialog->font();
    f.setPointSizeF(8.25);
    f.setBold(true);
    dialog->setFont(f);
}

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
