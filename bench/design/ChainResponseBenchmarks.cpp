// What the main window's response panel costs after an edit: the chain response of
// a configuration recomputed from the table, and its curves reduced to the pixel
// columns of a 1000-pixel logarithmic plot (what painting then draws). Target: the
// whole, for two stages of 1800 taps, well under 16 ms (a frame), leaving the rest
// for painting.
//
//  - ChainAfterOneStageEdit: Mono Series, a bandpass and a notch of 1800 taps; each
//    iteration moves the notch (a value the cache has not seen), so one stage is
//    designed again and the other comes from the cache.
//  - ChainAfterBothStagesChange: the same with the cache emptied first (a tap split,
//    New or Open changes both stages).
//  - ChainOf3600TapStage: Mono Single, a lowpass of 3600 taps designed again.
//  - PlotColumnsOfThreeCurves: the total and both stages' curves to 1000 columns.
//  - EditThenColumns: ChainAfterOneStageEdit and PlotColumnsOfThreeCurves together,
//    the figure to hold against the frame.
//  - GroupDelayOnRequest: one stage's group delay for its plot.

#include "design/ChainResponse.h"
#include "design/ResponseAxes.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

std::unique_ptr<vx::ConfigurationTable> bandpassThenNotch()
{
    auto model = std::make_unique<vx::Model>();
    vx::ResetAllConfigurations(*model);
    auto t = std::make_unique<vx::ConfigurationTable>(model->table);
    for (int s = 1; s <= 2; ++s)
        t->at(3, s).StageMode = 1;
    t->at(3, 1).FilterType = vx::kBandpass;
    t->at(3, 2).FilterType = vx::kNotch;
    vx::ResetTapSplit(*t, 3);
    vx::NormaliseAll(*t);
    vx::ApplyTypeDefaults(*t, 3, 1);
    vx::ApplyTypeDefaults(*t, 3, 2);
    // The widest windows: every tap of both stages is a windowed tap.
    t->at(3, 1).WindowHalfLength = 899;
    t->at(3, 2).WindowHalfLength = 899;
    vx::NormaliseAll(*t);
    return t;
}

vx::ResponseAxes plotAxes()
{
    vx::ResponseAxes axes;
    axes.area = QRectF(40, 10, 1000, 300);
    axes.scale = vx::FrequencyScale::Logarithmic;
    return axes;
}

size_t columnsOf(const vx::ChainResponse& r, const vx::ResponseAxes& axes)
{
    size_t n = axes.columns(r.left.db, r.binHz, r.left.dips).size();
    for (const vx::ChainStage& st : r.stages) {
        if (st.analysis)
            n += axes.columns(st.analysis->db, st.analysis->binHz, st.analysis->dips).size();
    }
    return n;
}

// A notch frequency the cache has not seen for a while: the cache keeps 14 designs.
int16_t nextNotch(int& i)
{
    return static_cast<int16_t>(300 + (i++ % 2000));
}

void ChainAfterOneStageEdit(benchmark::State& state)
{
    auto t = bandpassThenNotch();
    vx::ChainResponseModel model;
    model.compute(*t, 3);
    int i = 0;
    for (auto _ : state) {
        t->at(3, 2).Frequency1 = nextNotch(i);
        benchmark::DoNotOptimize(model.compute(*t, 3));
    }
    state.counters["designs/iteration"] = double(model.designsRun() - 2) / double(state.iterations());
}
BENCHMARK(ChainAfterOneStageEdit)->Unit(benchmark::kMillisecond);

void ChainAfterBothStagesChange(benchmark::State& state)
{
    auto t = bandpassThenNotch();
    vx::ChainResponseModel model;
    for (auto _ : state) {
        model.clearCache();
        benchmark::DoNotOptimize(model.compute(*t, 3));
    }
}
BENCHMARK(ChainAfterBothStagesChange)->Unit(benchmark::kMillisecond);

void ChainOf3600TapStage(benchmark::State& state)
{
    auto model = std::make_unique<vx::Model>();
    vx::ResetAllConfigurations(*model);
    auto t = std::make_unique<vx::ConfigurationTable>(model->table);
    t->at(3, 1).FilterType = vx::kLowpass;
    vx::ApplyTypeDefaults(*t, 3, 1);
    t->at(3, 1).WindowHalfLength = 1799;
    vx::ChainResponseModel chain;
    int i = 0;
    for (auto _ : state) {
        t->at(3, 1).Frequency1 = static_cast<int16_t>(1000 + (i++ % 2000));
        benchmark::DoNotOptimize(chain.compute(*t, 3));
    }
}
BENCHMARK(ChainOf3600TapStage)->Unit(benchmark::kMillisecond);

void PlotColumnsOfThreeCurves(benchmark::State& state)
{
    auto t = bandpassThenNotch();
    vx::ChainResponseModel model;
    const vx::ChainResponse r = model.compute(*t, 3);
    const vx::ResponseAxes axes = plotAxes();
    for (auto _ : state)
        benchmark::DoNotOptimize(columnsOf(r, axes));
}
BENCHMARK(PlotColumnsOfThreeCurves)->Unit(benchmark::kMillisecond);

void EditThenColumns(benchmark::State& state)
{
    auto t = bandpassThenNotch();
    vx::ChainResponseModel model;
    model.compute(*t, 3);
    const vx::ResponseAxes axes = plotAxes();
    int i = 0;
    for (auto _ : state) {
        t->at(3, 2).Frequency1 = nextNotch(i);
        const vx::ChainResponse r = model.compute(*t, 3);
        benchmark::DoNotOptimize(columnsOf(r, axes));
    }
}
BENCHMARK(EditThenColumns)->Unit(benchmark::kMillisecond);

void GroupDelayOnRequest(benchmark::State& state)
{
    auto t = bandpassThenNotch();
    vx::ChainResponseModel model;
    const vx::ChainResponse r = model.compute(*t, 3);
    for (auto _ : state)
        benchmark::DoNotOptimize(vx::PathGroupDelayMs(r, r.left));
}
BENCHMARK(GroupDelayOnRequest)->Unit(benchmark::kMillisecond);

}  // namespace
