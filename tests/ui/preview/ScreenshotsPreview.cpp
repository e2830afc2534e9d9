// Screenshot driver for the preview window: the main window's configuration A with a
// 1000 Hz notch, "Preview on a Recording..." on a recording of three tones over noise,
// rendered by the real engine and playing side B, saved as a PNG into the folder given as the first
// argument (default docs/screenshots). Run by scripts/screenshots.sh under Xvfb.

#include "PreviewTestSupport.h"

#include "tests/support/MainWindowHarness.h"
#include "tests/support/ScreenshotSupport.h"

#include "config/ConfigurationEdits.h"
#include "ui/preview/PreviewWindow.h"

#include <QApplication>
#include <QTest>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString out = vx::test::screenshotFolder(argc, argv);
    if (out.isEmpty())
        return 1;

    using namespace vx;
    test::MainWindowHarness h;
    h.op.allowUnansweredQuestions = true;
    if (!h.clickTab(4) || !h.chooseStageType(1, kNotch)) {
        std::fprintf(stderr, "cannot set up configuration A\n");
        return 1;
    }
    h.record(1).Frequency1 = 1000;
    NormaliseStage(h.model.table, 3, 1);
    const QString recording = h.path("hum and tones.wav");
    if (!test::writeRecording(recording, test::tones(44100, 20.0, {300, 1000, 2500}, 0.2, 0.02),
                              SF_FORMAT_WAV | SF_FORMAT_PCM_16)) {
        std::fprintf(stderr, "cannot write the recording\n");
        return 1;
    }
    h.op.files.push_back(recording);
    h.trigger(QStringLiteral("mnuFilePreview"));
    PreviewWindow* w = h.window().previewWindow();
    if (!w || !QTest::qWaitFor([w] { return w->state().phase == PreviewPhase::Ready; }, 60000)
        || !w->state().rendered) {
        std::fprintf(stderr, "the preview did not render\n");
        return 1;
    }
    w->resize(780, 560);
    w->setSide(PreviewSide::Filtered);
    w->seek(7.4);
    // With an audio output (scripts/screenshots.sh gives the drivers a silent one when
    // it can), the picture shows it playing.
    if (w->state().audioOutput)
        w->togglePlay();
    // Long enough for the position to move on.
    return vx::test::saveScreenshot(*w, out, QStringLiteral("preview-window.png"), 400) ? 0 : 1;
}
