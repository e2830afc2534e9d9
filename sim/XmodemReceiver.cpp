#include "XmodemReceiver.h"

namespace vx::sim {

XmodemReceiver::XmodemReceiver(qint64 nowMs, int maxBlocks, XmodemFaults faults)
    : m_faults(faults)
    , m_maxBlocks(maxBlocks)
    , m_startMs(nowMs)
    , m_nextNakMs(nowMs + kFirstNakDelayMs)
    , m_lastActivityMs(nowMs)
    , m_lastByteMs(nowMs)
{
}

QByteArray XmodemReceiver::takeOutput()
{
    QByteArray out;
    out.swap(m_output);
    return out;
}

void XmodemReceiver::abort(const QString& reason, bool sendCancel)
{
    if (sendCancel)
        m_output.append(kCan).append(kCan);
    m_status = Status::Aborted;
    m_abortReason = reason;
}

void XmodemReceiver::nak(qint64 nowMs)
{
    m_output.append(kNak);
    m_lastActivityMs = nowMs;
    if (++m_errors >= kMaxConsecutiveErrors)
        abort(QStringLiteral("%1 errors in a row").arg(m_errors), true);
}

void XmodemReceiver::receive(char byte, qint64 nowMs)
{
    if (finished())
        return;
    if (!m_block.isEmpty()) {
        m_block.append(byte);
        m_lastByteMs = nowMs;
        if (m_block.size() == kXmodemBlockSize)
            handleBlock(nowMs);
        return;
    }
    switch (byte) {
    case kSoh:
        m_block.append(byte);
        m_lastByteMs = nowMs;
        break;
    case kEot:
        if (m_status == Status::WaitingForFirstBlock) {
            // Nothing was sent: an empty transfer; acknowledge and end.
        }
        m_output.append(kAck);
        m_status = Status::Complete;
        break;
    case kCan:
        abort(QStringLiteral("sender cancelled"), false);
        break;
    case 'n':
    case 'N':
        // The program's "nnn" after a cancel: the pending update is abandoned.
        m_abandoned = true;
        abort(QStringLiteral("abandoned with \"n\""), false);
        break;
    case '?':
        // A command where a block should begin: the program has given up on this transfer
        // (it closed the port after a failure) and is talking to the unit again.
        m_interruptedByCommand = true;
        abort(QStringLiteral("a command arrived instead of a block"), false);
        break;
    default:
        break; // line noise between blocks is ignored; the time-outs recover
    }
}

void XmodemReceiver::handleBlock(qint64 nowMs)
{
    const QByteArray block = m_block;
    m_block.clear();
    const quint8 number = quint8(block.at(1));
    const quint8 complement = quint8(block.at(2));
    quint8 sum = 0;
    for (int i = 3; i < 3 + kXmodemDataSize; ++i)
        sum = quint8(sum + quint8(block.at(i)));
    if (quint8(number + complement) != 0xFF || sum != quint8(block.at(kXmodemBlockSize - 1))) {
        nak(nowMs);
        return;
    }
    const quint8 expected = quint8((m_accepted + 1) & 0xFF);
    if (number == quint8(expected - 1) && m_accepted > 0) {
        // Duplicate: our ACK was lost; acknowledge again and keep the data once.
        m_output.append(kAck);
        m_lastActivityMs = nowMs;
        m_errors = 0;
        return;
    }
    if (number != expected) {
        abort(QStringLiteral("block %1 out of sequence (expected %2)").arg(number).arg(expected), true);
        return;
    }
    const int ordinal = m_accepted + 1;
    if (ordinal == m_faults.nakBlock && m_faultNaksSent < m_faults.nakCount) {
        ++m_faultNaksSent;
        m_output.append(kNak); // fault injection: refuse a good block
        m_lastActivityMs = nowMs;
        return;
    }
    if (ordinal > m_maxBlocks) {
        abort(QStringLiteral("more than %1 blocks").arg(m_maxBlocks), true);
        return;
    }
    m_data.append(block.mid(3, kXmodemDataSize));
    m_accepted = ordinal;
    m_status = Status::Receiving;
    m_errors = 0;
    m_lastActivityMs = nowMs;
    if (ordinal == m_faults.dropAckBlock && !m_ackDropped) {
        m_ackDropped = true; // fault injection: the sender will time out and repeat it
        return;
    }
    m_output.append(kAck);
    if (ordinal == m_faults.hangupAfterBlock)
        m_status = Status::HangUp;
}

void XmodemReceiver::tick(qint64 nowMs)
{
    if (finished())
        return;
    if (!m_block.isEmpty()) {
        if (nowMs - m_lastByteMs >= kInterCharTimeoutMs) {
            m_block.clear(); // a stalled block: purge and ask again
            nak(nowMs);
        }
        return;
    }
    if (m_status == Status::WaitingForFirstBlock) {
        if (nowMs - m_startMs >= kFirstBlockPatienceMs) {
            abort(QStringLiteral("no block within %1 s").arg(kFirstBlockPatienceMs / 1000), false);
            return;
        }
        if (nowMs >= m_nextNakMs) {
            m_output.append(kNak);
            m_nextNakMs = nowMs + kNakRepeatMs;
        }
        return;
    }
    if (nowMs - m_lastActivityMs >= kBlockTimeoutMs)
        nak(nowMs);
}

} // namespace vx::sim
