/*
 * Turns lock, mode and level codes into captions and enable flags, and moves three settings
 * between the session and a dialog's working copy. PanelLockOf takes the copy, PanelLockDiffers
 * compares it with the session, and StorePanelLock writes it back. Those three functions must
 * handle the same fields, or an edit would be missed or lost.
 */
#include "PanelLockRules.h"

#include <array>

namespace vx {

namespace {
const std::array<const char*, 3> kLockCaptions{"No Panel Controls Locked", "Mode Switch Locked",
                                               "Mode Switch and Level Controls Locked"};
const std::array<const char*, 8> kModeCaptions{"Bypass", "1 Ch Adaptive", "2 Ch Adaptive", "1 Ch Stereo",
                                               "A",      "B",             "C",             "D"};
}  // namespace

QString LockOptionCaption(int lock)
{
    // The range check comes before the lookup because operator[] on std::array does not check its
    // index.
    return lock >= 0 && lock < int(kLockCaptions.size()) ? QString::fromLatin1(kLockCaptions[lock]) : QString();
}

QString ModeOptionCaption(int position)
{
    return position >= 0 && position < int(kModeCaptions.size()) ? QString::fromLatin1(kModeCaptions[position])
                                                                 : QString();
}

PanelLockEnabling PanelLockEnablingFor(int lock)
{
    PanelLockEnabling e;
    // These are thresholds, not matches, so lock 2 keeps what lock 1 enables and a code above 2
    // acts like 2.
    e.modeOptions = lock >= 1;
    e.levelControls = lock >= 2;
    e.levelValuesShown = lock >= 2;
    return e;
}

QString LevelReadout(int code)
{
    // Each step is half a dB: code 171 gives 85.5 - 95.5, shown as "-10.0 dB".
    return QString::number(0.5 * code - 95.5, 'f', 1) + QStringLiteral(" dB");
}

LockSettings PanelLockOf(const ProgramSettings& session)
{
    LockSettings s;
    s.PanelLock = session.PanelLock;
    s.ModeSwitch = session.ModeSwitch;
    s.InputLevel = session.InputLevel;
    return s;
}

bool PanelLockDiffers(const LockSettings& working, const ProgramSettings& session)
{
    return working.PanelLock != session.PanelLock || working.ModeSwitch != session.ModeSwitch
           || working.InputLevel != session.InputLevel;
}

void StorePanelLock(const LockSettings& working, ProgramSettings& session)
{
    session.PanelLock = working.PanelLock;
    session.ModeSwitch = working.ModeSwitch;
    session.InputLevel = working.InputLevel;
}

PanelLockCloseAction PanelLockCloseActionFor(PanelLockClose how, bool changed)
{
    switch (how) {
    case PanelLockClose::Ok:
    case PanelLockClose::CloseBox:
        return PanelLockCloseAction::Save;
    case PanelLockClose::Cancel:
    case PanelLockClose::Escape:
        // Cancel and Escape leave the switch so that `changed` decides below.
        break;
    }
    return changed ? PanelLockCloseAction::AskToSave : PanelLockCloseAction::Discard;
}

}  // namespace vx
