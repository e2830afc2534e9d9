#pragma once
// The device commands the operator starts: programming the unit, the three panel
// lock Utilities, the lock dialog's level retrieval and the manual firmware update.
// They speak to the operator only through an Operator (message boxes with the
// program's exact texts) and show progress through a TransferView, so the windows,
// the command-line tool and the tests all run the same logic.

#include "CommLink.h"

#include "config/ConfigurationTable.h"
#include "config/Operator.h"

#include <QString>

#include <array>
#include <functional>

namespace vx {

// The line break inside the unit operations' messages.
inline const QString kCR = QStringLiteral("\r");

// Where the firmware file is looked for: the program's folder, then its data folder
// (the manual update looks in the current directory first).
QString AutomaticFirmwarePath();
QString ManualFirmwarePath();

struct OperatorMessage {
    QString text;
    QString title;
};

// The critical box a failed automatic firmware update shows, by its ErrorType.
OperatorMessage FirmwareFailureMessage(int16_t ErrorType);

// Caption of configuration 0..6 as its tab shows it.
QString ConfigurationCaption(int configuration);

struct ProgrammingRun {
    Operator& op;
    TransferView* view = nullptr;      // the transfer window of this run, shown from step 4
    MainWindowHooks* mainWindow = nullptr;
    QString firmwarePath;              // empty: AutomaticFirmwarePath()
    QString imagePath;                 // empty: "Filter.bin" in the current directory
    QString portDevice;                // a device path to use instead of the COMn ports
};

enum class ProgrammingOutcome { Declined, Succeeded, Failed };

// The whole programming sequence, from the "Program All Filters?" question to the
// final message. Normalises every record of `model`; iCommPort follows the port search.
ProgrammingOutcome ProgramVorantix(Model& model, ProgrammingRun& run);

// Panel lock Utilities: unlock, lock the mode switch, lock everything, at the
// position and levels the unit reports. The port stays open after a successful search.
enum class PanelCommand { Unlock, LockModeSwitch, LockAll };
bool RunPanelCommand(PanelCommand command, CommLink& link, Operator& op,
                     MainWindowHooks* mainWindow = nullptr);

// The lock dialog's Retrieve: on success `levels` receives the unit's levels
// (unchanged when the unit's levels are locked, with the warning shown).
bool RetrieveLevelSettings(CommLink& link, Operator& op, std::array<int16_t, 2>& levels);

// What the manual firmware window shows while ManualUpdateFirmware runs.
class ManualUpdateView {
public:
    virtual ~ManualUpdateView() = default;
    virtual void setCountdown(const QString&) {}
    virtual void setCountdownVisible(bool) {}
    virtual void setFirmwareInfo(const QString&) {}
    virtual void setCancelEnabled(bool) {}
    virtual void showTransferWindow() {}
    // True once the operator closed the window while the unit was awaited.
    virtual bool cancelRequested() { return false; }
};

constexpr int16_t kManualWaitTenths = 400;

// Waits (40 s) at 9600 baud for the unit's own update prompt, then sends the firmware
// with UpdateFirmware. The port is closed and set back to 57600 baud afterwards.
bool ManualUpdateFirmware(CommLink& link, const QString& szFilename, int16_t& ErrorType,
                          ManualUpdateView* view = nullptr);
// FirmwareInfoLabel's text after a failed manual update.
QString ManualUpdateFailureText(int16_t ErrorType);
// The manual update window's numbered instructions, steps 1 to 4 (empty otherwise),
// its status text while the unit is awaited, and its success box.
QString ManualUpdateStep(int number);
QString ManualUpdateWaitingText();
// Where the unit is awaited: "Port: COM 1 (/dev/ttyUSB0), 9600 baud", the device the
// port leads to now.
QString ManualUpdatePortText(int16_t iCommPort);
OperatorMessage ManualUpdateSuccessMessage();

}  // namespace vx
