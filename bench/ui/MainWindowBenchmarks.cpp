// The configuration program's window speed. Targets on the development machines:
// start-up to the main window shown, splash time taken out, under 300 ms (with a
// "Last Session.vrx" to restore); a full redraw of the main window under 5 ms.
//   build/bench/bench_ui                    (offscreen when there is no display)
//   xvfb-run -a build/bench/bench_ui        (on an X server)

#include "config/ConfigurationEdits.h"
#include "config/SettingsFile.h"
#include "ui/startup/StartUp.h"
#include "ui/mainwindow/MainWindow.h"
#include "tests/support/ScriptedOperator.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTabBar>
#include <QTemporaryDir>
#include <QWindow>

#include <benchmark/benchmark.h>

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
