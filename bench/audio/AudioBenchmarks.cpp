// The preview engine's speed, as multiples of real time (counter "x_realtime": seconds
// of recording per second of work, on the one core the engine uses).
//
//  - FixedChainFile/{0,1}: the whole render of a 60 s 48 kHz stereo WAV with two
//    1800-tap stages (0: Stereo Linked, one stage per channel; 1: Mono Series, both
//    on the left), reading, resampling to 12000 Hz and back and writing included.
//    Target: at least 200x.
//  - AdaptiveStage3600: a 1-channel adaptive stage of 3600 taps (LMS, Auto) at
//    12000 Hz on white noise, the chain alone. Target: at least 20x.
//  - AdaptiveFile3600: the same stage in a whole render of a 20 s 48 kHz file.

#include "audio/PreviewJob.h"
#include "audio/ProcessingChain.h"

#include <QFile>
#include <QTemporaryDir>

#include <sndfile.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using namespace vx;

ConfigurationTable fixedTable(int stageMode)
{
    Model model;
    ResetAllConfigurations(model);
    ConfigurationTable& t = model.table;
    for (int s : {1, 2}) {
        t.at(3, s).StageMode = int16_t(stageMode);
        t.at(3, s).HissFilterSetting = 0;
    }
    ResetTapSplit(t, 3);
    t.at(3, 1).FilterType = kBandpass;
    ApplyTypeDefaults(t, 3, 1);
    t.at(3, 2).FilterType = stageMode == 1 ? kLowpass : kBandpass;
    ApplyTypeDefaults(t, 3, 2);
    NormaliseAll(t);
    return t;
}

ConfigurationTable adaptiveTable()
{
    Model model;
    ResetAllConfigurations(model);
    ConfigurationTable& t = model.table;
    t.at(0, 1).AdaptiveTaps = 3600;  // Mono Single: stage 1 has all 3600 taps
    NormaliseAll(t);
    return t;
}

// A stereo white-noise WAV of `seconds` at 48 kHz in `dir`.
QString makeInput(const QTemporaryDir& dir, int seconds)
{
    const QString path = dir.filePath(QStringLiteral("in.wav"));
    SF_INFO info{};
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    info.samplerate = 48000;
    info.channels = 2;
    SNDFILE* f = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    std::mt19937 rng(1);
    std::normal_distribution<float> normal(0.0f, 0.1f);
    std::vector<float> block(2 * 48000);
    for (int s = 0; s < seconds; ++s) {
        for (float& v : block)
            v = normal(rng);
        sf_writef_float(f, block.data(), 48000);
    }
    sf_close(f);
    return path;
}

void renderFile(benchmark::State& state, const ConfigurationTable& table, int configuration, int seconds)
{
    QTemporaryDir dir;
    const QString in = makeInput(dir, seconds);
    for (auto _ : state) {
        audio::PreviewRequest rq;
        rq.table = table;
        rq.configuration = configuration;
        rq.inputPath = in;
        rq.outputPath = dir.filePath(QStringLiteral("out.wav"));
        const audio::PreviewResult result = audio::PreviewJob(rq).run();
        if (!result.ok())
            state.SkipWithError(result.message.toStdString().c_str());
    }
    state.counters["x_realtime"] =
        benchmark::Counter(double(seconds) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void FixedChainFile(benchmark::State& state)
{
    renderFile(state, fixedTable(state.range(0) == 0 ? 2 : 1), 3, 60);
}
BENCHMARK(FixedChainFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void AdaptiveStage3600(benchmark::State& state)
{
    auto chain = audio::ProcessingChain::create(adaptiveTable(), 0);
    constexpr int kSeconds = 5;
    std::vector<double> noise(size_t(kSeconds) * 12000);
    std::mt19937 rng(2);
    std::normal_distribution<double> normal(0.0, 0.1);
    for (double& v : noise)
        v = normal(rng);
    std::vector<double> left(audio::ProcessingChain::kMaxBlock), right(left.size());
    for (auto _ : state) {
        for (size_t at = 0; at < noise.size(); at += left.size()) {
            const size_t m = std::min(left.size(), noise.size() - at);
            std::copy_n(noise.begin() + std::ptrdiff_t(at), m, left.begin());
            std::copy_n(noise.begin() + std::ptrdiff_t(at), m, right.begin());
            chain->process({left.data(), m}, {right.data(), m});
        }
        benchmark::DoNotOptimize(left.data());
    }
    state.counters["x_realtime"] = benchmark::Counter(double(kSeconds) * double(state.iterations()),
                                                      benchmark::Counter::kIsRate);
}
BENCHMARK(AdaptiveStage3600)->Unit(benchmark::kMillisecond)->UseRealTime();

void AdaptiveFile3600(benchmark::State& state)
{
    renderFile(state, adaptiveTable(), 0, 20);
}
BENCHMARK(AdaptiveFile3600)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
