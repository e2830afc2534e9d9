/*
 * Builds what a response plot shows for one edited stage or for a whole chain: traces, marks,
 * notes and texts, along with the pointer readout, the group delay, the impulse response and the
 * axes. stageDialogView and chainView fill a ResponseView whose traces share ownership of their
 * stage analyses; the pointer, delay and impulse functions later calculate from those stages, not
 * from the drawn curve. Marks name their trace by its index in view.traces, so traces may be
 * appended but not reordered once marks exist.
 */
#include "ResponseView.h"

#include "config/Preferences.h"
#include "design/Response.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vx {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kChainTopDb = 10.0;
constexpr double kChainBottomDb = -120.0;  // two stages in series reach further down than one

QString hzText(double hz)
{
    return QString::number(hz, 'f', 1);
}

// The curve, dips and bin width come from the first stage alone, so this suits traces of a single
// stage; pathTrace uses the chain's summed curve instead. Entries of `stages` must not be null.
PlotTrace traceOf(QString label, TraceRole role, std::vector<std::shared_ptr<const StageAnalysis>> stages)
{
    PlotTrace t;
    t.label = std::move(label);
    t.role = role;
    t.stages = std::move(stages);
    if (!t.stages.empty()) {
        const StageAnalysis& first = *t.stages.front();
        t.db = first.db;
        t.dips = first.dips;
        t.binHz = first.binHz;
    }
    return t;
}

// `trace` is the index in view.traces of the curve that the edges belong to.
void addEdgeMarks(ResponseView& view, const StageAnalysis& a, int trace)
{
    for (const BandEdge& e : a.edges)
        view.marks.push_back({PlotMark::Kind::BandEdge, e.hz, e.levelDb, trace, {}});
}

// The fixed stages of a path, in signal order.
std::vector<std::shared_ptr<const StageAnalysis>> fixedStages(const ChainResponse& r, const ChainPath& path)
{
    std::vector<std::shared_ptr<const StageAnalysis>> out;
    for (int s : path.stages) {
        const ChainStage& st = r.stage(s);
        // Users of the list dereference each entry, so a stage without an analysis is left out.
        if (st.state == ChainStageState::Fixed && st.analysis)
            out.push_back(st.analysis);
    }
    return out;
}

// A path's trace: its curve is the sum the chain model computed.
PlotTrace pathTrace(const ChainResponse& r, const ChainPath& path, QString label, TraceRole role)
{
    PlotTrace t;
    t.role = role;
    t.stages = fixedStages(r, path);
    t.db = path.db;
    t.dips = path.dips;
    t.binHz = r.binHz;
    // A path through an adaptive stage shows what its fixed stages do, and says so.
    if (!path.complete && !t.stages.empty()) {
        // With stage 1 fixed and stage 2 adaptive, "Left" becomes "Left (stage 1 only)".
        QStringList fixed;
        for (int s : path.stages) {
            if (r.stage(s).state == ChainStageState::Fixed)
                fixed << QString::number(s);
        }
        label += QStringLiteral(" (stage %1 only)").arg(fixed.join(QStringLiteral(", ")));
    }
    t.label = std::move(label);
    return t;
}

int fixedCount(const ChainResponse& r, const ChainPath& path)
{
    int n = 0;
    for (int s : path.stages)
        n += r.stage(s).state == ChainStageState::Fixed ? 1 : 0;
    return n;
}

// The words complete "stage N ..." in chainView's empty text; a fixed stage has none.
QString stageStateText(const ChainStage& st)
{
    switch (st.state) {
    case ChainStageState::NotUsed:
        return QStringLiteral("not used");
    case ChainStageState::Adaptive:
        return QStringLiteral("is adaptive");
    case ChainStageState::Failed:
        return QStringLiteral("cannot be designed");
    case ChainStageState::Fixed:
        break;
    }
    return {};
}

}  // namespace

// ---- Views ---------------------------------------------------------------------

