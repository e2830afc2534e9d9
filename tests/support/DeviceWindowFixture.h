#pragma once
// Shared fixture of the device window tests: a private ports folder (COM1..COM9 lead
// nowhere until a test points one at the virtual unit), a faster tick, a work folder
// as the current directory, a scripted operator, and a stand-in main window that is
// a real widget the commands disable and enable.

#include "VirtualUnit.h"
#include "LinkTestSupport.h"
#include "ScriptedOperator.h"
#include "ui/devices/DeviceWindowContext.h"
#include "WindowWatcher.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace vx::test {

class StandInMainWindow : public MainWindowHooks {
public:
    StandInMainWindow() { widget.setWindowTitle(QStringLiteral("Vorantix IV Configuration Software")); }
    void setMainWindowEnabled(bool e) override
    {
        widget.setEnabled(e);
        enabled << e;
    }
    void setPointer(Pointer p) override { pointers << p; }
    void bringMainWindowToFront() override { ++broughtToFront; }

    QWidget widget;
    QList<bool> enabled;
    QList<Pointer> pointers;
    int broughtToFront = 0;
};

// Pumps events until `done` holds or `timeoutMs` passes; true when it held.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

class DeviceWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previousDir = QDir::currentPath();
        QDir::setCurrent(work.path());  // "Filter.bin" goes into the current directory
        model = unitReadyModel();
        model.StartupDirectory = work.path();
        mainWindow.widget.show();
    }
    void TearDown() override
    {
        QDir::setCurrent(m_previousDir);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    VirtualUnit& startUnit(const QStringList& flags = {}, int port = 1)
    {
        unit = std::make_unique<VirtualUnit>(flags);
        EXPECT_TRUE(unit->start()) << unit->standardError().toStdString();
        ports.point(port, unit->devicePath());
        return *unit;
    }
    QStringList titles() const { return op.titles(); }

    PortsFolder ports;
    TickScope tick{25};  // as the link tests: fast enough, and the unit's own 1 s timings still fit
    QTemporaryDir work;
    Model model;
    ScriptedOperator op;
    StandInMainWindow mainWindow;
    QList<int> menuPorts;  // what reached the main window's port menu
    QList<bool> busy;      // the main window's "device operation running" flag
    DeviceWindowContext context{model, op, &mainWindow.widget, &mainWindow,
                          [this](int port) { menuPorts << port; }, [this](bool b) { busy << b; }};
    std::unique_ptr<VirtualUnit> unit;

private:
    QString m_previousDir;
};

}  // namespace vx::test
