// Receiving side of checksum XMODEM (128-byte blocks, 8-bit arithmetic sum), as the
// unit runs it after "Standing by to receive transfer...". Bytes and time go in,
// control characters come out; it never touches the port.
#pragma once

#include <QByteArray>
#include <QString>

namespace vx::sim {

constexpr char kSoh = 0x01;
constexpr char kEot = 0x04;
constexpr char kAck = 0x06;
constexpr char kNak = 0x15;
constexpr char kCan = 0x18;
constexpr int kXmodemDataSize = 128;
constexpr int kXmodemBlockSize = 3 + kXmodemDataSize + 1;

// Why the receiver waits as it does: the program swallows the first NAKs in the read
// window of the stand-by reply (up to 5 s) and then waits up to 10 s for one, so the
// receiver repeats NAK every second until the first block comes.
constexpr qint64 kFirstNakDelayMs = 1000;
constexpr qint64 kNakRepeatMs = 1000;
constexpr qint64 kFirstBlockPatienceMs = 60000;
constexpr qint64 kBlockTimeoutMs = 10000;     // silence after the first block -> NAK
constexpr qint64 kInterCharTimeoutMs = 1000;  // a block that stalls half-way -> purge, NAK
constexpr int kMaxConsecutiveErrors = 10;

struct XmodemFaults {
    int nakBlock = 0;        // 1-based count of the block in the transfer
    int nakCount = 0;
    int dropAckBlock = 0;
    int hangupAfterBlock = 0;
};

class XmodemReceiver {
public:
    enum class Status { WaitingForFirstBlock, Receiving, Complete, Aborted, HangUp };

    XmodemReceiver(qint64 nowMs, int maxBlocks, XmodemFaults faults = {});

    void receive(char byte, qint64 nowMs);
    void tick(qint64 nowMs);
    QByteArray takeOutput();

    Status status() const { return m_status; }
    bool finished() const { return m_status == Status::Complete || m_status == Status::Aborted || m_status == Status::HangUp; }
    QByteArray data() const { return m_data; }
    int blocksAccepted() const { return m_accepted; }
    QString abortReason() const { return m_abortReason; }
    // True when the sender abandoned before the first block with "n" (the "nnn" of a cancel).
    bool abandonedByOperator() const { return m_abandoned; }
    // True when a '?' came where a block should begin: the byte starts a command.
    bool interruptedByCommand() const { return m_interruptedByCommand; }

private:
    void handleBlock(qint64 nowMs);
    void nak(qint64 nowMs);
    void abort(const QString& reason, bool sendCancel);

    Status m_status = Status::WaitingForFirstBlock;
    XmodemFaults m_faults;
    int m_maxBlocks;
    QByteArray m_block;       // block being collected, SOH first
    QByteArray m_data;
    QByteArray m_output;
    int m_accepted = 0;
    int m_errors = 0;
    int m_faultNaksSent = 0;
    bool m_ackDropped = false;
    bool m_abandoned = false;
    bool m_interruptedByCommand = false;
    qint64 m_startMs;
    qint64 m_nextNakMs;
    qint64 m_lastActivityMs;  // last complete block or NAK (block time-out)
    qint64 m_lastByteMs;      // last byte of a partial block (inter-character time-out)
    QString m_abortReason;
};

} // namespace vx::sim
