#pragma once
// The magnitude response of a stage, dB against Hz from 0 to 6000 Hz with grid and
// labels. It paints what ResponsePlotGeometry computes; the dialogs feed it the
// response of their current (unsaved) values.

#include "ui/rules/ResponsePlotGeometry.h"
#include "ui/rules/StageResponse.h"

#include <QPixmap>
#include <QWidget>

namespace vx {

class ResponsePlot : public QWidget {
    Q_OBJECT
public:
    explicit ResponsePlot(QWidget* parent = nullptr);

    // Designs `record` and shows its response; when it cannot be designed the plot
    // says so instead. Returns whether a response is shown.
    bool showStage(const StageRecord& record, int sampleRate);
    void setResponse(StageResponse response);
    void setUnavailable(const QString& reason);

    // The levels shown from top to bottom (by default +10 to -100 dB); anything
    // outside sits on the edge.
    void setLevelRange(double topDb, double bottomDb);

    bool hasResponse() const { return !m_response.db.empty(); }
    const StageResponse& response() const { return m_response; }
    // The plot's mapping for its current size.
    ResponsePlotGeometry geometryForSize() const;

    QSize sizeHint() const override { return {420, 250}; }
    QSize minimumSizeHint() const override { return {300, 180}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void paintBackground(QPainter& p, const ResponsePlotGeometry& g) const;

    StageResponse m_response;
    QString m_unavailable;
    double m_topDb = 10.0;
    double m_bottomDb = -100.0;
    QPixmap m_background;  // grid and labels, drawn once per size
};

}  // namespace vx
