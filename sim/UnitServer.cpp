#include "UnitServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace vx::sim {

namespace {
constexpr int kBitsPerByte = 10; // start + 8 data + stop
constexpr int kIdlePollMs = 10;
constexpr int kBusyPollMs = 1;

qint64 nowUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

int baudOfSpeed(unsigned speed)
{
    switch (speed) {
    case B1200: return 1200;
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    case B230400: return 230400;
    default: return 0;
    }
}

char garble(char byte)
{
    // A receiver sampling at the wrong rate sees framing noise; high bit set so that
    // the noise never spells protocol text.
    return char(((quint8(byte) * 37u + 0x5Bu) & 0xFFu) | 0x80u);
}

UnitServer::UnitServer(const UnitOptions& options, UnitState& state, UnitProtocol& protocol)
    : m_options(options)
    , m_state(state)
    , m_protocol(protocol)
{
}

UnitServer::~UnitServer()
{
    close();
}

bool UnitServer::open(QString* error)
{
    auto fail = [error](const QString& what) {
        if (error)
            *error = what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    };
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0)
        return fail(QStringLiteral("posix_openpt"));
    if (::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
        return fail(QStringLiteral("grantpt/unlockpt"));
    const char* name = ::ptsname(m_master);
    if (!name)
        return fail(QStringLiteral("ptsname"));
    m_slavePath = QString::fromLocal8Bit(name);
    m_heldSlave = ::open(name, O_RDWR | O_NOCTTY);
    if (m_heldSlave < 0)
        return fail(QStringLiteral("open %1").arg(m_slavePath));
    // Raw line at the unit's own speed (the program sets its own when it opens).
    termios tio {};
    if (::tcgetattr(m_heldSlave, &tio) != 0)
        return fail(QStringLiteral("tcgetattr"));
    ::cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    const speed_t initial = m_options.clearHeld ? B38400 : B57600;
    ::cfsetispeed(&tio, initial);
    ::cfsetospeed(&tio, initial);
    if (::tcsetattr(m_heldSlave, TCSANOW, &tio) != 0)
        return fail(QStringLiteral("tcsetattr"));
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);

    if (!m_options.linkPath.isEmpty()) {
        const QFileInfo link(m_options.linkPath);
        QDir().mkpath(link.absolutePath());
        if (link.exists() || link.isSymLink()) {
            QString refusal;
            if (!mayReplaceLink(&refusal)) {
                if (error)
                    *error = refusal;
                return false;
            }
            if (!QFile::remove(m_options.linkPath))
                return fail(QStringLiteral("cannot replace --link %1").arg(m_options.linkPath));
        }
        if (::symlink(name, QFile::encodeName(m_options.linkPath).constData()) != 0)
            return fail(QStringLiteral("symlink %1").arg(m_options.linkPath));
        m_linked = true;
    }
    return true;
}

bool UnitServer::mayReplaceLink(QString* refusal) const
{
    const QFileInfo link(m_options.linkPath);
    if (link.isDir() && !link.isSymLink()) {
        *refusal = QStringLiteral("--link %1 is a folder; give the path of the link to make").arg(m_options.linkPath);
        return false;
    }
    if (m_options.replaceLink)
        return true;
    // A link to a pseudo-terminal that is gone is what a killed unit leaves behind; it
    // names nothing anyone could use. Anything else may be the operator's own mapping
    // (an adapter, another unit that runs) and stays.
    const QString target = link.isSymLink() ? link.symLinkTarget() : QString();
    if (target.startsWith(QLatin1String("/dev/pts/")) && !QFileInfo::exists(target))
        return true;
    const QString what = link.isSymLink() ? QStringLiteral("a link to %1").arg(target) : QStringLiteral("a file");
    *refusal = QStringLiteral("--link %1 exists (%2) and is not a link this unit made; it is left as it is. "
                              "Choose another path, or add --replace to replace it.")
                   .arg(m_options.linkPath, what);
    return false;
}

void UnitServer::close()
{
    if (m_linked) {
        // Only the link this unit made: whatever was put there meanwhile stays.
        const QFileInfo link(m_options.linkPath);
        if (link.isSymLink() && link.symLinkTarget() == m_slavePath)
            QFile::remove(m_options.linkPath);
        m_linked = false;
    }
    if (m_master >= 0) {
        ::close(m_master);
        m_master = -1;
    }
    if (m_heldSlave >= 0) {
        ::close(m_heldSlave);
        m_heldSlave = -1;
    }
}

namespace {
// The kernel's termios2, for a program that set its speed with BOTHER (any baud number).
struct KernelTermios2 {
    tcflag_t c_iflag, c_oflag, c_cflag, c_lflag;
    cc_t c_line;
    cc_t c_cc[19];
    speed_t c_ispeed, c_ospeed;
};
constexpr tcflag_t kCbaudMask = 0010017; // CBAUD, BOTHER included (linux/termbits.h)
constexpr tcflag_t kBother = 0010000;
} // namespace

