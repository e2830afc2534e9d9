#pragma once
// The main window's response panel: what the shown configuration does as the unit
// runs it (ui/rules/ResponseView over design/ChainResponse), in the program's one
// response plot, with the readouts under it: the chain's delay, the frequency and
// level under the pointer, each stage's taps and -3/-6 dB points, the filters whose
// curve is not known. The window calls showConfiguration after every edit.

#include "design/ChainResponse.h"
#include "ui/dialogs/ResponsePlot.h"

#include <QWidget>

#include <array>

class QLabel;

namespace vx {

class ResponsePanel : public QWidget {
    Q_OBJECT
public:
    explicit ResponsePanel(QWidget* parent = nullptr);

    // Computes configuration 0..6 of `table` (only the stages an edit changed are
    // designed again) and shows it.
    void showConfiguration(const ConfigurationTable& table, int configuration);

    const ChainResponse& response() const { return m_response; }
    ResponsePlot* plot() const { return m_plot; }
    // Stage designs run so far: an edit that changes one stage designs one.
    int designsRun() const { return m_model.designsRun(); }

private:
    ChainResponseModel m_model;
    ChainResponse m_response;
    ResponsePlot* m_plot = nullptr;
    QLabel* m_delay = nullptr;
    QLabel* m_pointer = nullptr;
    std::array<QLabel*, kStagesPerConfiguration> m_stages{};
    std::array<QLabel*, kStagesPerConfiguration> m_edges{};
    QLabel* m_filters = nullptr;
};

}  // namespace vx
