#pragma once
// The 20-band graphic equalizer dialog: twenty vertical sliders, 0 dB of cut at the
// top to 40 at the bottom, with the band operations of EqualizerEditing and the
// live response of the bands on screen.

#include "StageDialog.h"

#include <array>

class QLabel;
class QPushButton;
class QSlider;

namespace vx {

class ResponsePlot;

class GraphicEqualizerDialog : public StageDialog {
    Q_OBJECT
public:
    GraphicEqualizerDialog(Model& model, Operator& op, const QString& suffix, QWidget* parent = nullptr);

    const std::array<int, kEqBandCount>& bands() const { return m_bands; }
    QSlider* slider(int band) const { return m_sliders[band]; }
    QLabel* gainLabel(int band) const { return m_gains[band]; }
    ResponsePlot* plot() const { return m_plot; }
    QPushButton* normalizeButton() const { return m_normalize; }
    QPushButton* makeAllZeroButton() const { return m_allZero; }
    QPushButton* allDownButton() const { return m_allDown; }

private:
    void bandMoved(int band, int value);
    void refresh();
    StageRecord editedRecord() const;
    // The close rule's working copy (StageDialog).
    bool changed() const override;
    void save() override;

    std::array<int, kEqBandCount> m_bands{};
    std::array<QSlider*, kEqBandCount> m_sliders{};
    std::array<QLabel*, kEqBandCount> m_gains{};
    ResponsePlot* m_plot = nullptr;
    QPushButton* m_normalize = nullptr;
    QPushButton* m_allZero = nullptr;
    QPushButton* m_allDown = nullptr;
    bool m_updating = false;
};

}  // namespace vx
