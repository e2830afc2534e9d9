/*
 * Drives an XMODEM send one answer at a time. onReceiverInput() waits for the opening NAK, then
 * onAnswer() moves on at each ACK or returns the bytes in flight again, until the end mark is
 * acknowledged or the sends run out. startBlock() pulls data through the block source just before
 * a block is first sent. XModemFileSource can serve as that source once its open() has succeeded.
 */
#include "XModemSender.h"

#include <QFile>

#include <algorithm>

namespace vx {

int XModemBlockCount(int64_t byteCount)
{
    if (byteCount <= 0)
        return 0;
    const int64_t whole = byteCount / kXModemDataSize;
    const int64_t rest = byteCount % kXModemDataSize;
    const int64_t half = kXModemDataSize / 2;
    // 192 bytes are 1 block and a half, and 1 is odd, so the result is 2; 320 bytes are 2 and a
    // half, and 2 is even, so it stays 2.
    if (rest > half || (rest == half && (whole % 2) == 1))
        return static_cast<int>(whole + 1);
    return static_cast<int>(whole);
}

QByteArray MakeXModemBlock(int blockNumber, QByteArrayView data)
{
    QByteArray block;
    block.reserve(kXModemBlockSize);
    // The number wraps: block 256 is sent as 0 with complement 255.
    const auto number = static_cast<uint8_t>(blockNumber & 0xFF);
    block.append(kXModemSOH);
    block.append(static_cast<char>(number));
    block.append(static_cast<char>(255 - number));
    uint8_t sum = 0;
    for (int i = 0; i < kXModemDataSize; ++i) {
        // Short data is filled up with zeros, which keeps the block at 132 bytes; bytes past 128
        // are ignored.
        const char b = i < data.size() ? data[i] : char(0);
        block.append(b);
        sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(b));
    }
    block.append(static_cast<char>(sum));
    return block;
}

XModemSender::XModemSender(int blockCount, BlockSource source)
    : m_blockCount(blockCount), m_source(std::move(source))
{
}

QByteArray XModemSender::startBlock(int blockNumber)
{
    QByteArray data;
    // A missing source, a failed read or a wrong size ends the transfer, and the empty result
    // gives the caller nothing to send.
    if (!m_source || !m_source(blockNumber, data) || data.size() != kXModemDataSize) {
        m_phase = Phase::Failed;
        return {};
    }
    for (char b : data)
        m_byteSum += static_cast<uint8_t>(b);
    m_phase = Phase::SendingBlock;
    m_sends = 1;
    m_inFlight = MakeXModemBlock(blockNumber, data);
    return m_inFlight;
}

QByteArray XModemSender::startEnd()
{
    m_phase = Phase::SendingEnd;
    m_sends = 1;
    m_inFlight = QByteArray(1, kXModemEOT);
    return m_inFlight;
}

QByteArray XModemSender::onReceiverInput(QByteArrayView input)
{
    // Once the transfer has started, a late NAK passed here cannot restart it.
    if (m_phase != Phase::WaitingForReceiver || !input.contains(kXModemNAK))
        return {};
    return m_blockCount > 0 ? startBlock(1) : startEnd();
}

QByteArray XModemSender::onAnswer(QByteArrayView answer)
{
    if (m_phase != Phase::SendingBlock && m_phase != Phase::SendingEnd)
        return {};
    // ACK anywhere in the answer wins, even beside a NAK.
    if (answer.contains(kXModemACK)) {
        if (m_phase == Phase::SendingEnd) {
            m_phase = Phase::Done;
            return {};
        }
        ++m_blocksDone;
        return m_blocksDone < m_blockCount ? startBlock(m_blocksDone + 1) : startEnd();
    }
    // m_sends includes the first send, so a block gets nine repeats. An empty answer uses up a
    // send like a refusal does.
    if (m_sends >= kXModemMaxSends) {
        m_phase = Phase::Failed;
        return {};
    }
    ++m_sends;
    return m_inFlight;
}

struct XModemFileSource::FileHolder {
    QFile file;
    int64_t size = 0;
};

XModemFileSource::XModemFileSource(QString path, int64_t startingByte, int64_t lastByte)
    : m_path(std::move(path)), m_startingByte(startingByte), m_lastByte(lastByte)
{
}

bool XModemFileSource::open()
{
    m_file = std::make_shared<FileHolder>();
    m_file->file.setFileName(m_path);
    // Positions are 1-based, so a start below 1 is rejected before the file is opened.
    if (m_startingByte < 1 || !m_file->file.open(QIODevice::ReadOnly)) {
        m_file.reset();
        return false;
    }
    m_file->size = m_file->file.size();
    return true;
}

bool XModemFileSource::readBlock(int blockNumber, QByteArray& data)
{
    if (!m_file)
        return false;
    data = QByteArray(kXModemDataSize, '\0');
    // Position of the block's first byte, then how many real bytes it carries.
    const int64_t first = m_startingByte + int64_t(blockNumber - 1) * kXModemDataSize;
    const int64_t last = std::min(m_lastByte, m_file->size);
    // For bytes 20 to 200 of a longer file, block 1 starts at 20 and carries 128 bytes; block 2
    // starts at 148 and carries 53, leaving 75 zeros.
    const int64_t count = std::clamp<int64_t>(last - first + 1, 0, kXModemDataSize);
    // A block wholly past the range succeeds as all zeros.
    if (count == 0)
        return true;
    // seek() counts from 0, the range from 1.
    if (!m_file->file.seek(first - 1))
        return false;
    return m_file->file.read(data.data(), count) == count;
}

}  // namespace vx
