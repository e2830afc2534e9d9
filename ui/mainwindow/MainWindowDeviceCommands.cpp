// The main window's commands that open the device windows, the About box, help and
// Tapscope. Each runs through the device context: the command marks itself as running
// (the window refuses to close meanwhile), gets a fresh transfer window and link, and
// releases the port at its end.

#include "MainWindow.h"

#include "ui/devices/DeviceWindows.h"
#include "ui/devices/DeviceWindowContext.h"
#include "ui/devices/Launchers.h"
#include "ui/devices/AboutBox.h"
#include "ui/devices/ManualUpdateWindow.h"
#include "link/TenthsTimer.h"

namespace vx {

void MainWindow::enableDeviceCommands()
{
    m_device = std::make_unique<DeviceWindowContext>(DeviceWindowContext{
        m_model, m_op, this, this, [this](int port) { Update_frmMain_ComMenu(port); },
        [this](bool running) { setDeviceOperationRunning(running); }});
    // A timer programming error is reported in this window's message box.
    TenthsTimer::setFatalReporter(&m_op);
}

void MainWindow::releaseDeviceCommands()
{
    TenthsTimer::setFatalReporter(nullptr);
}

void MainWindow::programUnit()
{
    ProgramFromWindow(*m_device);
    // The run normalised every record; show the values as they now are.
    UpdateTabFrame();
}

void MainWindow::editPanelLock()
{
    EditPanelLock(*m_device);
    UpdatePanelLockedLabel();
}

void MainWindow::unlockPanel()
{
    PanelCommandFromWindow(*m_device, PanelCommand::Unlock);
}

void MainWindow::lockModeSwitch()
{
    PanelCommandFromWindow(*m_device, PanelCommand::LockModeSwitch);
}

void MainWindow::lockAll()
{
    PanelCommandFromWindow(*m_device, PanelCommand::LockAll);
}

void MainWindow::startTapscope()
{
    StartTapscopeFromWindow(*m_device);
}

void MainWindow::updateFirmwareManually()
{
    StartManualFirmwareUpdate(*m_device);
}

void MainWindow::showHelpContents()
{
    ShowHelp(m_op, windowTitle(), HelpPage::Contents);
}

void MainWindow::searchHelp()
{
    ShowHelp(m_op, windowTitle(), HelpPage::Keywords);
}

void MainWindow::showAbout()
{
    ShowAbout(*m_device);
}

}  // namespace vx
