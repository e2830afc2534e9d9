// Screenshot driver: Tapscope's window showing a converging two-channel adaptive filter
// of the virtual unit. It starts the unit, programs the New settings (whose "2 CH
// Adaptive" configuration the mode switch selects) with vorantix-cli, runs the window
// at its real tick for a few readings and saves PNGs into the folder given.
//
//   xvfb-run -a -s "-screen 0 1600x1200x24" build/tests/screenshots_tapscope docs/screenshots

#include "tapscope/AboutBox.h"
#include "tapscope/TapscopeSession.h"
#include "tapscope/TapscopeWindow.h"

#include "tests/support/PortsFolder.h"
#include "tests/support/TapscopeTestSupport.h"
#include "tests/support/VirtualUnit.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

using namespace vx::tapscope;

bool runTool(const QString& program, const QStringList& args, const QString& folder)
{
    QProcess p;
    p.setWorkingDirectory(folder);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, args);
    if (!p.waitForFinished(180000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s %s failed\n", qPrintable(program), qPrintable(args.join(' ')));
        return false;
    }
    return true;
}

bool save(QWidget* widget, const QString& folder, const QString& name)
{
    const QString path = QDir(folder).filePath(name);
    if (!widget->grab().save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

}  // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: screenshots_tapscope OUTPUT_FOLDER\n");
        return 2;
    }
    const QString output = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    QDir().mkpath(output);

    QTemporaryDir scratch;
    const QString run = scratch.filePath(QStringLiteral("run"));
    QDir().mkpath(run);
    vx::test::PortsFolder ports;
    vx::test::VirtualUnit unit({QStringLiteral("--mode-switch"), QStringLiteral("2")}, ports.link(1));
    if (!unit.start()) {
        std::fprintf(stderr, "the virtual unit did not start\n");
        return 1;
    }
    const QString cli = QFileInfo(vx::test::VirtualUnit::unitBinary()).dir().filePath(QStringLiteral("vorantix-cli"));
    if (!runTool(cli, {QStringLiteral("new"), QStringLiteral("Last Session.vrx")}, run)
        || !runTool(cli, {QStringLiteral("program"), QStringLiteral("Last Session.vrx"), QStringLiteral("--yes")}, run))
        return 1;

    QDir::setCurrent(run);
    // Any message is a failure of the run: it is printed (and RetryCancel answered Cancel).
    vx::test::ScriptedTapscopeOperator op;
    op.onMessage = [](const vx::test::ScriptedTapscopeOperator::Shown& m) {
        std::fprintf(stderr, "message: %s: %s\n", qPrintable(m.title), qPrintable(m.text));
    };
    TapscopeSession session(op);
    Launcher quiet;  // nothing is opened or started from the screenshots
    TapscopeWindow window(session, op, quiet);
    int displays = 0;
    QObject::connect(&session, &TapscopeSession::displayRequested, [&] { ++displays; });
    if (!session.load(run))
        return 1;
    window.show();
    window.centreOnScreen();
    auto readings = [&](int n) { return QTest::qWaitFor([&] { return displays >= n || !op.messages.isEmpty(); }, 60000); };

    bool ok = readings(1) && save(&window, output, QStringLiteral("tapscope-first-reading.png"));
    ok = ok && readings(8) && save(&window, output, QStringLiteral("tapscope-converged.png"));
    if (ok) {
        // The echo path up close: 128 taps around the largest coefficient.
        window.countOption(5)->click();
        window.findPeakButton()->click();
        const int seen = displays;
        ok = readings(seen + 1) && save(&window, output, QStringLiteral("tapscope-find-peak.png"));
    }
    if (ok) {
        AboutBox about(quiet, op, &window);
        about.show();
        QTest::qWait(200);
        ok = save(&about, output, QStringLiteral("tapscope-about.png"));
    }
    window.close();
    return ok && op.messages.isEmpty() ? 0 : 1;
}
