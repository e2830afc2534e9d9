#pragma once
// The field beside a slider readout where the operator types a value.

#include <QLineEdit>

class QAbstractSlider;

#include <functional>

namespace vx {

// Return or Enter hands the text to `enter`, which moves the slider as a drag would
// and returns the refusal (empty when the value was taken). A taken value leaves the
// kept readout in the field (`keptText`); a refused text stays, in the warning
// colour, with the refusal (which names the range) as its tooltip, and nothing else
// changes. Return never reaches the dialog's default button.
class TypedValueEdit : public QLineEdit {
    Q_OBJECT
public:
    TypedValueEdit(const QString& objectName, std::function<QString(const QString&)> enter,
                   std::function<QString()> keptText, QWidget* parent = nullptr);

    // The last refusal, empty after a taken value.
    QString refusal() const { return m_refusal; }
    // Empties the field when `slider` moves other than by this field's own value,
    // so the field never shows a value the readout no longer has.
    void follow(QAbstractSlider* slider);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void commit();
    void showRefused(bool refused);
    std::function<QString(const QString&)> m_enter;
    std::function<QString()> m_kept;
    QString m_refusal;
    bool m_shownRefused = false;
    bool m_committing = false;
};

}  // namespace vx
