/*
 * Opens one serial device chosen by port number and closes it once the line hangs up or the device
 * disappears. The path is settled anew at each open: from the number alone until a mapping is
 * kept, then from that mapping. Received bytes sit partly in QSerialPort's buffer and, in bulk
 * mode, partly in the driver's queue, so counting and reading look in both places, buffer first.
 */
#include "TapscopePort.h"

#include <cerrno>

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace vx::tapscope {

TapscopePort::TapscopePort(QObject* parent) : QObject(parent)
{
    connect(&m_port, &QSerialPort::errorOccurred, this, &TapscopePort::onError);
    connect(&m_port, &QSerialPort::readyRead, this, &TapscopePort::readyRead);
}

TapscopePort::~TapscopePort()
{
    close();
}

void TapscopePort::setPortNumber(int portNumber)
{
    m_portNumber = portNumber;
    // A kept mapping belongs to the old number; dropping it lets the next open resolve the new
    // one.
    m_mappingKept = false;
}

void TapscopePort::keepMapping()
{
    m_keptMapping = mapSerialPort(m_portNumber);
    m_mappingKept = true;
}

QString TapscopePort::devicePath() const
{
    if (!m_mappingKept)
        return resolveSerialPortDevice(m_portNumber);
    if (!m_keptMapping.viaLink)
        return m_keptMapping.device;
    const SerialPortMapping now = mapSerialPort(m_portNumber);
    return now.viaLink ? now.device : m_keptMapping.linkPath;  // a vanished link is a missing device
}

bool TapscopePort::open()
{
    if (m_port.isOpen())
        return true;
    m_refusal = {};
    const QString device = devicePath();
    // devicePath() falls back to the link's own path when the link is gone, so the open is refused
    // here, with the reason stored, before QSerialPort is asked.
    if (m_mappingKept && m_keptMapping.viaLink && device == m_keptMapping.linkPath) {
        m_refusal = describePortRefusal(QSerialPort::DeviceNotFoundError, device, {});
        return false;
    }
    m_port.setPortName(device);
    m_port.setBaudRate(kBaudRate);
    m_port.setDataBits(QSerialPort::Data8);
    m_port.setParity(QSerialPort::NoParity);
    m_port.setStopBits(QSerialPort::OneStop);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    m_port.setReadBufferSize(kReceiveBufferSize);
    if (m_port.open(QIODevice::ReadWrite)) {
        m_port.clearError();
        // setBulkReading() on a closed port can only store the flag, so the choice reaches the
        // line here.
        applyBulkReading();
        return true;
    }
    // The reason is read before clearError(), which would wipe it.
    m_refusal = describePortRefusal(m_port.error(), device, m_port.errorString());
    m_port.clearError();
    return false;
}

void TapscopePort::close()
{
    if (m_port.isOpen())
        m_port.close();
    m_port.clearError();
}

bool TapscopePort::isOpen()
{
    if (serialLineHungUp(m_port))
        m_port.close();
    return m_port.isOpen();
}

void TapscopePort::setBulkReading(bool on)
{
    m_bulk = on;
    applyBulkReading();
}

void TapscopePort::applyBulkReading()
{
    if (!m_port.isOpen())
        return;
    termios tio {};
    const int fd = int(m_port.handle());
    if (::tcgetattr(fd, &tio) != 0)
        return;
    tio.c_cc[VMIN] = m_bulk ? cc_t(kBulkBytes) : 0;
    tio.c_cc[VTIME] = 0;
    ::tcsetattr(fd, TCSANOW, &tio);
    m_port.setReadBufferSize(m_bulk ? 1 : kReceiveBufferSize);
}

qint64 TapscopePort::bytesAvailable()
{
    if (!isOpen())
        return 0;
    // In bulk mode QSerialPort does not count what still waits in the driver: 1 byte buffered and
    // 299 in the queue give 300. A failed ioctl counts as none waiting.
    int waiting = 0;
    if (m_bulk && ::ioctl(int(m_port.handle()), FIONREAD, &waiting) != 0)
        waiting = 0;
    return m_port.bytesAvailable() + waiting;
}

QByteArray TapscopePort::readAll()
{
    if (!m_port.isOpen())
        return {};
    QByteArray bytes = m_port.readAll();
    if (m_bulk)
        bytes += readBelowThreshold();
    return bytes;
}

QByteArray TapscopePort::readBelowThreshold()
{
    // The port is non-blocking: read() takes what is there, however few bytes (VMIN
    // holds back only poll()), and QSerialPort's own buffer was emptied just before, so
    // the order is kept.
    QByteArray bytes;
    char chunk[4096];
    // The size is tested before a read, so full chunks stop at 8 x 4096 = 32768 bytes, just past
    // the limit; the rest waits for the next call.
    while (bytes.size() < kReceiveBufferSize) {
        const ssize_t n = ::read(int(m_port.handle()), chunk, sizeof chunk);
        if (n > 0) {
            bytes.append(chunk, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;  // nothing more now (EAGAIN), or a hang-up the next check reports
    }
    return bytes;
}

void TapscopePort::discardInput()
{
    if (!m_port.isOpen())
        return;
    m_port.readAll();
    m_port.clear(QSerialPort::Input);
}

bool TapscopePort::write(const QByteArray& bytes)
{
    if (!isOpen())
        return false;
    // True means that QSerialPort took all the bytes, not that the unit received them.
    const bool written = m_port.write(bytes) == bytes.size();
    m_port.flush();  // out now, even when the port is closed right after
    return written;
}

void TapscopePort::onError(QSerialPort::SerialPortError error)
{
    // The device went away: Qt would raise this on every pass of the event loop.
    if (error == QSerialPort::ResourceError && m_port.isOpen())
        m_port.close();
}

}  // namespace vx::tapscope
