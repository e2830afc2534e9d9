#pragma once
// The panel lock dialog's rules without widgets: which controls each lock option
// enables, the level readout, and what closing the dialog does with the working copy.

#include "config/ConfigurationTable.h"
#include "link/CommLink.h"

#include <QString>

namespace vx {

// Captions of the lock options (lock 0..2) and of the mode-switch positions (0..7).
QString LockOptionCaption(int lock);
QString ModeOptionCaption(int position);

struct PanelLockEnabling {
    bool modeOptions = false;       // the "Mode Switch Setting" frame and its options
    bool levelControls = false;     // both scroll bars, both input labels, Retrieve
    bool levelValuesShown = false;  // the two value labels under the scroll bars
};
// Lock 0: nothing but the lock options; 1: the mode options too; 2: everything.
PanelLockEnabling PanelLockEnablingFor(int lock);

// A level code's readout: 0.5 x code - 95.5 with one decimal and " dB" ("0.0 dB" for 191).
QString LevelReadout(int code);

// The dialog's working copy against the session: lock, position and both levels.
LockSettings PanelLockOf(const ProgramSettings& session);
bool PanelLockDiffers(const LockSettings& working, const ProgramSettings& session);
void StorePanelLock(const LockSettings& working, ProgramSettings& session);

// OK and the close box save without asking; Cancel and Escape ask when something changed.
enum class PanelLockClose { Ok, CloseBox, Cancel, Escape };
enum class PanelLockCloseAction { Save, AskToSave, Discard };
PanelLockCloseAction PanelLockCloseActionFor(PanelLockClose how, bool changed);

}  // namespace vx
