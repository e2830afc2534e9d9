#pragma once
// The preview's before/after picture: the original's averaged spectrum as a grey
// area, the filtered sound's as a line over it, on the geometry of
// SpectrumPlotGeometry (ui/rules/), which this widget only paints.

#include "ui/rules/SpectrumPlotGeometry.h"

#include <QWidget>

#include <vector>

namespace vx {

class SpectrumPlot : public QWidget {
    Q_OBJECT
public:
    explicit SpectrumPlot(QWidget* parent = nullptr);

    // Levels on even grids (value k at k * binHz); empty vectors show an empty plot.
    void setSpectra(std::vector<double> beforeDb, double beforeBinHz, std::vector<double> afterDb, double afterBinHz);
    void clear();
    const SpectrumPlotGeometry& geometry() const { return m_geometry; }

    QSize sizeHint() const override { return {640, 240}; }
    QSize minimumSizeHint() const override { return {320, 140}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();

    std::vector<double> m_before, m_after;
    double m_beforeBinHz = 0, m_afterBinHz = 0;
    SpectrumPlotGeometry m_geometry;
};

}  // namespace vx
