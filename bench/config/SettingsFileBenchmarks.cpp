// Settings-file speed on a full file (52604 lines) on disk. Target on the development
// machines: under 20 ms for each of reading (with the normalisation of every record)
// and writing.
//   build/bench/bench_config [--benchmark_repetitions=5]

#include "config/Operator.h"
#include "config/SettingsFile.h"
#include "tests/support/ScriptedOperator.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

// A file as a busy session leaves it: every coefficient and curve point non-zero, so
// each float takes its longest form.
std::unique_ptr<vx::Model> busyModel()
{
    auto model = std::make_unique<vx::Model>();
    vx::ResetAllConfigurations(*model);
    for (int c = 0; c < vx::kConfigurationCount; ++c) {
        for (int s = 1; s <= 2; ++s) {
            vx::StageRecord& r = model->table.at(c, s);
            for (int i = 0; i < vx::kImportCoefficientCount; ++i)
                r.ImportCoefficients[i] = static_cast<float>(std::sin(0.37 * i + c + s) * 0.999);
            for (int i = 0; i < vx::kSpectralPointCount; ++i)
                r.SpectralEqCurve[i] = static_cast<float>(-40.0 * std::fabs(std::cos(0.11 * i + c)));
            r.ImportFileName = QStringLiteral("/home/operator/coefficients/stage %1-%2.txt").arg(c).arg(s);
        }
    }
    return model;
}

void ReadAndNormaliseFullFile(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.vrx"));
    auto model = busyModel();
    vx::test::ScriptedOperator op(vx::test::ScriptedOperator::Mode::Silent);  // measures the file code, not the operator
    if (!vx::WriteSettingsFile(*model, path, op)) {
        state.SkipWithError("could not write the file to read");
        return;
    }
    for (auto _ : state) {
        const bool ok = vx::OpenSettingsFile(*model, path, op);  // signature, whole read, NormaliseStage x14
        benchmark::DoNotOptimize(ok);
        if (!ok)
            state.SkipWithError("read failed");
    }
}
BENCHMARK(ReadAndNormaliseFullFile)->Unit(benchmark::kMillisecond);

void WriteFullFile(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.vrx"));
    auto model = busyModel();
    model->SilentSave = true;  // no overwrite question after the first round
    vx::test::ScriptedOperator op(vx::test::ScriptedOperator::Mode::Silent);
    for (auto _ : state) {
        const bool ok = vx::SaveSettingsFile(*model, path, op);  // writability check, atomic write
        benchmark::DoNotOptimize(ok);
        if (!ok)
            state.SkipWithError("write failed");
    }
}
BENCHMARK(WriteFullFile)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // The application object sets the C library's locale from the environment, as in
    // the programs, so a comma locale would show up here too.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
