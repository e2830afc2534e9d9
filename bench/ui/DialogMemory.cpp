// Memory under long use of the stage dialogs: in the real main window (in a
// temporary folder, New settings), clicks a stage's "Control" button, lets the dialog
// paint, closes it with Escape, and does that again, printing the program's resident
// size and the heap in use as it goes. Target: flat within 2 MB over 1000 openings.
//
//   build/bench/bench_dialog_memory [--dialog KIND] [--openings N] [--warm-up K]
//
// KIND is lowpass (the default), bandpass, comb, notch, 1ch, 2ch, eq20, spectral or
// all (every kind in turn, N openings each). The first K openings are left out of the
// figure (warm-up: fonts, style and plot caches fill once); without a display it runs
// offscreen. Exit status 0 when the growth after warm-up stays within 2 MB, 1 when it
// does not, 2 on a wrong call.

#include "config/ConfigurationTable.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/startup/MessageBoxOperator.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr double kTargetMb = 2.0;

struct Kind {
    const char* name;
    int16_t type;
    int configuration;
};

const std::vector<Kind> kKinds{
    {"lowpass", vx::kLowpass, 3},   {"bandpass", vx::kBandpass, 3},      {"comb", vx::kComb, 3},
    {"notch", vx::kNotch, 3},       {"1ch", vx::kOneChannelAdaptive, 0}, {"2ch", vx::kTwoChannelAdaptive, 1},
    {"eq20", vx::kGraphicEq, 3},    {"spectral", vx::kSpectralEq, 3},
};

// Resident set size in MB, from /proc/self/statm (pages).
double residentMb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0.0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    if (fields.size() < 2)
        return 0.0;
    return fields[1].toDouble() * 4096.0 / (1024.0 * 1024.0);
}

// Heap in use (allocated by malloc and not yet freed), in MB.
double heapMb()
{
    const struct mallinfo2 mi = mallinfo2();
    return double(mi.uordblks + mi.hblkhd) / (1024.0 * 1024.0);
}

// Opens the dialog `openings` times; returns the growth after warm-up in MB.
double run(const Kind& kind, int openings, int warmUp)
{
    vx::Model model;
    vx::MessageBoxOperator op;
    vx::MainWindow window(model, op);
    op.setParent(&window);
    window.load();
    window.show();
    // The stage's type as the operator would leave it: the configuration's tab, the
    // type with its defaults, normalised, and the window redrawn.
    model.settings.CurrentConfiguration = static_cast<int16_t>(kind.configuration);
    model.table.at(kind.configuration, 1).FilterType = kind.type;
    vx::NormaliseStage(model.table, kind.configuration, 1);
    vx::NormaliseStage(model.table, kind.configuration, 2);
    vx::ApplyTypeDefaults(model.table, kind.configuration, 1);
    window.UpdateTabFrame();
    auto* control = window.findChild<QAbstractButton*>(QStringLiteral("Stage1ControlButton"));
    if (!control || !control->isEnabled()) {
        std::fprintf(stderr, "bench_dialog_memory: no Control button for %s\n", kind.name);
        return 1e9;
    }

    // Once the dialog is on the screen and painted: Escape.
    QTimer closer;
    closer.setInterval(1);
    QObject::connect(&closer, &QTimer::timeout, [] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || !dialog->windowHandle() || !dialog->windowHandle()->isExposed())
            return;
        dialog->repaint();
        if (qEnvironmentVariableIsSet("VX_DEBUG_KEYS")) {
            auto* b = dialog->findChild<QPushButton*>();
            std::printf("dialog %llx button %llx font %s\n", (unsigned long long)dialog->palette().cacheKey(),
                        (unsigned long long)(b ? b->palette().cacheKey() : 0), qPrintable(dialog->font().key()));
        }
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(dialog, &escape);
    });
    closer.start();

    double rssStart = 0, heapStart = 0;
    std::printf("%-8s %8s %10s %10s\n", kind.name, "opening", "RSS MB", "heap MB");
    for (int i = 1; i <= openings; ++i) {
        control->click();
        // Back in the program's own loop between openings, as with the operator.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        if (i == warmUp) {
            rssStart = residentMb();
            heapStart = heapMb();
        }
        if (i == 1 || i % 100 == 0 || i == warmUp)
            std::printf("%-8s %8d %10.2f %10.2f\n", kind.name, i, residentMb(), heapMb());
    }
    closer.stop();
    const double growth = residentMb() - rssStart;
    const int counted = openings - warmUp;
    std::printf("%-8s growth over openings %d..%d: RSS %+.2f MB (%+.1f KB each), heap %+.2f MB\n", kind.name,
                warmUp, openings, growth, counted > 0 ? growth * 1024.0 / counted : 0.0, heapMb() - heapStart);
    return growth;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    std::string which = "lowpass";
    int openings = 1000;
    int warmUp = 50;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--dialog") == 0 && hasValue) {
            which = argv[++i];
        } else if (std::strcmp(argv[i], "--openings") == 0 && hasValue) {
            openings = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--warm-up") == 0 && hasValue) {
            warmUp = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr,
                         "usage: bench_dialog_memory [--dialog KIND|all] [--openings N] [--warm-up K]\n");
            return 2;
        }
    }
    if (openings < 1 || warmUp < 1 || warmUp > openings) {
        std::fprintf(stderr, "bench_dialog_memory: need 1 <= K <= N\n");
        return 2;
    }

    // The main window reads and writes "Last Session.vrx" in the current folder.
    QTemporaryDir folder;
    if (!folder.isValid() || !QDir::setCurrent(folder.path())) {
        std::fprintf(stderr, "bench_dialog_memory: no temporary folder\n");
        return 1;
    }

    bool withinTarget = true;
    bool found = false;
    for (const Kind& kind : kKinds) {
        if (which != "all" && which != kind.name)
            continue;
        found = true;
        const double growth = run(kind, openings, warmUp);
        withinTarget = withinTarget && growth <= kTargetMb;
    }
    if (!found) {
        std::fprintf(stderr, "bench_dialog_memory: unknown dialog %s\n", which.c_str());
        return 2;
    }
    std::printf("target: within %.0f MB over the openings after warm-up: %s\n", kTargetMb,
                withinTarget ? "met" : "MISSED");
    return withinTarget ? 0 : 1;
}
