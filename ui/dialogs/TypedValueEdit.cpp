/*
 * Takes a typed value on Return or Enter and shows whether it was accepted. commit() passes the
 * text to m_enter and either replaces it with m_kept's readout or marks it as refused. A followed
 * slider clears the field when it moves, except while m_committing shows that the move comes from
 * this field. Editing a refused text takes the warning colour off again.
 */
#include "TypedValueEdit.h"

#include <QAbstractSlider>
#include <QKeyEvent>
#include <QToolTip>

namespace vx {

TypedValueEdit::TypedValueEdit(const QString& objectName, std::function<QString(const QString&)> enter,
                               std::function<QString()> keptText, QWidget* parent)
    : QLineEdit(parent), m_enter(std::move(enter)), m_kept(std::move(keptText))
{
    setObjectName(objectName);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("00000.00")) + 14);
    setToolTip(QStringLiteral("Type a value and press Enter"));
    connect(this, &QLineEdit::textEdited, this, [this] { showRefused(false); });
}

void TypedValueEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        commit();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TypedValueEdit::follow(QAbstractSlider* slider)
{
    connect(slider, &QAbstractSlider::valueChanged, this, [this] {
        if (m_committing)
            return;
        showRefused(false);
        clear();
    });
}

void TypedValueEdit::commit()
{
    m_committing = true;
    m_refusal = m_enter(text());
    m_committing = false;
    if (m_refusal.isEmpty()) {
        showRefused(false);
        setText(m_kept());
        selectAll();
        return;
    }
    showRefused(true);
    // Set here as well, because showRefused returns early on a second refusal in a row and would
    // leave the first one's tooltip.
    setToolTip(m_refusal);
    selectAll();
    if (isVisible())
        QToolTip::showText(mapToGlobal(QPoint(0, height())), m_refusal, this);
}

void TypedValueEdit::showRefused(bool refused)
{
    if (refused == m_shownRefused)
        return;
    m_shownRefused = refused;
    if (refused) {
        QPalette p = palette();
        p.setColor(QPalette::Text, QColor(0xff, 0x9a, 0x3c));
        setPalette(p);
    } else {
        setPalette(QPalette());  // the dialog's colours again
    }
    setToolTip(refused ? m_refusal : QStringLiteral("Type a value and press Enter"));
}

}  // namespace vx
