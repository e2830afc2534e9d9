// Pictures of the device windows for the README, taken from real runs against the
// virtual unit: the transfer window mid-transfer, the panel lock dialog, both pages of
// the manual firmware update window and the About box.
// Usage: screenshots_devwin OUTPUT_FOLDER (run under Xvfb by scripts/screenshots.sh).

#include "tests/support/ScriptedOperator.h"
#include "tests/support/VirtualUnit.h"
#include "tests/support/WindowWatcher.h"
#include "tests/support/LinkTestSupport.h"
#include "ui/devices/DeviceWindows.h"
#include "ui/devices/AboutBox.h"
#include "ui/devices/TransferWindow.h"
#include "ui/devices/PanelLockDialog.h"
#include "ui/devices/ManualUpdateWindow.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTextStream>
#include <QTimer>

#include <functional>

namespace {

using namespace vx;

QString g_out;
int g_failures = 0;

void save(QWidget& w, const QString& name)
{
    QCoreApplication::processEvents();
    const QString path = QDir(g_out).filePath(name);
    if (!w.grab().save(path)) {
        QTextStream(stderr) << "could not write " << path << '\n';
        ++g_failures;
        return;
    }
    QTextStream(stdout) << path << '\n';
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Absolute: the runs below work in a scratch folder.
    g_out = QDir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screenshots")).absolutePath();
    QDir().mkpath(g_out);

    test::PortsFolder ports;
    test::VirtualUnit unit({QStringLiteral("--pace"), QStringLiteral("--firmware-version"), QStringLiteral("0001.0003")});
    if (!unit.start()) {
        QTextStream(stderr) << "the virtual unit did not start: " << unit.standardError() << '\n';
        return 1;
    }
    ports.point(1, unit.devicePath());
    QTemporaryDir work;
    QDir::setCurrent(work.path());

    Model model = test::unitReadyModel();
    model.StartupDirectory = work.path();
    model.settings.PanelLock = 2;
    model.settings.ModeSwitch = 4;
    model.settings.InputLevel = {185, 201};
    // Every question gets its positive button; what was shown goes to stderr.
    test::ScriptedOperator op(test::ScriptedOperator::Mode::Agreeing);
    op.onMessage = [](const test::ScriptedOperator::Shown& m) {
        QTextStream(stderr) << "[" << m.title << "] " << m.text << '\n';
    };
    DeviceWindowContext context{model, op, nullptr, nullptr, {}, {}};

    // The transfer window a while into the filter transfer, then Cancel.
    const test::WhenShown<TransferWindow> transfer(
        [](TransferWindow& w) { return w.packetLabel()->text().toInt() >= 150; },
        [](TransferWindow& w) {
            save(w, QStringLiteral("devwin-transfer.png"));
            w.cancelButton()->click();
        });
    ProgramFromWindow(context);

    {
        PanelLockDialog dialog(context);
        dialog.show();
        save(dialog, QStringLiteral("devwin-panel-lock.png"));
    }

    {
        AboutBox about(context);
        about.queryUnit();
        about.show();
        save(about, QStringLiteral("devwin-about.png"));
    }

    {
        // Page 1, then page 2 while it counts down (the unit is not started with
        // CLEAR held, so it never sends the prompt); Cancel ends the wait.
        auto* manual = new ManualUpdateWindow(context);
        manual->show();
        save(*manual, QStringLiteral("devwin-manual-update-1.png"));
        const test::WhenShown<ManualUpdateWindow> waiting(
            [](ManualUpdateWindow& w) { return w.countdownLabel()->text() == "37"; },
            [](ManualUpdateWindow& w) {
                save(w, QStringLiteral("devwin-manual-update-2.png"));
                w.cancelButton()->click();
            });
        manual->nextButton()->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QDir::setCurrent(QDir::homePath());
    return g_failures == 0 ? 0 : 1;
}
