// Screenshot driver for the main window and the splash: brings the real windows into
// the states the README shows and saves them as PNGs into the folder given as the
// first argument (default docs/screenshots). Run by scripts/screenshots.sh under Xvfb.

#include "tests/support/MainWindowHarness.h"
#include "tests/support/ScreenshotSupport.h"

#include "ui/dialogs/ResponsePlot.h"
#include "ui/mainwindow/ResponsePanel.h"
#include "ui/startup/SplashScreen.h"

#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <functional>

namespace {

using vx::test::MainWindowHarness;

struct Shot {
    const char* file;
    std::function<bool(MainWindowHarness&)> drive;
};

}  // namespace

int main(int argc, char** argv)
{
    // The plots' axis choice goes to a config folder of the driver's own, never the user's.
    QTemporaryDir configHome;
    qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());
    QApplication app(argc, argv);
    // Settled before the harness makes its fixture folder current.
    const QString out = vx::test::screenshotFolder(argc, argv);
    if (out.isEmpty())
        return 1;

    const Shot shots[] = {
        {"main-mono-single.png",
         [](MainWindowHarness& h) {
             return h.clickTab(4) && h.chooseStageType(1, vx::kLowpass) && h.click("optLimiterIn")
                 && h.click("optInputHpf");
         }},
        {"main-mono-series.png",
         [](MainWindowHarness& h) {
             return h.clickTab(5) && h.chooseStageMode(1) && h.chooseStageType(1, vx::kTwoChannelAdaptive)
                 && h.chooseStageType(2, vx::kNotch) && h.click("optLimiterIn") && h.click("optOutputHpf");
         }},
        {"main-stereo-linked.png",
         [](MainWindowHarness& h) {
             return h.clickTab(6) && h.chooseStageMode(2) && h.chooseStageType(1, vx::kBandpass)
                 && h.click("opt20dBAgc") && h.chooseLowpass(2);
         }},
    };

    bool ok = true;
    for (const Shot& shot : shots) {
        MainWindowHarness h;
        if (!shot.drive(h)) {
            std::fprintf(stderr, "%s: could not bring the window into its state\n", shot.file);
            ok = false;
            continue;
        }
        ok = vx::test::saveScreenshot(h.window(), out, QString::fromLatin1(shot.file)) && ok;
        h.op.allowUnansweredQuestions = true;
    }

    {
        // The response panel: a bandpass and a notch in series, on the logarithmic
        // axis, the pointer in the notch.
        MainWindowHarness h;
        bool driven = h.clickTab(6) && h.chooseStageMode(1) && h.chooseStageType(1, vx::kBandpass)
                      && h.chooseStageType(2, vx::kNotch) && h.chooseLowpass(3);
        vx::StageRecord& bandpass = h.record(1);
        bandpass.Frequency1 = 300;
        bandpass.Frequency2 = 2500;
        h.record(2).Frequency1 = 1000;
        vx::NormaliseAll(h.model.table);
        h.window().UpdateTabFrame();
        QDockWidget* dock = h.window().responseDock();
        vx::ResponsePlot* plot = h.window().responsePanel()->plot();
        plot->chooseFrequencyScale(vx::FrequencyScale::Logarithmic);
        driven = driven && dock->isVisible() && QTest::qWaitForWindowExposed(dock);
        QWidget* canvas = plot->magnitudeCanvas();
        const vx::ResponseAxes axes = plot->magnitudeAxes();
        const QPointF at(axes.xForHz(1000.0), axes.yForDb(-40.0));
        QMouseEvent move(QEvent::MouseMove, at, canvas->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &move);
        if (!driven) {
            std::fprintf(stderr, "main-response-panel.png: could not bring the window into its state\n");
            ok = false;
        } else {
            ok = vx::test::saveScreenshot(*dock, out, QStringLiteral("main-response-panel.png")) && ok;
            plot->showGroupDelay(true);
            plot->showImpulse(true);
            ok = vx::test::saveScreenshot(*dock, out, QStringLiteral("main-response-panel-extras.png")) && ok;
        }
        h.op.allowUnansweredQuestions = true;
    }

    vx::SplashScreen splash;
    splash.show();
    if (QTest::qWaitForWindowExposed(&splash))
        ok = vx::test::saveScreenshot(splash, out, QStringLiteral("splash.png")) && ok;
    return ok ? 0 : 1;
}
