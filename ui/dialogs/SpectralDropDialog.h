#pragma once
// The spectral equalizer's drop dialog: before an Edit, how far to lower the curve.

#include "design/EqualizerEditing.h"

#include <QDialog>

#include <array>

class QPushButton;
class QRadioButton;

namespace vx {

// "Spectral Graphic Edit": how far to lower the curve before a partial redraw.
class SpectralDropDialog : public QDialog {
    Q_OBJECT
public:
    explicit SpectralDropDialog(QWidget* parent = nullptr);
    // The drop of the chosen option, 5 dB per step.
    int dropDb() const;
    QRadioButton* option(int index) const { return m_options[index]; }
    QPushButton* proceedButton() const { return m_proceed; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    std::array<QRadioButton*, kDropOptionCount> m_options{};
    QPushButton* m_proceed = nullptr;
    QPushButton* m_cancel = nullptr;
};

}  // namespace vx
