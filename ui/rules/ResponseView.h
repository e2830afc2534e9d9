#pragma once
// What a response plot shows, without widgets: the curves (a stage dialog's edited
// values with the stored stage faint behind; a configuration's outputs with each
// stage faint behind), the marks on the frequency axis (-3/-6 dB points, the hiss
// filter's nominal cutoff), the legend, the notes under the plot, the pointer's
// readout, the group delay and impulse response shown on request, and the main
// window's readouts under its response panel. Everything comes from the design's
// analyses (design/ChainResponse), so what is drawn is what the unit runs.
//
// The frequency axis is linear (0 .. 6000 Hz) or logarithmic (20 .. 6000 Hz); the
// choice is one for every plot and kept between runs (config/Preferences).

#include "design/ChainResponse.h"
#include "design/ResponseAxes.h"

#include <QRectF>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <span>
#include <vector>

namespace vx {

enum class TraceRole {
    Main,    // what the plot is about: a dialog's edited values, the (left) output
    Second,  // the right output, where it runs a stage of its own
    Behind,  // drawn faint behind the others: the stored stage, each stage of a chain
};

struct PlotTrace {
    QString label;  // legend: "Edited", "Stored", "Output", "Left", "Right", "Stage 1"
    TraceRole role = TraceRole::Main;
    int stage = 0;         // a chain's stage curve: its stage number (1, 2); else 0
    QString readoutName;   // how the pointer readout names its level ("stored", "Left"); a Main or
                           // Second trace without one is read out unnamed, a Behind trace not at all
    std::vector<std::shared_ptr<const StageAnalysis>> stages;  // in series: their levels add
    std::vector<double> db;  // value k at k * binHz, 0 .. fs/2
    std::vector<ResponseDip> dips;
    double binHz = 0;
};

struct PlotMark {
    enum class Kind {
        BandEdge,  // a -3 or -6 dB point of a trace, at (hz, db)
        Nominal,   // a cutoff whose curve is not known: a dashed line across the plot
    };
    Kind kind = Kind::BandEdge;
    double hz = 0;
    double db = 0;
    int trace = -1;  // BandEdge: the trace it lies on (index into traces)
    QString label;   // Nominal: "LPF 3200 Hz (nominal)"
};

struct PlotNote {
    QString text;
    bool warning = false;  // a design that misses what its readouts promise
};

struct ResponseView {
    std::vector<PlotTrace> traces;  // painted in this order
    std::vector<PlotMark> marks;
    QStringList legendNotes;        // legend entries without a curve: "Stage 1 adaptive"
    std::vector<PlotNote> notes;    // shown under the plot
    QString emptyText;              // shown instead when no trace can be drawn
    double topDb = 10.0;
    double bottomDb = -100.0;

    bool hasCurve() const { return !traces.empty(); }
};

// A stage dialog: the edited values (null when they cannot be designed; then
// `editedFailure` says why) with the stored stage behind (null: none drawn). Notes:
// the edited stage's -3/-6 dB points, then its shortfall notices.
ResponseView stageDialogView(std::shared_ptr<const StageAnalysis> edited, const QString& editedFailure,
                             std::shared_ptr<const StageAnalysis> stored);

// A configuration as the unit runs it: the output (or left and right where the stage
// mode gives the right output a stage of its own), each stage faint behind where it
// is not the output's whole curve, every fixed stage's -3/-6 dB points, the hiss
// filter's nominal cutoff; adaptive stages named in the legend (no curve); notes: the
// stages' shortfall notices ("Stage 2: Notch Depth: 40 dB reached, 60 dB set").
ResponseView chainView(const ChainResponse& response);

// "-3 dB at 296.4 and 2503.6 Hz, -6 dB at 291.0 and 2509.1 Hz"; empty when none.
QString bandEdgesText(const std::vector<BandEdge>& edges);

// The level of a trace at one frequency, from the taps directly: the sum of its
// stages' levels, never below kResponseFloorDb; NaN when it has no stage.
double traceLevelAtDb(const PlotTrace& trace, double hz);

// "1234 Hz   -12.3 dB   stored -10.0 dB", "46.9 Hz   Left -3.1 dB   Right -40.0 dB":
// the frequency under the pointer and every read-out trace's level there; empty when
// the pointer is not over the plot or nothing is drawn.
QString pointerReadoutText(const ResponseView& view, const PointerReadout& pointer);

// Group delay of a trace in milliseconds on its grid (value k at k * binHz): the sum
// of its stages'; NaN where a stage has no usable phase. Empty when it has no stage.
std::vector<double> traceGroupDelayMs(const PlotTrace& trace);
// The impulse response of a trace: its stages' coefficients convolved (one stage:
// its coefficients). Empty when it has no stage.
std::vector<double> traceImpulse(const PlotTrace& trace);

// The readouts under the main window's response panel.
struct ChainReadouts {
    QString delay;                  // "Chain delay: 149.833 ms"; "Chain delay: left 74.917 ms, right 74.917 ms"
    std::array<QString, 2> stages;  // "Stage 1: Bandpass, 1800 of 3600 taps"
    std::array<QString, 2> edges;   // "-3 dB at 296.4 and 2503.6 Hz, -6 dB at ..."; empty when none
    QString filters;                // "Hiss filter 3200 Hz Cutoff (nominal, not drawn)"; empty when none
};
ChainReadouts chainReadouts(const ChainResponse& response);

// A linear value axis for the group delay and impulse plots: `bottom` at the area's
// bottom edge, `top` at its top.
struct ValueAxis {
    QRectF area;
    double top = 1.0;
    double bottom = -1.0;
    double yFor(double value) const;
    // Lines at a 1-2-5 step, about `count` of them across the range.
    std::vector<AxisTick> ticks(int count = 4) const;
};
// The range of the finite values of `values` whose frequency (k * binHz) lies in
// minHz..maxHz, without the highest and lowest kGroupDelayTrimPercent of them (the
// spikes next to a zero of the response), widened to at least `minSpan` around its
// middle and padded a little.
inline constexpr size_t kGroupDelayTrimPercent = 5;
ValueAxis groupDelayAxis(std::span<const double> values, double binHz, double minHz, double maxHz,
                         double minSpan = 1.0);
// Symmetric about 0, a little beyond the largest magnitude.
ValueAxis impulseAxis(std::span<const double> values);

// The frequency axis of a plot: linear 0 .. 6000 Hz, or logarithmic 20 .. 6000 Hz.
ResponseAxes responseAxes(FrequencyScale scale, const QRectF& area, double topDb, double bottomDb);

// The operator's choice of frequency axis, kept in the preferences; logarithmic when
// none was made.
FrequencyScale storedFrequencyScale();
void storeFrequencyScale(FrequencyScale scale);
inline constexpr char kFrequencyScaleKey[] = "plots/frequencyScale";

}  // namespace vx
