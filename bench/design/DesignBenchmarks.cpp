// How long the programming run spends designing and packing the image, and what
// one inverse FFT costs. Target: the whole image under 15 ms.
//
// Tables measured:
//  - AllFourteenFixed: every configuration, 0..6, in Mono Series with a 2600-tap
//    bandpass and a 1000-tap bandstop, both with the widest window (L = (N-1)/2),
//    i.e. every tap of every stage is a windowed tap with two sines and two
//    cosines. Configurations 0..2 cannot hold fixed stages after normalisation, so
//    this is the builder's worst case rather than a table the program would send.
//  - HeaviestRealistic: the same for configurations 3..6 and the heaviest adaptive
//    layouts for 0..2 (their sections are headers and zeros), as normalised.
// Each build also writes Filter.bin (through the temporary file and rename) into a
// scratch folder.

#include "design/CoefGen.h"
#include "design/CoefficientImage.h"
#include "design/FrequencyResponseDesigns.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

namespace {

void setFixedSeries(vx::ConfigurationTable& t, int configuration)
{
    for (int s = 1; s <= 2; ++s) {
        vx::StageRecord& r = t.at(configuration, s);
        r.StageMode = 1;
        r.AgcSetting = 1;
        r.HpfSetting = 2;
        r.LimiterSetting = 1;
        r.HissFilterSetting = 2;
        r.Attenuation = 60;
    }
    vx::StageRecord& a = t.at(configuration, 1);
    a.FilterType = vx::kBandpass;
    a.StageTaps = 2600;
    a.Frequency1 = 300;
    a.Frequency2 = 2500;
    a.WindowHalfLength = (2600 - 1) / 2;
    vx::StageRecord& b = t.at(configuration, 2);
    b.FilterType = vx::kBandstop;
    b.StageTaps = 1000;
    b.Frequency1 = 2000;
    b.Frequency2 = 2500;
    b.WindowHalfLength = (1000 - 1) / 2;
}

std::unique_ptr<vx::ConfigurationTable> allFourteenFixed()
{
    auto t = std::make_unique<vx::ConfigurationTable>();
    for (int c = 0; c < vx::kConfigurationCount; ++c)
        setFixedSeries(*t, c);
    return t;
}

std::unique_ptr<vx::ConfigurationTable> heaviestRealistic()
{
    auto model = std::make_unique<vx::Model>();
    vx::ResetAllConfigurations(*model);
    auto t = std::make_unique<vx::ConfigurationTable>(model->table);
    for (int c = 0; c <= 1; ++c) {
        for (int s = 1; s <= 2; ++s)
            t->at(c, s).StageMode = 1;
        t->at(c, 1).StageTaps = 3584;
    }
    for (int c = 3; c < vx::kConfigurationCount; ++c)
        setFixedSeries(*t, c);
    vx::NormaliseAll(*t);
    for (int c = 0; c <= 2; ++c) {
        for (int s = 1; s <= 2; ++s)
            t->at(c, s).AdaptiveTaps = t->at(c, s).StageTaps;
    }
    for (int c = 3; c < vx::kConfigurationCount; ++c) {
        t->at(c, 1).WindowHalfLength = (2600 - 1) / 2;
        t->at(c, 2).WindowHalfLength = (1000 - 1) / 2;
    }
    return t;
}

void buildImage(benchmark::State& state, const vx::ConfigurationTable& table)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Filter.bin"));
    for (auto _ : state) {
        int16_t error = 0;
        if (!vx::CreateBinaryFilterFile(table, error, {}, path)) {
            state.SkipWithError("image build failed");
            break;
        }
    }
}

void ImageBuildAllFourteenFixed(benchmark::State& state)
{
    buildImage(state, *allFourteenFixed());
}
BENCHMARK(ImageBuildAllFourteenFixed)->Unit(benchmark::kMillisecond);

void ImageBuildHeaviestRealistic(benchmark::State& state)
{
    buildImage(state, *heaviestRealistic());
}
BENCHMARK(ImageBuildHeaviestRealistic)->Unit(benchmark::kMillisecond);

void BlocksInMemoryAllFourteenFixed(benchmark::State& state)
{
    const auto table = allFourteenFixed();
    std::vector<uint8_t> block(vx::kImageBlockSize);
    for (auto _ : state) {
        for (int c = 0; c < vx::kConfigurationCount; ++c)
            vx::BuildFilterBlock(*table, c, std::span<uint8_t, vx::kImageBlockSize>(block.data(), block.size()));
        benchmark::DoNotOptimize(block.data());
    }
}
BENCHMARK(BlocksInMemoryAllFourteenFixed)->Unit(benchmark::kMillisecond);

void CalculateIfft(benchmark::State& state)
{
    const auto ifft = vx::ResolveCalculateIFFT();
    if (!ifft) {
        state.SkipWithError("libvorantix not found");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    std::vector<float> buffer(vx::kIfftBufferLength);
    for (auto _ : state) {
        // Refilling the half-spectrum (at most 2049 floats) is part of the figure; it
        // costs far less than the transform.
        std::fill_n(buffer.begin(), n / 2 + 1, 0.5f);
        benchmark::DoNotOptimize(ifft(static_cast<int16_t>(n), vx::kSpectralIfftWindow, buffer.data()));
    }
}
BENCHMARK(CalculateIfft)->Arg(230)->Arg(4096)->Unit(benchmark::kMicrosecond);

}  // namespace

// The coefficient import of a file it must refuse, by size in MiB: a binary file without
// line ends. The import stops at the first overlong line, so the time must not grow
// with the size (a reader that rescans its buffer grew with its square: 32 MiB took
// seconds, 128 MiB a minute and a half).
class NullOperator : public vx::Operator {
public:
    void beep() override {}
    vx::Answer message(const QString&, const QString&, vx::Icon, vx::Buttons) override { return vx::Answer::Ok; }
    QString chooseFile(const vx::FileDialogRequest&) override { return {}; }
};

void ImportBinaryWithoutLineEnds(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("coefs.txt"));
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        const QByteArray chunk(1 << 20, '7');
        for (int64_t mib = 0; mib < state.range(0); ++mib)
            f.write(chunk);
    }
    vx::ConfigurationTable table;
    NullOperator op;
    for (auto _ : state) {
        if (vx::ImportCoefFile(table, 3, 1, path, op))
            state.SkipWithError("the import accepted a file it must refuse");
    }
    state.counters["MiB"] = double(state.range(0));
}

BENCHMARK(ImportBinaryWithoutLineEnds)->Arg(32)->Arg(128)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
