// Screenshot driver for what the operator is told while working: the caption with
// unsaved changes and the port search in progress. The pictures are taken from the
// screen, window manager frame and title included, so the script runs it under a
// window manager. Run by scripts/screenshots.sh under Xvfb; the first argument is the
// output folder (default docs/screenshots).

#include "tests/support/MainWindowHarness.h"

#include "link/TransferView.h"
#include "ui/devices/AboutBox.h"
#include "ui/devices/DeviceWindowContext.h"
#include "ui/devices/TransferWindow.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTest>

#include <cstdio>

namespace {

// The window as the screen shows it, with its frame and title bar.
bool saveFramed(QWidget& w, const QString& folder, const QString& name)
{
    if (!QTest::qWaitForWindowExposed(&w))
        return false;
    QTest::qWait(600);  // the window manager frames the window and the title is drawn
    const QRect frame = w.frameGeometry();
    const QPixmap shot = w.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    const QString path = QDir(folder).filePath(name);
    if (shot.isNull() || !shot.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screenshots");
    const QString out = QDir(folder).absolutePath();
    if (!QDir().mkpath(out)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(out));
        return 1;
    }
    bool ok = true;
    {
        // Saved as "Studio A", then edited: the caption marks the unsaved change.
        vx::test::MainWindowHarness h;
        h.op.allowUnansweredQuestions = true;
        h.op.files = {h.path(QStringLiteral("Studio A"))};
        ok = h.click(QStringLiteral("optLimiterIn")) && h.trigger(QStringLiteral("mnuFileSave")) && h.clickTab(4)
             && h.chooseStageType(1, vx::kBandpass);
        ok = ok && saveFramed(h.window(), out, QStringLiteral("main-unsaved-caption.png"));

        // The search window as About, Retrieve and the lock commands show it, over the
        // main window, on its second query of COM 3.
        vx::TransferWindow search(&h.window());
        vx::PortSearchStep step;
        step.port = QStringLiteral("COM 3");
        step.portIndex = 3;
        step.portCount = 9;
        step.attempt = 2;
        step.attempts = 3;
        search.searchProgress(step);
        // It shows itself once the search has run for half a second.
        ok = ok && QTest::qWaitFor([&] { return search.isVisible(); }, 5000);
        ok = ok && saveFramed(search, out, QStringLiteral("devwin-port-search.png"));
        search.searchEnded(false);

        // The About box (no unit: its search finds nothing), its whole title in the bar.
        vx::DeviceWindowContext context{h.model, h.op, &h.window(), &h.window(), {}, {}};
        vx::AboutBox about(context, &h.window());
        about.show();
        ok = ok && saveFramed(about, out, QStringLiteral("devwin-about-framed.png"));
    }
    return ok ? 0 : 1;
}
