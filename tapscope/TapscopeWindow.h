#pragma once
// Tapscope's main window: the coefficient plot with its labels and readout, the pan
// bar, the zoom, count and filter options, Find Peak, Display/Freeze, Clear, the lamp
// and the status picture, and the File and Help menus. It wires controls to the
// session and the PlotView and paints; the rules live there.

#include "Launcher.h"
#include "PlotView.h"
#include "TapscopeOperator.h"

#include <QMainWindow>

#include <array>

class QAction;
class QLabel;
class QPushButton;
class QRadioButton;
class QScrollBar;

namespace vx::tapscope {

class LampWidget;
class PlotWidget;
class TapscopeSession;

class TapscopeWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kPlotWidth = 760;
    static constexpr int kPlotHeight = 336;

    TapscopeWindow(TapscopeSession& session, Operator& op, Launcher launcher = Launcher::desktop(),
                   QWidget* parent = nullptr);

    // Redraws the plot and labels from the display readings (state 4 and the
    // operator's view changes).
    void DisplayData();
    void UpdateReadout();

    // The operator's actions, as the controls trigger them.
    void chooseFilter(int filter);
    void chooseZoom(int index);         // 1..8
    void chooseCount(int index);        // 0..8
    void findPeak();
    void toggleDisplayFreeze();
    void clearDisplay();
    bool exportCsv();
    bool exportPng();
    void showAbout();

    // Centred on the screen, as at start-up.
    void centreOnScreen();

    const PlotView& view() const { return m_view; }
    PlotWidget* plot() const { return m_plot; }
    QWidget* plotPanel() const { return m_plotPanel; }
    QLabel* maxYLabel() const { return m_maxY; }
    QLabel* minYLabel() const { return m_minY; }
    QLabel* minScaleLabel() const { return m_minScale; }
    QLabel* maxScaleLabel() const { return m_maxScale; }
    QLabel* tapLabel() const { return m_currPos; }
    QLabel* timeLabel() const { return m_currTime; }
    QLabel* valueLabel() const { return m_currValue; }
    QLabel* lampCaption() const { return m_updateCaption; }
    QLabel* commImage() const { return m_commImage; }
    LampWidget* lamp() const { return m_lamp; }
    QScrollBar* panBar() const { return m_pan; }
    QRadioButton* zoomOption(int index) const { return m_zoom[index - 1]; }
    QRadioButton* countOption(int index) const { return m_count[index]; }
    QRadioButton* filterOption(int filter) const { return m_filter[filter - 1]; }
    QPushButton* findPeakButton() const { return m_findPeak; }
    QPushButton* displayFreezeButton() const { return m_displayFreeze; }
    QPushButton* clearButton() const { return m_clear; }
    int commPictureShown() const { return m_commPictureShown; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* buildPlotPanel();
    QWidget* buildStatusPanel();
    QWidget* buildControls();
    void buildMenus();
    void onPan(int tap);
    void onStatus();
    void onZoomLock(bool locked);
    const FilterReading& displayedReading() const;
    void showZoomOfDisplayedFilter();

    TapscopeSession& m_session;
    Operator& m_operator;
    Launcher m_launcher;
    PlotView m_view;

    PlotWidget* m_plot = nullptr;
    QWidget* m_plotPanel = nullptr;
    QLabel* m_maxY = nullptr;
    QLabel* m_origin = nullptr;
    QLabel* m_minY = nullptr;
    QLabel* m_minScale = nullptr;
    QLabel* m_maxScale = nullptr;
    QLabel* m_currPos = nullptr;
    QLabel* m_currTime = nullptr;
    QLabel* m_currValue = nullptr;
    QLabel* m_updateCaption = nullptr;
    QLabel* m_commImage = nullptr;
    LampWidget* m_lamp = nullptr;
    QScrollBar* m_pan = nullptr;
    std::array<QRadioButton*, 8> m_zoom{};
    std::array<QRadioButton*, 9> m_count{};
    std::array<QRadioButton*, 2> m_filter{};
    QPushButton* m_findPeak = nullptr;
    QPushButton* m_displayFreeze = nullptr;
    QPushButton* m_clear = nullptr;
    int m_commPictureShown = 0;
};

}  // namespace vx::tapscope