ResponseView stageDialogView(std::shared_ptr<const StageAnalysis> edited, const QString& editedFailure,
                             std::shared_ptr<const StageAnalysis> stored)
{
    ResponseView view;
    // Without an edited analysis the view holds just the text, even if a stored one was passed.
    if (!edited) {
        view.emptyText = QStringLiteral("Response not available: the filter cannot be designed");
        if (!editedFailure.isEmpty())
            view.emptyText += QStringLiteral(" (%1)").arg(editedFailure);
        return view;
    }
    if (stored) {
        PlotTrace behind = traceOf(QStringLiteral("Stored"), TraceRole::Behind, {stored});
        behind.readoutName = QStringLiteral("stored");
        view.traces.push_back(std::move(behind));
    }
    PlotTrace main = traceOf(QStringLiteral("Edited"), TraceRole::Main, {edited});
    view.traces.push_back(std::move(main));
    // The edited trace is index 1 behind a stored one and index 0 without it, so the index is
    // taken from the size after the push.
    addEdgeMarks(view, *edited, static_cast<int>(view.traces.size()) - 1);
    if (const QString edges = bandEdgesText(edited->edges); !edges.isEmpty())
        view.notes.push_back({edges, false});
    for (const QString& s : edited->shortfalls)
        view.notes.push_back({s, true});
    return view;
}

ResponseView chainView(const ChainResponse& r)
{
    ResponseView view;
    view.topDb = kChainTopDb;
    view.bottomDb = kChainBottomDb;

    // Each stage faint behind, where it is not already its output's whole curve.
    std::array<int, kStagesPerConfiguration> stageTrace{-1, -1};
    for (const ChainPath* path : {&r.left, &r.right}) {
        // With a single fixed stage the output's curve is already that stage's curve, and a faint
        // copy would lie exactly under it.
        if (fixedCount(r, *path) < 2)
            continue;
        for (int s : path->stages) {
            const ChainStage& st = r.stage(s);
            // A stage that lies on both paths gets its faint trace once, on the first path that
            // has two fixed stages.
            if (stageTrace[static_cast<size_t>(s - 1)] >= 0 || st.state != ChainStageState::Fixed)
                continue;
            PlotTrace t = traceOf(QStringLiteral("Stage %1").arg(s), TraceRole::Behind, {st.analysis});
            t.stage = s;
            stageTrace[static_cast<size_t>(s - 1)] = static_cast<int>(view.traces.size());
            view.traces.push_back(std::move(t));
        }
    }

    // -1 means no trace, and each element is spelled out here and in stageTrace. If
    // kStagesPerConfiguration grew, the added elements would start at 0, which is a valid trace
    // index.
    std::array<int, kStagesPerConfiguration> pathTraceOfStage{-1, -1};
    auto addPath = [&](const ChainPath& path, const QString& label, const QString& readoutName, TraceRole role) {
        if (path.db.empty())
            return;
        PlotTrace t = pathTrace(r, path, label, role);
        t.readoutName = readoutName;
        const int index = static_cast<int>(view.traces.size());
        for (int s : path.stages) {
            // The first path added keeps a shared stage, so its band edges are marked on the left
            // curve and not repeated on the right one.
            if (pathTraceOfStage[static_cast<size_t>(s - 1)] < 0)
                pathTraceOfStage[static_cast<size_t>(s - 1)] = index;
        }
        view.traces.push_back(std::move(t));
    };
    if (r.rightDiffers) {
        addPath(r.left, QStringLiteral("Left"), QStringLiteral("Left"), TraceRole::Main);
        addPath(r.right, QStringLiteral("Right"), QStringLiteral("Right"), TraceRole::Second);
    } else {
        // The left path stands for both outputs here. The empty readout name makes the pointer
        // text show the bare level.
        addPath(r.left, QStringLiteral("Output"), QString(), TraceRole::Main);
    }

    // Band edges on the stage's own curve: its faint one, else the output it makes alone.
    for (const ChainStage& st : r.stages) {
        if (st.state != ChainStageState::Fixed)
            continue;
        const size_t i = static_cast<size_t>(st.stage - 1);
        // With two fixed stages in series each has its own faint trace to carry its edges. A lone
        // fixed stage has stageTrace -1 and falls back to the output's trace. If both are -1 the
        // stage is on no drawn path and gets no marks.
        const int trace = stageTrace[i] >= 0 ? stageTrace[i] : pathTraceOfStage[i];
        if (trace >= 0)
            addEdgeMarks(view, *st.analysis, trace);
    }

    // Two checks are needed: the filter may be absent, or present without a frequency. Trace -1
    // says that the mark belongs to no curve.
    if (r.hissLowpass && r.hissLowpass->hz)
        view.marks.push_back({PlotMark::Kind::Nominal, *r.hissLowpass->hz, 0.0, -1,
                              QStringLiteral("LPF %1 Hz (nominal)").arg(*r.hissLowpass->hz, 0, 'f', 0)});

    QStringList notShown;
    for (const ChainStage& st : r.stages) {
        const bool inChain = std::find(r.left.stages.begin(), r.left.stages.end(), st.stage) != r.left.stages.end()
                             || std::find(r.right.stages.begin(), r.right.stages.end(), st.stage)
                                    != r.right.stages.end();
        // A stage that lies on neither path adds no notes and is not named in the empty text.
        if (!inChain)
            continue;
        if (st.state == ChainStageState::Adaptive)
            view.legendNotes << QStringLiteral("Stage %1 adaptive").arg(st.stage);
        else if (st.state == ChainStageState::Failed)
            view.legendNotes << QStringLiteral("Stage %1 cannot be designed").arg(st.stage);
        // notShown is used just when no curve exists at all; beside a drawn curve, the legend
        // notes name the adaptive and failed stages.
        if (st.state != ChainStageState::Fixed)
            notShown << QStringLiteral("stage %1 %2").arg(st.stage).arg(stageStateText(st));
        else
            for (const QString& s : st.analysis->shortfalls)
                view.notes.push_back({QStringLiteral("Stage %1 %2: %3").arg(st.stage).arg(st.caption, s), true});
    }
    if (!view.hasCurve()) {
        view.emptyText = notShown.isEmpty() ? QStringLiteral("No stage in this configuration")
                                            : QStringLiteral("No fixed response to draw: %1").arg(notShown.join(QStringLiteral(", ")));
        // This looks at all of r.stages, not just those on a path.
        if (std::any_of(r.stages.begin(), r.stages.end(),
                        [](const ChainStage& st) { return st.state == ChainStageState::Adaptive; }))
            view.emptyText += QStringLiteral(" (an adaptive stage changes its response as the unit runs)");
    }
    return view;
}

