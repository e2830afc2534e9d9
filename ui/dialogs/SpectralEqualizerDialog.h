#pragma once
// The spectral graphic equalizer: the operator draws the 115-point curve with the
// mouse (New, or Edit a region after lowering the curve in SpectralDropDialog). The
// editing rules live in SpectralCurveEditor (design/EqualizerEditing.h); the drawing
// widget maps the pointer with SpectralPlotMap and paints what the editor holds.

#include "StageDialog.h"
#include "design/EqualizerEditing.h"

#include <array>
#include <optional>

class QLabel;
class QPushButton;

namespace vx {

class ResponsePlot;

// The drawing: 0 dB at the top, -40 dB at the bottom, point 0 at the left edge
// and point 114 at the right edge of the plot.
class SpectralDrawingArea : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPlotWidth = 571;   // 5 pixels per point
    static constexpr int kPlotHeight = 401;  // 10 pixels per dB
    static constexpr int kLeftMargin = 42;
    static constexpr int kTopMargin = 10;
    static constexpr int kRightMargin = 12;
    static constexpr int kBottomMargin = 10;

    SpectralDrawingArea(const SpectralCurveEditor& editor, QWidget* parent = nullptr);

    const SpectralPlotMap& map() const { return m_map; }
    // Widget position of a point at a level: what a test clicks on.
    QPoint positionOf(int point, double dB) const;
    QRect plotRect() const;
    bool cursorShown() const { return m_cursorX >= 0; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void hovered(int point, float dB);
    void released(int point, float dB);

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent*) override;

private:
    void pointerAt(const QPointF& pos, int& point, float& dB) const;

    const SpectralCurveEditor& m_editor;
    SpectralPlotMap m_map{kPlotWidth, kPlotHeight};
    double m_cursorX = -1;
    QPointF m_pointer{-1, -1};  // last pointer position over the widget, for the drawing preview
};

class SpectralEqualizerDialog : public StageDialog {
    Q_OBJECT
public:
    SpectralEqualizerDialog(Model& model, Operator& op, const QString& suffix, QWidget* parent = nullptr);

    const SpectralCurveEditor& editor() const { return m_editor; }
    SpectralDrawingArea* drawingArea() const { return m_area; }
    ResponsePlot* plot() const { return m_plot; }
    QLabel* frequencyReadout() const { return m_freq; }
    QLabel* levelReadout() const { return m_level; }
    QLabel* bandwidthLabel() const { return m_bandwidth; }
    QPushButton* button(SpectralCurveEditor::Button which) const;
    // Loads a measured or wanted curve from a text or CSV file of frequency and level
    // pairs the operator chooses; a bad file is named with its line and changes nothing.
    QPushButton* targetCurveButton() const { return m_target; }

protected:
    // Escape while a drawing or a selection is in progress aborts it; the dialog
    // stays open.
    void keyPressEvent(QKeyEvent* event) override;
    // Normalize alone is no change that asks: only a drawing is.
    bool changed() const override { return m_editor.modified(); }
    void save() override;
    // A drawing or selection still in progress is abandoned first, so its markers
    // never reach the record.
    void closing() override { m_editor.abort(); }

private:
    void startEdit();
    void loadTargetCurve();
    void released(int point, float dB);
    void showReadouts(int point, float dB);
    void clearReadouts();
    void refresh();

    SpectralCurveEditor m_editor;
    std::optional<SpectralCurve> m_plotted;  // curve whose response the plot shows
    SpectralDrawingArea* m_area = nullptr;
    ResponsePlot* m_plot = nullptr;
    QLabel* m_freq = nullptr;
    QLabel* m_level = nullptr;
    QLabel* m_bandwidth = nullptr;
    std::array<QPushButton*, 7> m_buttons{};
    QPushButton* m_target = nullptr;
};

}  // namespace vx
