// The main window's commands that open the device windows, the About box, help and
// Tapscope. Their menu items stay disabled until the command is wired here.

#include "frmMain.h"

namespace vx {

void frmMain::enableDeviceCommands()
{
}

void frmMain::mnuFileProgram_Click()
{
}

void frmMain::mnuFilePanelLock_Click()
{
}

void frmMain::mnuUtilUnlock_Click()
{
}

void frmMain::mnuUtilLockMode_Click()
{
}

void frmMain::mnuUtilLockAll_Click()
{
}

void frmMain::mnuUtilTapscope_Click()
{
}

void frmMain::mnuUtilFirmware_Click()
{
}

void frmMain::mnuHelpContents_Click()
{
}

void frmMain::mnuHelpSearch_Click()
{
}

void frmMain::mnuHelpAbout_Click()
{
}

}  // namespace vx