QString bandEdgesText(const std::vector<BandEdge>& edges)
{
    QStringList parts;
    // The levels are compared exactly, so an edge at another level is left out of the text. Edges
    // at 500 and 3000 Hz for -3 dB and at 400 Hz for -6 dB give "-3 dB at 500.0 and 3000.0 Hz, -6
    // dB at 400.0 Hz".
    for (const double level : {-3.0, -6.0}) {
        QStringList at;
        for (const BandEdge& e : edges) {
            if (e.levelDb == level)
                at << hzText(e.hz);
        }
        if (!at.isEmpty())
            parts << QStringLiteral("%1 dB at %2 Hz").arg(level, 0, 'f', 0).arg(at.join(QStringLiteral(" and ")));
    }
    return parts.join(QStringLiteral(", "));
}

// ---- Pointer, group delay, impulse ---------------------------------------------

double traceLevelAtDb(const PlotTrace& trace, double hz)
{
    // An empty sum would read as a flat 0 dB; NaN tells pointerReadoutText to skip the trace.
    if (trace.stages.empty())
        return kNaN;
    double sum = 0.0;
    for (const auto& a : trace.stages)
        sum += StageLevelAtDb(*a, hz);
    // Stages in series multiply their gains, so their dB values add: -20 and -35 give -55. The
    // floor is applied to the sum here, so that a deep zero in one stage does not push the readout
    // below it.
    return std::max(kResponseFloorDb, sum);
}

QString pointerReadoutText(const ResponseView& view, const PointerReadout& pointer)
{
    if (!pointer.inside || !view.hasCurve())
        return {};
    QStringList parts{frequencyReadoutText(pointer.hz)};
    // The output(s) first, then what is behind them.
    for (const TraceRole role : {TraceRole::Main, TraceRole::Second, TraceRole::Behind}) {
        for (const PlotTrace& t : view.traces) {
            // chainView gives its faint stage traces no readout name, which keeps them out of the
            // text, while the stage dialog's "stored" trace is listed.
            if (t.role != role || (role == TraceRole::Behind && t.readoutName.isEmpty()))
                continue;
            const double level = traceLevelAtDb(t, pointer.hz);
            if (std::isnan(level))
                continue;
            const QString text = levelReadoutText(level);
            parts << (t.readoutName.isEmpty() ? text : t.readoutName + QLatin1Char(' ') + text);
        }
    }
    return parts.join(QStringLiteral("   "));
}

