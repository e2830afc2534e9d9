// Panel lock Utilities, the lock dialog's level retrieval and the manual firmware update.

#include "DeviceCommands.h"

#include "EventPump.h"
#include "FirmwareReports.h"
#include "ReadWindow.h"
#include "TenthsTimer.h"
#include "common/Rounding.h"
#include "config/Trace.h"

#include <cmath>

namespace vx {
namespace {

// Unlock doesn't read the unit first, so it stores lock 0 together with this fixed position and
// these levels. The two locking commands send back what the unit reported.
constexpr int16_t kUnlockPosition = 1;
constexpr std::array<int16_t, 2> kUnlockLevels{1, 1};

// Switched on with CLEAR held, the unit asks this by itself.
using protocol::kFirmwarePrompt;

// Disables the main window with the hourglass for the life of a command.
class BusyMainWindow {
public:
    // Null hooks are allowed and make the object do nothing, as for a caller without a main
    // window.
    explicit BusyMainWindow(MainWindowHooks* hooks) : m_hooks(hooks)
    {
        if (m_hooks) {
            m_hooks->setMainWindowEnabled(false);
            m_hooks->setPointer(MainWindowHooks::Pointer::Hourglass);
        }
    }
    // Runs on whichever return leaves the command, so the window can't stay disabled. The hooks
    // must still exist at that point.
    ~BusyMainWindow()
    {
        if (m_hooks) {
            m_hooks->setPointer(MainWindowHooks::Pointer::Default);
            m_hooks->setMainWindowEnabled(true);
        }
    }

private:
    MainWindowHooks* m_hooks;
};

// Reads the unit's position and levels and stores them back with the new lock, so that locking
// leaves them as they are. For a unit at lock 2 and a request for 1 the sequence is read, store 0,
// read, store 1.
bool lockAt(CommLink& link, int16_t lock)
{
    LockSettings unit;
    if (!link.RetrieveLockSettings(unit.PanelLock, unit.ModeSwitch, unit.InputLevel))
        return false;
    if (unit.PanelLock != 0) {
        // A locked unit is unlocked first and read again; that read decides.
        link.StoreLockSettings(0, unit.ModeSwitch, unit.InputLevel);
        if (!link.RetrieveLockSettings(unit.PanelLock, unit.ModeSwitch, unit.InputLevel))
            return false;
    }
    return link.StoreLockSettings(lock, unit.ModeSwitch, unit.InputLevel);
}

}  // namespace

// Works in two passes: the first switch does the command, the second picks the success text. A
// failed search and a failed command end in the same error box. `busy` lives until the return, so
// the main window is still disabled while a box is shown.
bool RunPanelCommand(PanelCommand command, CommLink& link, Operator& op, MainWindowHooks* mainWindow)
{
    BusyMainWindow busy(mainWindow);
    bool ok = link.DetermineCOMMPort();
    if (ok) {
        switch (command) {
        case PanelCommand::Unlock:
            ok = link.StoreLockSettings(0, kUnlockPosition, kUnlockLevels);
            break;
        case PanelCommand::LockModeSwitch:
            ok = lockAt(link, 1);
            break;
        case PanelCommand::LockAll:
            ok = lockAt(link, 2);
            break;
        }
    }
    if (!ok) {
        op.message(QStringLiteral("Error finding the Vorantix.") + kCR
                       + QStringLiteral("Make sure the Vorantix is connected and powered ON."),
                   QStringLiteral("Communications Error!"), Icon::Critical);
        return false;
    }
    switch (command) {
    case PanelCommand::Unlock:
        op.message(QStringLiteral("The Vorantix panel is unlocked."), QStringLiteral("Panel Unlock Successful"),
                   Icon::Information);
        break;
    case PanelCommand::LockModeSwitch:
        op.message(QStringLiteral("The Vorantix panel mode switch is locked."),
                   QStringLiteral("Panel Lock Successful"), Icon::Information);
        break;
    case PanelCommand::LockAll:
        op.message(QStringLiteral("The Vorantix panel mode switch and level controls are locked."),
                   QStringLiteral("Panel Lock Successful"), Icon::Information);
        break;
    }
    return true;
}

bool RetrieveLevelSettings(CommLink& link, Operator& op, std::array<int16_t, 2>& levels)
{
    LockSettings unit;
    // The order matters: the search opens the port the query needs, and the query is skipped when
    // the search fails.
    if (!link.DetermineCOMMPort()
        || !link.RetrieveLockSettings(unit.PanelLock, unit.ModeSwitch, unit.InputLevel)) {
        op.message(QStringLiteral("Communication Error.  Please make sure that the Vorantix is plugged "
                                  "in, turned on, and connected to the computer"),
                   QStringLiteral("COMM Port Error!"), Icon::Critical);
        return false;
    }
    // Lock 2 covers the level controls, so their levels aren't handed out. Lock 1 holds the mode
    // switch alone and passes.
    if (unit.PanelLock == 2) {
        op.message(QStringLiteral("Level Controls are currently locked.  Use the Utilites option in the "
                                  "File menu of the Configuration Software main window to unlock the "
                                  "level controls."),
                   QStringLiteral("Unable to Retreive Levels."), Icon::Exclamation);
        return false;
    }
    levels = unit.InputLevel;
    return true;
}

// Opens the session's port at 9600 baud, collects input until the unit's prompt appears, and then
// hands over to UpdateFirmware. The wait ends on the prompt, on the time-out or on the operator's
// cancel. All three ways close the port and set 57600 baud again, which other commands rely on.
bool ManualUpdateFirmware(CommLink& link, const QString& szFilename, int16_t& ErrorType,
                          ManualUpdateView* view)
{
    ManualUpdateView nullView;
    ManualUpdateView& v = view ? *view : nullView;
    DebugTrace(QStringLiteral("ManualUpdateFirmware"));
    SerialPortFacility& port = link.port();
    port.setPortNumber(link.iCommPort());
    port.setLineSettings(LineSettings::Baud9600);
    // The unit may not be there yet; the wait below decides.
    link.OpenCommPort();
    // Bytes from before the wait must not be taken for part of the prompt.
    port.discardInput();

    TenthsTimer timer;
    timer.StartTimeout(kManualWaitTenths);
    v.setCountdownVisible(true);
    QString shown;
    QByteArray received;
    bool promptSeen = false;
    while (!timer.CheckTimeout() && !promptSeen && !v.cancelRequested()) {
        // Turns tenths into whole seconds, a half going to the even number: 394 gives 39, 385
        // (38.5) gives 38 and 395 (39.5) gives 40. The view is called only when the text changes,
        // not on each pass.
        const QString count = QString::number(int(RoundHalfToEven(timer.CurrentTimeoutValue() / 10.0)));
        if (count != shown) {
            shown = count;
            v.setCountdown(count);
        }
        if (!port.isOpen())
            link.OpenCommPort();  // the adapter may appear only when the unit powers up
        if (port.bytesAvailable() > 0) {
            // Input is collected over the passes because the prompt may arrive in pieces; testing
            // each read alone would miss one split between two reads.
            received.append(port.readAll());
            promptSeen = containsIgnoringCase(received, kFirmwarePrompt);
        }
        // Once the prompt is seen no more events run, so the loop ends without giving a late
        // Cancel a chance to be handled.
        if (!promptSeen)
            pumpEvents();
    }
    timer.StopTimeout();
    // A prompt that was seen wins over a cancel request; the update then goes ahead.
    if (!promptSeen && v.cancelRequested()) {
        // The operator gave up the wait: nothing is sent and no "ready" text is shown.
        ErrorType = kLinkCancelled;
        link.CloseCommPort();
        port.setLineSettings(LineSettings::Baud57600);
        return false;
    }
    v.setCancelEnabled(false);
    v.setCountdownVisible(false);
    // Only a unit that asked is ready: after a time-out the CLEAR button must stay held
    // for the next try, so the ready text would mislead.
    if (promptSeen)
        v.setFirmwareInfo(QStringLiteral("Vorantix IV is ready to receive firmware.") + kCR
                          + QStringLiteral("Firmware Update will begin.  You may release the CLEAR button."));
    // Reached after a time-out too, so the transfer window also appears when nothing will be sent.
    v.showTransferWindow();

    bool ok = false;
    if (promptSeen) {
        // The prompt has already been read from the port here; `true` marks the manual download.
        // ErrorType is passed on for UpdateFirmware to fill.
        ok = link.UpdateFirmware(szFilename, true, ErrorType);
    } else {
        ErrorType = kLinkNoResponse;
    }
    link.CloseCommPort();
    port.setLineSettings(LineSettings::Baud57600);
    return ok;
}

// Codes other than 4 and 5 get the checksum text. That includes kLinkCancelled (3), so a caller
// has to deal with a cancelled wait before asking for a text.
QString ManualUpdateFailureText(int16_t ErrorType)
{
    switch (ErrorType) {
    case kLinkNoResponse:
        return QStringLiteral("Timed out waiting for Vorantix IV to be powered ON.  Try again.  If this "
                              "problem persists contact Brenmoor for further assistance.");
    case kLinkTransferFailed:
        return QStringLiteral("Error transferring firmware file.  Please try again.  If this problem "
                              "persists contact Brenmoor for further assistance.");
    default:
        return QStringLiteral("Firmware checksum error.  Please try again.  If this problem persists "
                              "contact Brenmoor for further assistance.");
    }
}

// Step 4 has the operator hold CLEAR while powering on, which makes the unit send the prompt
// ManualUpdateFirmware waits for. A number outside 1 to 4 gives a null QString, for which
// isEmpty() is true.
QString ManualUpdateStep(int number)
{
    switch (number) {
    case 1:
        return QStringLiteral("To begin the manual firmware download first turn OFF the Vorantix IV.  Ensure "
                              "that the RS-232 cable is properly attached and that the correct COM Port is "
                              "configured in the Configuration Software.");
    case 2:
        return QStringLiteral("Next, turn the Mode Selector Switch to the BYPASS position.  ");
    case 3:
        return QStringLiteral("Click Next to Continue.");
    case 4:
        return QStringLiteral("Now press and hold the CLEAR button on the Vorantix IV front panel while "
                              "powering ON the Vorantix IV unit.  Continue to hold the CLEAR button without "
                              "releasing it until the \"Upgrading Firmware\" window appears.");
    default:
        return {};
    }
}

QString ManualUpdateWaitingText()
{
    return QStringLiteral("Waiting for the Vorantix IV to respond.");
}

// The device is looked up at each call, so the text can change when an adapter is plugged in. The
// baud rate is fixed text and has to match the line settings in ManualUpdateFirmware.
QString ManualUpdatePortText(int16_t iCommPort)
{
    return QStringLiteral("Port: COM %1 (%2), 9600 baud")
        .arg(iCommPort)
        .arg(SerialPortFacility::resolvePortDevice(iCommPort));
}

OperatorMessage ManualUpdateSuccessMessage()
{
    // The fields are filled by position: the text first, then the title.
    return {QStringLiteral("Firmware Update Successful!  Power the Vorantix IV OFF and back ON to begin using "
                           "the new enhancements."),
            QStringLiteral("Update Successful")};
}

}  // namespace vx