int UnitServer::currentBaud() const
{
    // Linux pty pairs share one termios: on the master it reads what the program set.
    termios tio {};
    if (::tcgetattr(m_master, &tio) != 0)
        return 0;
    if ((tio.c_cflag & kCbaudMask) == kBother) {
        KernelTermios2 tio2 {};
        if (::ioctl(m_master, _IOR('T', 0x2A, KernelTermios2), &tio2) == 0)
            return int(tio2.c_ospeed);
        return 0;
    }
    return baudOfSpeed(::cfgetospeed(&tio));
}

void UnitServer::saveState()
{
    if (m_options.stateDir.isEmpty())
        return;
    QString error;
    if (!m_state.save(m_options.stateDir, &error))
        std::fprintf(stderr, "vorantix-unit: %s\n", qPrintable(error));
}

void UnitServer::flushLog()
{
    for (const QString& line : m_protocol.takeLog())
        std::fprintf(stderr, "vorantix-unit: %s\n", qPrintable(line));
    std::fflush(stderr);
}

int UnitServer::run(int stopFd)
{
    char buffer[4096];
    int lastBaud = -1;
    while (true) {
        const bool busy = !m_inbound.empty() || !m_outbound.isEmpty() || m_protocol.hasPendingOutput();
        // Paced bytes leave and arrive on their own due times: sleep exactly until the
        // next one (a millisecond poll grid would add up to a byte's worth of delay to
        // every block), and do not ask for POLLOUT, which a pty master nearly always
        // reports and which would spin while output waits for its time.
        qint64 waitUs = (busy ? kBusyPollMs : kIdlePollMs) * 1000;
        if (m_options.pace) {
            const qint64 now = nowUs();
            if (!m_inbound.empty())
                waitUs = std::min(waitUs, std::max<qint64>(0, m_inNextUs - now));
            if (!m_outbound.isEmpty())
                waitUs = std::min(waitUs, std::max<qint64>(0, m_outNextUs - now));
        }
        const bool wantWrite = !m_outbound.isEmpty() && !m_options.pace;
        pollfd fds[2] = {{m_master, short(POLLIN | (wantWrite ? POLLOUT : 0)), 0}, {stopFd, POLLIN, 0}};
        const timespec wait {time_t(waitUs / 1000000), long(waitUs % 1000000) * 1000};
        ::ppoll(fds, 2, &wait, nullptr);
        if (fds[1].revents & POLLIN)
            break;

        const qint64 nowMicro = nowUs();
        const qint64 nowMs = nowMicro / 1000;
        // The speed is read after the wait, so bytes written after a change meet the new speed.
        const int baud = currentBaud();
        if (baud != lastBaud) {
            if (m_options.verbose)
                std::fprintf(stderr, "vorantix-unit: line at %d baud\n", baud);
            lastBaud = baud;
        }
        m_protocol.setLineBaud(baud, nowMs);
        const qint64 byteUs = baud > 0 ? qint64(kBitsPerByte) * 1000000 / baud : 1000;
        bool garbled = baud != m_protocol.expectedBaud();
        if (fds[0].revents & POLLIN) {
            const ssize_t n = ::read(m_master, buffer, sizeof buffer);
            for (ssize_t i = 0; i < n; ++i) {
                const char byte = garbled ? garble(buffer[i]) : buffer[i];
                if (m_options.pace) {
                    if (m_inbound.empty())
                        m_inNextUs = std::max(m_inNextUs, nowMicro + byteUs);
                    m_inbound.push_back(byte);
                } else {
                    m_protocol.receive(QByteArray(1, byte), nowMs);
                }
            }
        }
        if (m_options.pace) {
            QByteArray due;
            while (!m_inbound.empty() && m_inNextUs <= nowMicro) {
                due.append(m_inbound.front());
                m_inbound.pop_front();
                m_inNextUs += byteUs;
            }
            if (!due.isEmpty())
                m_protocol.receive(due, nowMs);
        }

        m_protocol.tick(nowMs);
        garbled = baud != m_protocol.expectedBaud(); // the speed the unit speaks these bytes at
        QByteArray out = m_protocol.takeOutput(nowMs);
        if (garbled)
            for (char& c : out)
                c = garble(c);
        if (!out.isEmpty() && m_outbound.isEmpty())
            m_outNextUs = std::max(m_outNextUs, nowMicro);
        m_outbound += out;

        if (!m_outbound.isEmpty()) {
            qsizetype allowed = m_outbound.size();
            if (m_options.pace) {
                allowed = 0;
                while (allowed < m_outbound.size() && m_outNextUs <= nowMicro) {
                    ++allowed;
                    m_outNextUs += byteUs;
                }
            }
            if (allowed > 0) {
                const ssize_t written = ::write(m_master, m_outbound.constData(), size_t(allowed));
                if (written > 0)
                    m_outbound.remove(0, written);
                if (m_options.pace && written < allowed) // give back the credit not used
                    m_outNextUs -= byteUs * (allowed - std::max<ssize_t>(written, 0));
            }
        }

        if (m_protocol.takeStateChanged())
            saveState();
        flushLog();
        if (m_protocol.hangUpRequested() && m_outbound.isEmpty() && !m_protocol.hasPendingOutput()) {
            ::usleep(20000); // let the last ACK reach the far end before the line drops
            std::fprintf(stderr, "vorantix-unit: hung up\n");
            close();
            return 0;
        }
    }
    return 0;
}

} // namespace vx::sim
