// What one slider move costs in a stage dialog with a 3600-tap stage: designing the
// coefficients from the dialog's values as the image holds them, their response on
// the FFT grid with the -3/-6 dB points and shortfall checks, and painting the
// response plot (the stored stage behind) at its size in the dialog. Target: the whole under 8 ms, so a
// drag stays smooth at 60 frames per second (16.7 ms a frame).
//
//   build/bench/bench_dialogs            (runs offscreen when there is no display)
//
// Stages measured: a lowpass with the widest window (every tap windowed), a comb
// (notches every 60 Hz: the densest trace), the 20-band equalizer (reads the band
// file on every design) and the spectral equalizer (through the vorantix library).
// For comparison, the direct sum at 6001 frequencies that the plot avoids.

#include "design/ChainResponse.h"
#include "design/CoefGen.h"
#include "design/Response.h"
#include "design/ResponseGrid.h"
#include "ui/dialogs/ResponsePlot.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

namespace {

vx::StageRecord stage(int16_t type)
{
    vx::StageRecord r;
    r.FilterType = type;
    r.StageTaps = 3600;
    r.Frequency1 = 1000;
    r.Frequency2 = 2500;
    r.WindowHalfLength = 1799;
    r.Attenuation = 60;
    r.CombFundamental = 60.0f;
    r.ModeCode = 3;
    for (int i = 0; i < vx::kEqBandCount; ++i)
        r.EqBandAttenuation[i] = static_cast<int16_t>((i * 7) % 41);
    for (int i = 0; i < vx::kSpectralPointCount; ++i)
        r.SpectralEqCurve[i] = -40.0f * i / 114.0f;
    return r;
}

// Design + response + paint, as FixedFilterDialog::refresh does on a slider move.
void BM_SliderMove(benchmark::State& state, int16_t type)
{
    vx::StageRecord r = stage(type);
    vx::ResponsePlot plot;
    plot.resize(460, 300);
    plot.setStoredStage(r);
    QImage image(plot.size(), QImage::Format_ARGB32_Premultiplied);
    int step = 0;
    for (auto _ : state) {
        r.Frequency1 = static_cast<int16_t>(1000 + (step++ % 50));  // a new value each move
        r.Attenuation = static_cast<int16_t>(40 + step % 20);
        if (!plot.showStage(r)) {
            state.SkipWithError("the stage could not be designed");
            break;
        }
        plot.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK_CAPTURE(BM_SliderMove, Lowpass3600, vx::kLowpass)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SliderMove, Comb3600, vx::kComb)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SliderMove, GraphicEq3600, vx::kGraphicEq)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SliderMove, SpectralEq3600, vx::kSpectralEq)->Unit(benchmark::kMillisecond);

// The parts of one move, for the lowpass.
void BM_DesignOnly(benchmark::State& state)
{
    const vx::StageRecord r = stage(vx::kLowpass);
    auto coefs = std::make_unique<std::array<float, vx::kCoefficientArrayLength>>();
    for (auto _ : state)
        benchmark::DoNotOptimize(vx::GenerateStageCoefficients(r, 12000, *coefs));
}
BENCHMARK(BM_DesignOnly)->Unit(benchmark::kMillisecond);

void BM_ResponseGridOnly(benchmark::State& state)
{
    std::vector<double> coefs(3600, 0.001);
    for (auto _ : state)
        benchmark::DoNotOptimize(vx::ResponseOnGrid(std::span<const double>(coefs), vx::kChainResponseFftSize));
}
BENCHMARK(BM_ResponseGridOnly)->Unit(benchmark::kMillisecond);

// Design, image values, grid, delay, band edges and shortfall checks together.
void BM_AnalysisOnly(benchmark::State& state)
{
    vx::StageRecord r = stage(vx::kLowpass);
    int step = 0;
    for (auto _ : state) {
        r.Frequency1 = static_cast<int16_t>(1000 + (step++ % 50));
        benchmark::DoNotOptimize(vx::AnalyseStageRecord(r));
    }
}
BENCHMARK(BM_AnalysisOnly)->Unit(benchmark::kMillisecond);

void BM_PaintOnly(benchmark::State& state)
{
    vx::ResponsePlot plot;
    plot.resize(460, 300);
    plot.setStoredStage(stage(vx::kComb));
    plot.showStage(stage(vx::kComb));
    QImage image(plot.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        plot.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_PaintOnly)->Unit(benchmark::kMillisecond);

// What the plot does not do: the direct sum over 3600 taps at 6001 frequencies.
void BM_DirectSum6001(benchmark::State& state)
{
    std::vector<float> coefs(3600, 0.001f);
    std::vector<double> hz(6001);
    for (int i = 0; i <= 6000; ++i)
        hz[i] = i;
    for (auto _ : state)
        benchmark::DoNotOptimize(vx::MagnitudeResponseDb(coefs, hz, 12000.0));
}
BENCHMARK(BM_DirectSum6001)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
