#pragma once
// Shared by the fuzz targets: a failed property stops the run like a crash, so
// libFuzzer keeps the input that broke it; and a reader that splits one input into
// the pieces a target needs (lengths, choices, chunks) without wasting bytes.

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vx::fuzz {

[[noreturn]] inline void fail(const char* what, const char* file, int line)
{
    std::fprintf(stderr, "%s:%d: property broken: %s\n", file, line, what);
    std::fflush(stderr);
    std::abort();
}

#define VX_FUZZ_REQUIRE(condition)                                 \
    do {                                                           \
        if (!(condition))                                          \
            ::vx::fuzz::fail(#condition, __FILE__, __LINE__);      \
    } while (false)

// Takes pieces off the front of an input. Past the end every read gives zeros or
// empty pieces, so a target never has to check what is left.
class Input {
public:
    Input(const uint8_t* data, size_t size) : m_data(reinterpret_cast<const char*>(data)), m_size(qsizetype(size)) {}

    bool empty() const { return m_pos >= m_size; }
    qsizetype remaining() const { return m_size - m_pos; }

    uint8_t byte() { return m_pos < m_size ? uint8_t(m_data[m_pos++]) : 0; }
    uint16_t word() { return uint16_t(byte() | (byte() << 8)); }
    uint32_t quad() { return uint32_t(word()) | (uint32_t(word()) << 16); }

    // Up to `length` bytes.
    QByteArrayView take(qsizetype length)
    {
        const qsizetype n = std::min(length, remaining());
        const QByteArrayView piece(m_data + m_pos, n);
        m_pos += n;
        return piece;
    }
    QByteArrayView rest() { return take(remaining()); }

private:
    const char* m_data;
    qsizetype m_size;
    qsizetype m_pos = 0;
};

// A device that returns at most `step` bytes per read, as a pipe or a slow disk may: a
// reader must give the same result as over the whole bytes at once.
class TrickleDevice : public QIODevice {
public:
    TrickleDevice(QByteArray bytes, qint64 step) : m_bytes(std::move(bytes)), m_step(std::max<qint64>(step, 1)) {}
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return qint64(m_bytes.size()) - m_pos + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* out, qint64 maxSize) override
    {
        const qint64 n = std::min({maxSize, m_step, qint64(m_bytes.size()) - m_pos});
        if (n <= 0)
            return m_pos >= m_bytes.size() ? -1 : 0;
        std::memcpy(out, m_bytes.constData() + m_pos, size_t(n));
        m_pos += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_step;
    qint64 m_pos = 0;
};

}  // namespace vx::fuzz
