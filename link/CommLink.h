#pragma once
// The device link's operations on the unit: the serial command exchange, the port
// search, the XMODEM transfer, the filter upload, the panel lock and the firmware
// update. One CommLink owns the port; destroying it closes the port.
//
// Nothing here shows a message: results are Booleans and ErrorType codes, and the
// callers (the programming sequence, the Utilities commands, the windows, the
// command-line tool) choose what to tell the operator. Every wait counts ticks of
// its own TenthsTimer and pumps events, so a window stays alive and Cancel works.

#include "ReadWindow.h"
#include "SerialPortFacility.h"
#include "TransferView.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace vx {

class TenthsTimer;

// ErrorType codes of the link's operations.
enum LinkErrorType : int16_t {
    kLinkNoError = 0,
    kLinkFirmwareFileError = 2,
    kLinkCancelled = 3,
    kLinkNoResponse = 4,
    kLinkTransferFailed = 5,
    kLinkNoFirmwareVersion = 6,
    kLinkFirmwareChecksumMismatch = 7,
    kLinkPortNotOpen = 8,
};

constexpr int kLowestPort = 1;
constexpr int kHighestPort = 9;

// The port number the main window's COM menu selects for a request: 1..9 stand,
// anything else becomes 1.
int16_t ComMenuPort(int requested);

// Mode-switch positions (0 "Bypass" .. 7 "D") and the codes the unit uses for them.
uint8_t ModeSwitchCode(int position);  // positions outside 0..6 give the code of "D"
int ModeSwitchPosition(int code);      // codes not in the table give 7 ("D")

struct LockSettings {
    int16_t PanelLock = 0;
    int16_t ModeSwitch = 0;
    std::array<int16_t, 2> InputLevel{191, 191};  // left, right
};

// The settings in the unit's answer to "?PLR": the four bytes after the "!PL" tag,
// wherever the tag stands in the answer (a lock above 2 reads as 0); nullopt when the
// tag is missing or fewer than four bytes follow it.
std::optional<LockSettings> ParseLockReply(QByteArrayView reply);

class CommLink {
public:
    // `iCommPort` is the session's port number (the model's); the port search updates it.
    explicit CommLink(int16_t& iCommPort, TransferView* view = nullptr);
    ~CommLink();
    CommLink(const CommLink&) = delete;
    CommLink& operator=(const CommLink&) = delete;

    // Set by the transfer window's Cancel button; polled by the long operations.
    bool bDownldCancel = false;

    SerialPortFacility& port() { return m_port; }
    TransferView& view() { return *m_view; }
    int16_t& iCommPort() { return m_iCommPort; }

    // Port state.
    bool OpenCommPort();
    void CloseCommPort();
    bool IsCommPortOpen() const;

    // Command exchange.
    void FlushCommBuffers();
    bool SendCommCommand(const QByteArray& strOutput, const QByteArray& strResponse,
                         int16_t responseSize, QByteArray& strInput, int16_t retries,
                         int16_t timeout);
    bool GetCommResponse(const QByteArray& strResponse, int16_t responseSize, QByteArray& strInput,
                         int16_t timeout);
    // Finds the unit: the selected port first, then COM1..COM9. Leaves the port open on
    // success. Reports each query to the view (searchProgress); Cancel (bDownldCancel)
    // ends it within a tick as a search that found nothing: false, the port closed,
    // iCommPort unchanged.
    bool DetermineCOMMPort();

    // File transfer. `decFinalCheckSum` receives the sum of the data bytes sent.
    bool SendFileXModem(const QString& strFilename, int32_t lStartingByte, int32_t lNumBytesToSend,
                        uint64_t& decFinalCheckSum);
    // Sends the coefficient image (default "Filter.bin" in the current directory).
    bool UploadFilterCoeffs(int16_t& ErrorType);
    void setFilterImagePath(const QString& path) { m_filterImagePath = path; }

    // Panel lock.
    bool RetrieveLockSettings(int16_t& PanelLock, int16_t& ModeSwitch, std::array<int16_t, 2>& InputLevel);
    bool StoreLockSettings(int16_t PanelLock, int16_t ModeSwitch, const std::array<int16_t, 2>& InputLevel);

    // Firmware.
    bool UpdateFirmware(const QString& strFilename, bool isManualDownload, int16_t& ErrorType);
    bool IsFirmwareCurrent(const QString& strFilename, const QByteArray& szFirmwareVersion,
                           bool& isCurrent, int16_t& ErrorType);
    bool IsFirmwareChecksumCorrect(const QString& strFilename, const QByteArray& strInput);
    bool GetFirmwareVersion(QString& szFirmVer);
    // After an update: asks the unit's version ("?FWU", declined) at 57600 baud. True when
    // it is the file's; otherwise ErrorType 7 (another version) or 4 (no answer).
    bool ConfirmFirmwareVersion(const QString& strFilename, int16_t& ErrorType);

private:
    ReadOutcome runReadWindow(TenthsTimer& timer, ReadWindow& window, const char* who);
    bool waitForCommandSent(TenthsTimer& timer);
    bool waitForTransmitDone(TenthsTimer& timer, int16_t tenths, bool honourCancel);
    bool waitForInput(TenthsTimer& timer, int16_t tenths);
    void pump();
    // True while a port search runs and the operator has pressed Cancel.
    bool searchCancelled() const { return m_search && bDownldCancel; }
    // Asks the port the search stands on; true when the unit answered.
    bool askForUnit(PortSearchStep step);

    int16_t& m_iCommPort;
    TransferView m_nullView;
    TransferView* m_view;
    SerialPortFacility m_port;
    QString m_filterImagePath;
    // The port search's step while it runs; each query of SendCommCommand moves it on.
    std::optional<PortSearchStep> m_search;
};

}  // namespace vx
