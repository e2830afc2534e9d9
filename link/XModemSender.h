#pragma once
// Sender side of XMODEM in its checksum form, as a state machine over the
// receiver's answers. It never touches a port: the caller writes what it returns
// and feeds back each answer it reads (all input waiting at that moment).
//
// Block: SOH, number mod 256 (first block 1), 255 - number, 128 data bytes, the
// sum of the data bytes mod 256. A block is sent at most 10 times, the end of
// transmission (EOT) too; an answer counts as accepted only when it holds ACK.
// Other control characters (a request for the CRC form, a cancel) count as refusals.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace vx {

inline constexpr char kXModemSOH = 0x01;
inline constexpr char kXModemEOT = 0x04;
inline constexpr char kXModemACK = 0x06;
inline constexpr char kXModemNAK = 0x15;
constexpr int kXModemDataSize = 128;
constexpr int kXModemBlockSize = 132;
constexpr int kXModemMaxSends = 10;

// Blocks for a byte count: count / 128 rounded to the nearest whole number, a half
// to the even neighbour (so a 19-byte header alone rounds away).
int XModemBlockCount(int64_t byteCount);
// The 132 bytes of block `blockNumber` (1-based) around 128 data bytes.
QByteArray MakeXModemBlock(int blockNumber, QByteArrayView data);

class XModemSender {
public:
    enum class Phase { WaitingForReceiver, SendingBlock, SendingEnd, Done, Failed };

    // Fills `data` with the 128 data bytes of block j (1-based); false on a read error.
    using BlockSource = std::function<bool(int blockNumber, QByteArray& data)>;

    XModemSender(int blockCount, BlockSource source);

    // While waiting for the receiver: one read of input. Returns the first thing to
    // send (block 1, or EOT for an empty range) once the input holds NAK, else nothing.
    QByteArray onReceiverInput(QByteArrayView input);
    // After a send: the answer read. Returns the next bytes to send (the same block
    // again, the next block, or EOT); nothing once Done or Failed.
    QByteArray onAnswer(QByteArrayView answer);

    Phase phase() const { return m_phase; }
    int blockCount() const { return m_blockCount; }
    // Blocks acknowledged so far.
    int blocksDone() const { return m_blocksDone; }
    // Sends of the block (or EOT) in flight.
    int sends() const { return m_sends; }
    // Sum of every data byte placed in a block (padding included), each counted once.
    uint64_t byteSum() const { return m_byteSum; }

private:
    QByteArray startBlock(int blockNumber);
    QByteArray startEnd();

    int m_blockCount;
    BlockSource m_source;
    Phase m_phase = Phase::WaitingForReceiver;
    int m_blocksDone = 0;
    int m_sends = 0;
    QByteArray m_inFlight;
    uint64_t m_byteSum = 0;
};

// Reads the data of blocks from a file range the way the transfer sends it: bytes
// from the 1-based position `startingByte` up to position `lastByte` (and the file's
// end), then zeros to fill the last block. One block is read at a time.
class XModemFileSource {
public:
    XModemFileSource(QString path, int64_t startingByte, int64_t lastByte);
    bool open();
    bool readBlock(int blockNumber, QByteArray& data);

private:
    QString m_path;
    int64_t m_startingByte;
    int64_t m_lastByte;
    struct FileHolder;
    std::shared_ptr<FileHolder> m_file;
};

}  // namespace vx