std::vector<double> traceGroupDelayMs(const PlotTrace& trace)
{
    std::vector<double> sum;
    for (const auto& a : trace.stages) {
        // The bin width is the sample rate divided by the transform size, so the size can be
        // recovered: 16000 / 7.8125 = 2048. Rounding absorbs the floating-point error of the
        // division.
        const int fftSize = static_cast<int>(std::lround(a->sampleRate / a->binHz));
        const std::vector<double> tau = GroupDelayOnGrid(a->coefficients, fftSize);
        if (sum.empty())
            sum.assign(tau.size(), 0.0);
        // Delays of stages in series add. Each is converted from samples to milliseconds first: 40
        // samples at 16000 Hz are 2.5 ms. The second bound guards against a stage whose grid is
        // shorter than the sum.
        for (size_t k = 0; k < sum.size() && k < tau.size(); ++k)
            sum[k] += tau[k] * 1000.0 / a->sampleRate;
    }
    return sum;
}

// The impulse response of stages in series is the convolution of their coefficients, built up one
// stage at a time.
std::vector<double> traceImpulse(const PlotTrace& trace)
{
    std::vector<double> h;
    for (const auto& a : trace.stages) {
        const std::vector<double>& g = a->coefficients;
        if (h.empty()) {
            h = g;
            continue;
        }
        if (g.empty())
            return {};
        // Full convolution length: 64 and 32 coefficients give 95 values.
        std::vector<double> y(h.size() + g.size() - 1, 0.0);
        for (size_t i = 0; i < h.size(); ++i) {
            // A zero coefficient adds nothing, so skipping it saves the inner loop without
            // changing the result.
            if (h[i] == 0.0)
                continue;
            for (size_t j = 0; j < g.size(); ++j)
                y[i + j] += h[i] * g[j];
        }
        h = std::move(y);
    }
    return h;
}

// ---- Readouts ------------------------------------------------------------------

ChainReadouts chainReadouts(const ChainResponse& r)
{
    ChainReadouts out;
    if (r.rightDiffers) {
        out.delay = QStringLiteral("Chain delay: left %1, right %2")
                        .arg(chainDelayText(r, r.left), chainDelayText(r, r.right));
    } else {
        out.delay = QStringLiteral("Chain delay: ") + chainDelayText(r, r.left);
    }
    for (const ChainStage& st : r.stages) {
        // Stage numbers start at 1 and the arrays at 0. The reference lets the cases below append
        // to the line in place.
        QString& line = out.stages[static_cast<size_t>(st.stage - 1)];
        line = QStringLiteral("Stage %1: ").arg(st.stage);
        switch (st.state) {
        case ChainStageState::NotUsed:
            line += QStringLiteral("not used");
            break;
        case ChainStageState::Adaptive:
            line += QStringLiteral("%1, adaptive (no fixed curve), %2").arg(st.caption, stageTapsText(st));
            break;
        case ChainStageState::Failed:
            line += QStringLiteral("%1, cannot be designed: %2").arg(st.caption, st.note);
            break;
        case ChainStageState::Fixed:
            line += QStringLiteral("%1, %2").arg(st.caption, stageTapsText(st));
            // Edge text is set for fixed stages alone; the entries of the others keep their
            // initial value.
            out.edges[static_cast<size_t>(st.stage - 1)] = bandEdgesText(st.analysis->edges);
            break;
        }
    }
    QStringList filters;
    if (r.hissLowpass)
        filters << QStringLiteral("Hiss filter %1 (nominal, not drawn)").arg(r.hissLowpass->label);
    if (r.highpass)
        filters << QStringLiteral("%1 (its cutoff is not in the settings, not drawn)").arg(r.highpass->label);
    out.filters = filters.join(QStringLiteral("; "));
    return out;
}

// ---- Value axes ----------------------------------------------------------------

double ValueAxis::yFor(double value) const
{
    // std::clamp needs its lower limit first, and min and max provide that whichever way round the
    // axis runs. `top` and `bottom` must differ, as their difference is the divisor below.
    const double v = std::clamp(value, std::min(top, bottom), std::max(top, bottom));
    return area.top() + (top - v) / (top - bottom) * area.height();
}

std::vector<AxisTick> ValueAxis::ticks(int count) const
{
    std::vector<AxisTick> out;
    const double span = top - bottom;
    // The negated test also turns away a NaN span, which would otherwise reach log10.
    if (!(span > 0) || count < 1)
        return out;
    // The step is the first of 1, 2, 5 or 10 times a power of ten that is at least the raw step. A
    // span of 100 with count 6 gives raw 16.7 and magnitude 10, so the step is 20. Rounding up
    // keeps the ticks from becoming denser than `count` asks for.
    const double raw = span / count;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    double step = magnitude;
    for (const double m : {1.0, 2.0, 5.0, 10.0}) {
        step = m * magnitude;
        if (step >= raw)
            break;
    }
    // Starts at the first multiple of the step at or above the bottom. The tolerance keeps a tick
    // at the very top despite the error that repeated adding builds up.
    for (double v = std::ceil(bottom / step) * step; v <= top + step * 1e-9; v += step) {
        // Adding steps across zero can leave a tiny remainder, which would be printed as something
        // like "1e-17" instead of "0".
        const double value = std::fabs(v) < step * 1e-9 ? 0.0 : v;
        out.push_back({yFor(value), value, QString::number(value, 'g', 4)});
    }
    return out;
}

