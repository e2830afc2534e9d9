// Test-side helpers for the virtual unit tests: a raw POSIX serial line on the pty
// slave (not the program's link code), a minimal XMODEM sender, and a coefficient
// image built from the image layout.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace vx::test {

// One open end of the serial line, as a program would hold it.
class Line {
public:
    Line() = default;
    explicit Line(const QString& path, speed_t speed = B57600) { open(path, speed); }
    ~Line() { close(); }
    Line(const Line&) = delete;
    Line& operator=(const Line&) = delete;

    bool open(const QString& path, speed_t speed = B57600)
    {
        m_fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (m_fd < 0)
            return false;
        setSpeed(speed);
        ::tcflush(m_fd, TCIFLUSH);
        return true;
    }
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }

    void setSpeed(speed_t speed)
    {
        termios tio {};
        ::tcgetattr(m_fd, &tio);
        ::cfmakeraw(&tio);
        tio.c_cflag |= CLOCAL | CREAD;
        ::cfsetispeed(&tio, speed);
        ::cfsetospeed(&tio, speed);
        ::tcsetattr(m_fd, TCSANOW, &tio);
    }
    void discardInput() { ::tcflush(m_fd, TCIFLUSH); }

    bool write(const QByteArray& bytes)
    {
        qsizetype done = 0;
        QElapsedTimer timer;
        timer.start();
        while (done < bytes.size() && timer.elapsed() < 5000) {
            const ssize_t n = ::write(m_fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (n > 0)
                done += n;
            else if (n < 0 && errno != EAGAIN)
                return false;
            else
                ::usleep(1000);
        }
        return done == bytes.size();
    }

    // Reads for the whole time (like a read window with responseSize 0).
    QByteArray readFor(int ms) { return readUntil([](const QByteArray&) { return false; }, ms); }
    // Reads until `count` bytes have arrived or the time is up.
    QByteArray readCount(int count, int timeoutMs)
    {
        return readUntil([count](const QByteArray& r) { return r.size() >= count; }, timeoutMs);
    }
    // Reads until `phrase` is in the text or the time is up.
    QByteArray readPhrase(const QByteArray& phrase, int timeoutMs)
    {
        return readUntil([&phrase](const QByteArray& r) { return r.contains(phrase); }, timeoutMs);
    }

    template<typename Done>
    QByteArray readUntil(Done done, int timeoutMs)
    {
        QByteArray received;
        QElapsedTimer timer;
        timer.start();
        m_hangUp = false;
        while (!done(received)) {
            const qint64 left = timeoutMs - timer.elapsed();
            if (left <= 0)
                break;
            pollfd p {m_fd, POLLIN, 0};
            ::poll(&p, 1, int(std::min<qint64>(left, 50)));
            if (p.revents & POLLIN) {
                char buffer[8192];
                const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
                if (n > 0)
                    received.append(buffer, n);
                else if (n == 0 || (n < 0 && errno != EAGAIN)) {
                    m_hangUp = true;
                    break;
                }
            } else if (p.revents & (POLLHUP | POLLERR)) {
                m_hangUp = true;
                break;
            }
        }
        return received;
    }
    bool sawHangUp() const { return m_hangUp; }

private:
    int m_fd = -1;
    bool m_hangUp = false;
};

constexpr char kSoh = 0x01, kEot = 0x04, kAck = 0x06, kNak = 0x15;

inline QByteArray xmodemBlock(int number, const QByteArray& data128)
{
    QByteArray block;
    block.append(kSoh).append(char(number & 0xFF)).append(char(255 - (number & 0xFF)));
    block += data128;
    quint8 sum = 0;
    for (char c : data128)
        sum = quint8(sum + quint8(c));
    block.append(char(sum));
    return block;
}

inline quint32 byteSum(const QByteArray& data)
{
    quint32 sum = 0;
    for (char c : data)
        sum += quint8(c);
    return sum;
}

// What the sender saw for each block: the answers to each send, in order.
struct SendLog {
    bool ok = false;
    std::vector<QByteArray> answers; // one per send, all blocks in order, EOT last
    int sends = 0;
};

