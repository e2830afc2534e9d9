// The unit's side of the serial protocol as a state machine over
// bytes: received bytes and the time go in, bytes to send come out. It never
// touches the port; UnitServer wires it to the pseudo-terminal.
#pragma once

#include "AdaptiveStage.h"
#include "FilterImage.h"
#include "UnitOptions.h"
#include "UnitState.h"
#include "XmodemReceiver.h"

#include <QByteArray>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace vx::sim {

constexpr int kCommandBaud = 57600;
constexpr int kClearHeldBaud = 9600;
constexpr int kMaxFirmwareBlocks = 4096; // 512 KiB
constexpr int kFilterImageBlocks = kImageSize / kXmodemDataSize; // 1792

class UnitProtocol {
public:
    enum class Mode {
        Idle,             // reading commands
        FilterAsk,        // "Do you want to update the filters? <y/n>" sent
        FilterConfirm,    // "Are you sure ..." sent
        FirmwareAsk,      // "?FWU" banner sent
        FirmwareConfirm,
        Receiving,        // XMODEM receiver running
        ClearWaiting,     // powered on with CLEAR held, waiting to send the prompt
        ClearAsk,
        ClearConfirm,
    };

    UnitProtocol(UnitOptions options, UnitState& state);

    void start(qint64 nowMs);
    // The line speed the program has set (from termios); drives the CLEAR-held path.
    void setLineBaud(int baud, qint64 nowMs);
    // The speed at which this unit is listening now: 57600, or 9600 while CLEAR is held.
    int expectedBaud() const { return m_clearSession ? kClearHeldBaud : kCommandBaud; }

    void receive(const QByteArray& bytes, qint64 nowMs);
    void tick(qint64 nowMs);
    // Bytes whose time has come, in order.
    QByteArray takeOutput(qint64 nowMs);
    bool hasPendingOutput() const { return !m_schedule.empty(); }

    bool hangUpRequested() const { return m_hangUp; }
    bool takeStateChanged();
    QStringList takeLog();
    Mode mode() const { return m_mode; }

    // Reply builders, public for tests.
    static QByteArray firmwareQueryBanner(const QString& reportedVersion);
    static QByteArray firmwareStandbyBanner();
    static QByteArray filterChecksumReport(quint32 sum);
    static QByteArray firmwareChecksumReport(quint32 sum, ChecksumForm form);
    static quint8 coefficientByte(double coefficient, int zoom);

private:
    void receiveByte(char byte, qint64 nowMs);
    void commandByte(char byte, qint64 nowMs);
    void promptByte(char byte, qint64 nowMs);
    void execute(const QByteArray& command, qint64 nowMs);
    void sendText(const QByteArray& text, qint64 nowMs, qint64 extraDelayMs = 0);
    void sendControl(const QByteArray& bytes, qint64 nowMs);
    void enterIdle();
    void startReceiver(bool firmware, qint64 nowMs);
    void pumpReceiver(qint64 nowMs);
    void finishTransfer(qint64 nowMs);
    void leavePrompt(qint64 nowMs);
    void armClearPrompt(qint64 nowMs);
    QByteArray coefficientReply(int zoom, qint64 nowMs, bool faulty);
    void log(const QString& line);
    void trace(const QString& line);

    UnitOptions m_options;
    UnitState& m_state;
    Mode m_mode = Mode::Idle;
    QByteArray m_command;
    qint64 m_lastCommandByteMs = 0;
    qint64 m_promptSinceMs = 0;
    qint64 m_absorbNoUntilMs = -1;
    std::unique_ptr<XmodemReceiver> m_receiver;
    bool m_receivingFirmware = false;
    bool m_clearSession = false;
    bool m_releaseClearPending = false; // leave the CLEAR path once the last reply has gone
    int m_lineBaud = 0;
    qint64 m_clearArmSinceMs = -1;
    bool m_hangUp = false;
    bool m_stateChanged = false;
    QStringList m_log;
    std::vector<std::pair<qint64, QByteArray>> m_schedule; // (due time, bytes), due times ascending
    int m_garbageCounter = 0;
    int m_coefficientRequests = 0; // "?VRX" requests so far, for --vrx-good
    int m_commandsIgnored = 0;     // for --ignore-first

    // The running configuration, decoded from the stored image.
    std::optional<ImageCheck> m_image;
    std::map<int, std::unique_ptr<AdaptiveStage>> m_adaptive; // key configuration * 2 + stage
    std::map<int, qint64> m_lastAdvanceMs;
};

} // namespace vx::sim