ValueAxis groupDelayAxis(std::span<const double> values, double binHz, double minHz, double maxHz, double minSpan)
{
    std::vector<double> shown;
    shown.reserve(values.size());
    for (size_t k = 0; k < values.size(); ++k) {
        // Values outside the visible frequencies must not stretch the axis, and a non-finite one
        // would spoil the sorting and the range.
        const double hz = k * binHz;
        if (hz >= minHz && hz <= maxHz && std::isfinite(values[k]))
            shown.push_back(values[k]);
    }
    // Next to a zero of the response (a notch, the ripples of a stopband) the delay
    // shoots up or down over a few bins; those spikes would flatten the rest of the
    // curve to a line, so the range leaves out the highest and lowest 5 % of the
    // values (they are drawn clipped to the plot's edge).
    double lo = std::numeric_limits<double>::infinity();
    // Starting with lo above hi marks the case without usable values: the test for hi >= lo below
    // then fails and the axis becomes 0..minSpan.
    double hi = -lo;
    if (!shown.empty()) {
        std::sort(shown.begin(), shown.end());
        // At 5 percent, 200 values give trim = 10 and the range runs from shown[10] to shown[189].
        // The integer division trims nothing below 20 values, so short lists keep their extremes.
        const size_t trim = shown.size() * kGroupDelayTrimPercent / 100;
        lo = shown[trim];
        hi = shown[shown.size() - 1 - trim];
    }
    ValueAxis axis;
    if (!(hi >= lo)) {
        axis.top = minSpan;
        axis.bottom = 0.0;
        return axis;
    }
    // A nearly constant delay is widened about its middle so that rounding noise does not fill the
    // plot. A flat 4 ms with minSpan 1 gives 3.5..4.5, and the padding makes it 3.45..4.55.
    if (hi - lo < minSpan) {
        const double mid = (hi + lo) / 2.0;
        lo = mid - minSpan / 2.0;
        hi = mid + minSpan / 2.0;
    }
    const double pad = (hi - lo) * 0.05;
    axis.top = hi + pad;
    axis.bottom = lo - pad;
    return axis;
}

ValueAxis impulseAxis(std::span<const double> values)
{
    double peak = 0.0;
    for (double v : values) {
        if (std::isfinite(v))
            peak = std::max(peak, std::fabs(v));
    }
    ValueAxis axis;
    // The limits are symmetric, so zero sits at mid-height, with a tenth of the peak as margin.
    // All-zero or empty input gets -1..1, because equal limits would make yFor divide by zero.
    const double edge = peak > 0 ? peak * 1.1 : 1.0;
    axis.top = edge;
    axis.bottom = -edge;
    return axis;
}

// ---- Frequency axis ------------------------------------------------------------

ResponseAxes responseAxes(FrequencyScale scale, const QRectF& area, double topDb, double bottomDb)
{
    ResponseAxes axes;
    axes.area = area;
    axes.scale = scale;
    // A logarithmic axis cannot begin at 0 Hz, whose logarithm is not finite.
    axes.minHz = scale == FrequencyScale::Logarithmic ? kAxisMinHz : 0.0;
    axes.maxHz = kAxisMaxHz;
    axes.topDb = topDb;
    axes.bottomDb = bottomDb;
    return axes;
}

FrequencyScale storedFrequencyScale()
{
    const QString v = preferences::value(QString::fromLatin1(kFrequencyScaleKey)).toString();
    // Anything but "linear", a missing setting included, means logarithmic. The word must match
    // the one storeFrequencyScale writes, or a stored linear choice would be lost.
    return v == QLatin1String("linear") ? FrequencyScale::Linear : FrequencyScale::Logarithmic;
}

void storeFrequencyScale(FrequencyScale scale)
{
    preferences::setValue(QString::fromLatin1(kFrequencyScaleKey),
                          scale == FrequencyScale::Linear ? QStringLiteral("linear") : QStringLiteral("log"));
}

}  // namespace vx
