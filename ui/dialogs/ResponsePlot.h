#pragma once
// The program's one response plot, in the stage dialogs and in the main window's
// response panel: the magnitude in dB over a linear or logarithmic frequency axis
// (one choice for every plot, kept between runs), the pointer's frequency and level,
// curves faint behind the main one, -3/-6 dB marks, nominal cutoffs, notes under the
// plot, and on request the group delay and the impulse response beside it. It paints
// a ResponseView (ui/rules/ResponseView) through ResponseAxes; it computes nothing of
// its own but the pixels.

#include "ui/rules/ResponseView.h"

#include <QPixmap>
#include <QPolygonF>
#include <QWidget>

#include <memory>
#include <vector>

class QBoxLayout;
class QLabel;
class QToolButton;

namespace vx {

// A trace as one line through the plot's pixel columns: each column's span, joined to
// the next column at the end nearest to it, so a narrow notch keeps its depth.
QPolygonF traceLine(const std::vector<PlotColumn>& columns);

class ResponsePlot : public QWidget {
    Q_OBJECT
public:
    // Where the group delay and impulse plots go: a column at the right of the
    // magnitude, or a row under it.
    enum class ExtrasPlacement { Beside, Below };

    explicit ResponsePlot(QWidget* parent = nullptr);
    ~ResponsePlot() override;

    // A stage dialog: the stored stage, analysed once, drawn faint behind the edited
    // values that showStage designs (as the image builder would). When they cannot be
    // designed the plot says so instead; returns whether a curve is shown.
    void setStoredStage(const StageRecord& record);
    bool showStage(const StageRecord& record);

    // Anything else (the main window's chain).
    void setView(ResponseView view);
    const ResponseView& view() const { return m_view; }
    bool hasResponse() const { return mainTrace() != nullptr; }
    // The trace the plot is about (the edited values, the output); null when none.
    const PlotTrace* mainTrace() const;

    // The levels a stage dialog shows from top to bottom (by default +10 to -100 dB).
    void setLevelRange(double topDb, double bottomDb);

    FrequencyScale frequencyScale() const { return m_scale; }
    // Chooses the frequency axis of every response plot of the program, and keeps the
    // choice for the next run (what the Lin and Log buttons do).
    void chooseFrequencyScale(FrequencyScale scale);

    bool groupDelayShown() const;
    bool impulseShown() const;
    void showGroupDelay(bool shown);
    void showImpulse(bool shown);
    void setExtrasPlacement(ExtrasPlacement placement);

    // Lines kept free under the plot for the notes, so a note that comes and goes does
    // not change the window's size (default 0: the notes take what they need).
    void setNoteLines(int lines);
    // The frequency and level under the pointer, shown above the plot as it moves:
    // "1234 Hz   -12.3 dB   stored -10.0 dB"; empty while the pointer is not over the plot.
    QString pointerText() const { return m_pointerText; }

    // The magnitude plot's mapping for its current size, in its own coordinates.
    ResponseAxes magnitudeAxes() const;
    QWidget* magnitudeCanvas() const;

signals:
    void pointerTextChanged(const QString& text);

private:
    class Canvas;
    friend class Canvas;
    enum class CanvasKind { Magnitude, GroupDelay, Impulse };

    void applyFrequencyScale(FrequencyScale scale);
    void viewChanged();
    void geometryChanged();
    void pointerMoved(const QPointF& position, bool inside);
    void updateNotes();
    void updateExtras();

    ResponseAxes axesFor(const QSize& size) const;
    void paintMagnitude(QPainter& p, const QSize& size);
    void paintMagnitudeBackground(QPainter& p, const ResponseAxes& axes, const QSize& size) const;
    void paintGroupDelay(QPainter& p, const QSize& size);
    void paintImpulse(QPainter& p, const QSize& size);
    // Returns where the legend begins, so the pointer readout stops short of it.
    double paintLegend(QPainter& p, const ResponseAxes& axes) const;

    ResponseView m_view;
    std::shared_ptr<const StageAnalysis> m_stored;
    double m_topDb = 10.0;
    double m_bottomDb = -100.0;
    FrequencyScale m_scale = FrequencyScale::Logarithmic;
    ExtrasPlacement m_placement = ExtrasPlacement::Below;
    int m_noteLines = 0;

    // The pointer over the magnitude plot (widget coordinates of the canvas).
    bool m_pointerInside = false;
    QPointF m_pointer;
    QString m_pointerText;

    // Drawn once per view, size and scale.
    QPixmap m_background;
    std::vector<QPolygonF> m_traceLines;
    bool m_linesValid = false;
    // Computed on request, once per view.
    std::vector<std::vector<double>> m_groupDelay;  // per trace; empty for Behind traces
    std::vector<std::vector<double>> m_impulse;
    bool m_groupDelayValid = false;
    bool m_impulseValid = false;

    QToolButton* m_linear = nullptr;
    QToolButton* m_log = nullptr;
    QToolButton* m_groupDelayButton = nullptr;
    QToolButton* m_impulseButton = nullptr;
    Canvas* m_magnitude = nullptr;
    Canvas* m_groupDelayCanvas = nullptr;
    Canvas* m_impulseCanvas = nullptr;
    QWidget* m_extras = nullptr;
    QBoxLayout* m_extrasLayout = nullptr;
    QBoxLayout* m_body = nullptr;
    QLabel* m_notes = nullptr;
};

}  // namespace vx
