// Tapscope's redraw: the trace of a full 3600-tap reading into the plot's kept image,
// and a whole repaint of the plot widget (background, grid, trace, cursor).
// Target: one redraw of 3600 taps under 2 ms.

#include "tapscope/PlotPainter.h"
#include "tapscope/PlotWidget.h"
#include "tapscope/TapscopeWindow.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cmath>

namespace {

using namespace vx::tapscope;

// A converged echo canceller's look: a few large taps and small noise everywhere.
FilterReading busyReading()
{
    FilterReading r;
    r.TapCount = kMaxTaps;
    r.StageCount = 1;
    for (int t = 0; t < kMaxTaps; ++t)
        r.Taps[t] = int(std::lround(6.0 * std::sin(t * 0.37) + 3.0 * std::cos(t * 1.91)));
    r.Taps[100] = 77;
    r.Taps[107] = -45;
    r.Taps[119] = 26;
    r.Taps[140] = -13;
    return r;
}

void RenderTrace3600(benchmark::State& state)
{
    const FilterReading reading = busyReading();
    PlotView view;
    view.chooseCount(3600);
    QImage trace(TapscopeWindow::kPlotWidth, TapscopeWindow::kPlotHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        RenderTrace(trace, view, reading);
        benchmark::DoNotOptimize(trace.constBits());
    }
}
BENCHMARK(RenderTrace3600)->Unit(benchmark::kMicrosecond);

void PlotWidgetRedraw3600(benchmark::State& state)
{
    const FilterReading reading = busyReading();
    PlotView view;
    view.chooseCount(3600);
    PlotWidget plot(view, QSize(TapscopeWindow::kPlotWidth, TapscopeWindow::kPlotHeight));
    QImage screen(plot.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        plot.drawTrace(reading);  // what DisplayData does after each reading
        plot.render(&screen);     // and what the next paint event costs
        benchmark::DoNotOptimize(screen.constBits());
    }
}
BENCHMARK(PlotWidgetRedraw3600)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
