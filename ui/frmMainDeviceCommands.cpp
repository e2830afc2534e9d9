// The main window's commands that open the device windows, the About box, help and
// Tapscope. Each runs through the device context: the command marks itself as running
// (the window refuses to close meanwhile), gets a fresh transfer window and link, and
// releases the port at its end.

#include "frmMain.h"

#include "DeviceActions.h"
#include "DeviceContext.h"
#include "Launchers.h"
#include "frmAbout.h"
#include "frmUpdateFirmware.h"
#include "link/TenthsTimer.h"

namespace vx {

void frmMain::enableDeviceCommands()
{
    m_device = std::make_unique<DeviceContext>(DeviceContext{
        m_model, m_op, this, this, [this](int port) { Update_frmMain_ComMenu(port); },
        [this](bool running) { setDeviceOperationRunning(running); }});
    // A timer programming error is reported in this window's message box.
    TenthsTimer::setFatalReporter(&m_op);
}

void frmMain::releaseDeviceCommands()
{
    TenthsTimer::setFatalReporter(nullptr);
}

void frmMain::mnuFileProgram_Click()
{
    ProgramFromWindow(*m_device);
    // The run normalised every record; show the values as they now are.
    UpdateTabFrame();
}

void frmMain::mnuFilePanelLock_Click()
{
    EditPanelLock(*m_device);
    UpdatePanelLockedLabel();
}

void frmMain::mnuUtilUnlock_Click()
{
    PanelCommandFromWindow(*m_device, PanelCommand::Unlock);
}

void frmMain::mnuUtilLockMode_Click()
{
    PanelCommandFromWindow(*m_device, PanelCommand::LockModeSwitch);
}

void frmMain::mnuUtilLockAll_Click()
{
    PanelCommandFromWindow(*m_device, PanelCommand::LockAll);
}

void frmMain::mnuUtilTapscope_Click()
{
    StartTapscopeFromWindow(*m_device);
}

void frmMain::mnuUtilFirmware_Click()
{
    StartManualFirmwareUpdate(*m_device);
}

void frmMain::mnuHelpContents_Click()
{
    ShowHelp(m_op, windowTitle(), HelpPage::Contents);
}

void frmMain::mnuHelpSearch_Click()
{
    ShowHelp(m_op, windowTitle(), HelpPage::Keywords);
}

void frmMain::mnuHelpAbout_Click()
{
    ShowAbout(*m_device);
}

}  // namespace vx
