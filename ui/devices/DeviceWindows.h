#pragma once
// The main window's device commands, each a thin wrapper that gives the device link
// a fresh transfer window, marks the operation as running (the main window refuses
// to close meanwhile) and releases the port at the end.

#include "DeviceWindowContext.h"
#include "link/DeviceCommands.h"

namespace vx {

// File, "&Program Vorantix IV" and the program button: the whole programming run in
// a transfer window that exists for this run only.
ProgrammingOutcome ProgramFromWindow(const DeviceWindowContext& context);

// File, Utilities: unlock, lock the mode switch, lock everything. The link is released
// at the end, so that Tapscope started next can open the port.
bool PanelCommandFromWindow(const DeviceWindowContext& context, PanelCommand command);

// File, "Panel &Lock Settings" and the lock label: the lock dialog, modal, centred on
// the screen. The caller refreshes its lock label afterwards.
void EditPanelLock(const DeviceWindowContext& context);

// File, Utilities, "&Tapscope": the tapscope program beside this one, started in the
// folder this program started in.
bool StartTapscopeFromWindow(const DeviceWindowContext& context);

}  // namespace vx