// A small checksum-XMODEM sender like the program's: waits for NAK, sends
// each block until ACK (at most 10 times), then EOT until ACK.
inline SendLog xmodemSend(Line& line, const QByteArray& data, int answerTimeoutMs = 3000)
{
    SendLog log;
    const QByteArray start = line.readPhrase(QByteArray(1, kNak), 12000);
    if (!start.contains(kNak))
        return log;
    const int blocks = int((data.size() + 127) / 128);
    for (int j = 1; j <= blocks; ++j) {
        QByteArray chunk = data.mid((j - 1) * 128, 128);
        chunk.append(QByteArray(128 - chunk.size(), 0));
        const QByteArray block = xmodemBlock(j, chunk);
        bool acked = false;
        for (int attempt = 0; attempt < 10 && !acked; ++attempt) {
            line.write(block);
            ++log.sends;
            const QByteArray answer = line.readCount(1, answerTimeoutMs);
            log.answers.push_back(answer);
            if (line.sawHangUp())
                return log;
            acked = answer.contains(kAck);
        }
        if (!acked)
            return log;
    }
    for (int attempt = 0; attempt < 10; ++attempt) {
        line.write(QByteArray(1, kEot));
        const QByteArray answer = line.readCount(1, answerTimeoutMs);
        log.answers.push_back(answer);
        if (answer.contains(kAck)) {
            log.ok = true;
            return log;
        }
    }
    return log;
}

// --- coefficient image built here from the layout ---

inline void put16(QByteArray& b, int at, int v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char((v >> 8) & 0xFF);
}

inline void put32(QByteArray& b, int at, qint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((quint32(v) >> (8 * i)) & 0xFF);
}

struct TestStage {
    int kind = 3;         // 1, 2 adaptive; 3 fixed
    int algorithm = 1;    // header byte 1
    int taps = 0;
    int span = 2;
    int rate = 8;
    int flags = 0x02;     // "Auto"
    std::vector<double> coefficients; // fixed stages
};

inline QByteArray stageSection(const TestStage& s)
{
    QByteArray section(40 + 4 * s.taps, 0);
    section[0] = char(s.kind);
    section[1] = char(s.algorithm);
    put16(section, 4, s.taps);
    put16(section, 6, s.span);
    put16(section, 8, s.rate);
    section[12] = char(s.flags);
    put16(section, 18, 4095);
    if (s.kind == 3)
        for (int k = 0; k < s.taps && k < int(s.coefficients.size()); ++k)
            put32(section, 40 + 4 * k, qint32(std::nearbyint(s.coefficients[k] * 2147483647.0)));
    return section;
}

inline QByteArray configurationBlock(const std::vector<TestStage>& stages)
{
    QByteArray block = "VORANTIX";
    for (const TestStage& s : stages)
        block += stageSection(s);
    block.append(QByteArray(32768 - block.size(), 0));
    return block;
}

// Lowpass-like fixed taps whose bytes are easy to predict: c[k] = 0.5^(k+1), and a few signs.
inline std::vector<double> decayingTaps(int taps)
{
    std::vector<double> c(taps, 0.0);
    for (int k = 0; k < taps && k < 12; ++k)
        c[k] = (k % 2 ? -1.0 : 1.0) * std::pow(0.5, k + 1);
    return c;
}

// Seven configurations like the factory defaults plus two designed fixed stages:
// 0: 1-ch adaptive 1024 taps; 1: 2-ch adaptive 1800 taps (delay 100); 2: stereo
// linked 1-ch adaptive 1024 + 1024; 3: fixed 3600 taps decaying; 4: series fixed
// 1000 + fixed 2600 (pass thru); 5, 6: pass thru 3600.
inline QByteArray makeTestImage()
{
    QByteArray image;
    std::vector<double> passThru(3600, 0.0);
    passThru[0] = 1.0;
    std::vector<double> passThru2600(2600, 0.0);
    passThru2600[0] = 1.0;
    image += configurationBlock({TestStage {1, 1, 1024, 2, 8, 0x23, {}}});
    image += configurationBlock({TestStage {2, 1, 1800, 100, 16, 0x33, {}}});
    image += configurationBlock({TestStage {1, 0x11, 1024, 2, 8, 0x23, {}}, TestStage {1, 0x11, 1024, 2, 8, 0x23, {}}});
    image += configurationBlock({TestStage {3, 1, 3600, 2, 8, 0, decayingTaps(3600)}});
    image += configurationBlock({TestStage {3, 1, 1000, 2, 8, 0x04, decayingTaps(1000)},
                                 TestStage {3, 1, 2600, 2, 8, 0x04, passThru2600}});
    image += configurationBlock({TestStage {3, 1, 3600, 2, 8, 0, passThru}});
    image += configurationBlock({TestStage {3, 1, 3600, 2, 8, 0, passThru}});
    return image;
}

} // namespace vx::test
