// The configuration program's window speed. Targets on the development machines:
// start-up to the main window shown, splash time taken out, under 300 ms (with a
// "Last Session.vrx" to restore); a full redraw of the main window under 5 ms; the
// response panel after an edit of one of two 1800-tap stages, painted, under 16 ms.
//   build/bench/bench_ui                    (offscreen when there is no display)
//   xvfb-run -a build/bench/bench_ui        (on an X server)

#include "config/ConfigurationEdits.h"
#include "config/SettingsFile.h"
#include "ui/startup/StartUp.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/mainwindow/ResponsePanel.h"
#include "tests/support/ScriptedOperator.h"

#include <QApplication>
#include <QDockWidget>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTabBar>
#include <QTemporaryDir>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace {

// A fixture folder, current while the benchmark runs, with a "Last Session.vrx" of
// the factory configurations to restore.
class SessionFolder {
public:
    SessionFolder() : m_previous(QDir::currentPath())
    {
        QDir::setCurrent(m_dir.path());
        vx::Model m;
        vx::ResetAllConfigurations(m);
        for (int c = 0; c < 3; ++c)
            vx::ApplyFactoryDefaults(m.table, c);
        vx::NormaliseAll(m.table);
        QFile f(m_dir.filePath(QString::fromLatin1(vx::kLastSessionFileName)));
        if (f.open(QIODevice::WriteOnly))
            f.write(vx::SettingsFileBytes(m));
    }
    ~SessionFolder() { QDir::setCurrent(m_previous); }

private:
    QTemporaryDir m_dir;
    QString m_previous;
};

// From the program's start (splash shown) to the main window loaded, shown and
// exposed, with a splash time of zero.
void BM_StartUpToMainWindowShown(benchmark::State& state)
{
    SessionFolder folder;
    for (auto _ : state) {
        vx::Model model;
        vx::test::ScriptedOperator op(vx::test::ScriptedOperator::Mode::Silent);
        const auto start = std::chrono::steady_clock::now();
        vx::StartUp startUp(model, op, 0);
        QEventLoop loop;
        QObject::connect(&startUp, &vx::StartUp::mainWindowShown, &loop, &QEventLoop::quit);
        startUp.begin();
        loop.exec();
        QWindow* window = startUp.mainWindow()->windowHandle();
        while (!window->isExposed())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        startUp.mainWindow()->hide();  // no close: closing saves the session
    }
}
// The first start in the process pays for fonts, styles and the platform's first
// window; the repeated one shows the steady cost.
BENCHMARK(BM_StartUpToMainWindowShown)->Name("BM_StartUpToMainWindowShown/first")->UseManualTime()
    ->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_StartUpToMainWindowShown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// One full redraw (controls filled, picture laid out) and the window painted, switching
// between a Stereo Linked and a Mono Series tab so every redraw changes the picture.
void BM_FullRedrawAndPaint(benchmark::State& state)
{
    SessionFolder folder;
    vx::Model model;
    vx::test::ScriptedOperator op(vx::test::ScriptedOperator::Mode::Silent);
    vx::MainWindow window(model, op);
    window.load();
    for (int c : {4, 5}) {
        vx::ChooseStageMode(model.table, c, int16_t(c == 4 ? 2 : 1));
        vx::SetConfigurationSetting(model.table, c, &vx::StageRecord::LimiterSetting, 1);
        vx::SetConfigurationSetting(model.table, c, &vx::StageRecord::HpfSetting, int16_t(c == 4 ? 1 : 2));
    }
    window.show();
    QCoreApplication::processEvents();
    int16_t c = 4;
    for (auto _ : state) {
        model.settings.CurrentConfiguration = c;
        window.UpdateTabFrame();
        window.repaint();
        c = int16_t(c == 4 ? 5 : 4);
    }
    window.hide();
}
BENCHMARK(BM_FullRedrawAndPaint)->Unit(benchmark::kMillisecond);

// The redraw alone, without painting.
void BM_FullRedraw(benchmark::State& state)
{
    SessionFolder folder;
    vx::Model model;
    vx::test::ScriptedOperator op(vx::test::ScriptedOperator::Mode::Silent);
    vx::MainWindow window(model, op);
    window.load();
    int16_t c = 3;
    for (auto _ : state) {
        model.settings.CurrentConfiguration = c;
        window.UpdateTabFrame();
        c = int16_t(c == 3 ? 1 : 3);
    }
}
BENCHMARK(BM_FullRedraw)->Unit(benchmark::kMicrosecond);

// An edit of one stage of a Mono Series configuration with two 1800-tap stages (a
// bandpass, then a notch whose frequency the edit moves), then the window's redraw
// with the response panel recomputed, and the window and the panel painted: what the
// operator waits for after a stage dialog's OK or a list choice.
void BM_ResponseAfterEdit(benchmark::State& state)
{
    SessionFolder folder;
    vx::Model model;
    vx::test::ScriptedOperator op(vx::test::ScriptedOperator::Mode::Silent);
    vx::MainWindow window(model, op);
    window.load();
    const int c = 5;
    vx::ChooseStageMode(model.table, c, 1);
    vx::ChooseFilterType(model.table, c, 1, vx::kBandpass);
    vx::ChooseFilterType(model.table, c, 2, vx::kNotch);
    for (int stage = 1; stage <= 2; ++stage)
        model.table.at(c, stage).StageTaps = 1800;
    model.table.at(c, 1).Frequency1 = 300;
    model.table.at(c, 1).Frequency2 = 2500;
    vx::NormaliseAll(model.table);
    model.settings.CurrentConfiguration = c;
    window.show();
    window.UpdateTabFrame();
    QCoreApplication::processEvents();
    QWidget* dock = window.responseDock();
    const vx::ChainResponse& shown = window.responsePanel()->response();
    if (shown.stages[0].taps != 1800 || shown.stages[1].taps != 1800)
        state.SkipWithError("the stages are not 1800 taps long");
    // A new frequency every time, so the stage is designed again (the panel keeps the
    // designs of recent settings and would otherwise only look them up).
    int step = 0;
    const int designsBefore = window.responsePanel()->designsRun();
    for (auto _ : state) {
        model.table.at(c, 2).Frequency1 = int16_t(800 + step % 400);
        ++step;
        window.UpdateTabFrame();
        window.repaint();
        dock->repaint();
    }
    state.counters["designs_per_edit"] =
        double(window.responsePanel()->designsRun() - designsBefore) / std::max(step, 1);
    window.hide();
}
BENCHMARK(BM_ResponseAfterEdit)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
