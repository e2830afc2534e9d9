#include "SerialPortFacility.h"

#include "config/Trace.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <poll.h>

namespace vx {
namespace {

qint32 baudOf(LineSettings settings)
{
    return settings == LineSettings::Baud9600 ? 9600 : 57600;
}

}  // namespace

SerialPortFacility::SerialPortFacility(QObject* parent) : QObject(parent)
{
    connect(&m_port, &QSerialPort::errorOccurred, this, &SerialPortFacility::onError);
}

SerialPortFacility::~SerialPortFacility()
{
    close();
}

QString SerialPortFacility::portsFolder()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/vorantix/ports");
}

QString SerialPortFacility::resolvePortDevice(int portNumber)
{
    const QFileInfo link(portsFolder() + QStringLiteral("/COM%1").arg(portNumber));
    if (link.isSymLink())
        return link.symLinkTarget();
    return QStringLiteral("/dev/ttyS%1").arg(portNumber - 1);
}

void SerialPortFacility::setPortNumber(int portNumber)
{
    m_portNumber = portNumber;
}

void SerialPortFacility::setDeviceOverride(const QString& devicePath)
{
    m_override = devicePath;
}

QString SerialPortFacility::devicePath() const
{
    return m_override.isEmpty() ? resolvePortDevice(m_portNumber) : m_override;
}

void SerialPortFacility::setLineSettings(LineSettings settings)
{
    m_settings = settings;
    if (m_port.isOpen())
        m_port.setBaudRate(baudOf(settings));
}

bool SerialPortFacility::open()
{
    if (m_port.isOpen())
        return true;
    m_refusal = {};
    m_lineLost = false;
    const QString device = devicePath();
    m_port.setPortName(device);
    m_port.setBaudRate(baudOf(m_settings));
    m_port.setDataBits(QSerialPort::Data8);
    m_port.setParity(QSerialPort::NoParity);
    m_port.setStopBits(QSerialPort::OneStop);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    if (m_port.open(QIODevice::ReadWrite)) {
        m_port.clearError();
        return true;
    }
    m_refusal = describeRefusal(m_port.error(), device, m_port.errorString());
    DebugTrace(QStringLiteral("OpenCommPort: ") + m_refusal.text);
    m_port.clearError();
    return false;
}

void SerialPortFacility::close()
{
    if (m_port.isOpen())
        m_port.close();
    m_port.clearError();
}

bool SerialPortFacility::isOpen() const
{
    return m_port.isOpen();
}

bool SerialPortFacility::checkLine()
{
    if (!m_port.isOpen())
        return false;
    if (m_port.bytesAvailable() > 0)
        return true;  // what was received before a hang-up is still read
    pollfd p{static_cast<int>(m_port.handle()), POLLIN, 0};
    if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
        // Bytes that came before the hang-up are taken in first; the next pass closes.
        if ((p.revents & POLLIN) && m_port.waitForReadyRead(0) && m_port.bytesAvailable() > 0)
            return true;
        if (!m_port.isOpen())
            return false;  // the resource error closed it already
        DebugTrace(QStringLiteral("Serial port lost: the line hung up"));
        m_lineLost = true;
        m_port.close();
        return false;
    }
    return true;
}

qint64 SerialPortFacility::bytesAvailable()
{
    return checkLine() ? m_port.bytesAvailable() : 0;
}

QByteArray SerialPortFacility::readAll()
{
    return m_port.isOpen() ? m_port.readAll() : QByteArray();
}

void SerialPortFacility::discardInput()
{
    if (!m_port.isOpen())
        return;
    m_port.readAll();
    m_port.clear(QSerialPort::Input);
}

bool SerialPortFacility::write(const QByteArray& bytes)
{
    if (!m_port.isOpen())
        return false;
    return m_port.write(bytes) == bytes.size();
}

qint64 SerialPortFacility::bytesToWrite()
{
    return checkLine() ? m_port.bytesToWrite() : 0;
}

void SerialPortFacility::onError(QSerialPort::SerialPortError error)
{
    if (error != QSerialPort::ResourceError || !m_port.isOpen())
        return;
    // The device went away (adapter unplugged, unit gone). Qt would raise this error
    // again on every pass of the event loop; closing ends the operation instead.
    DebugTrace(QStringLiteral("Serial port lost: ") + m_port.errorString());
    m_lineLost = true;
    m_port.close();
}

PortRefusal SerialPortFacility::describeRefusal(QSerialPort::SerialPortError error,
                                                const QString& device, const QString& qtText)
{
    PortRefusal r;
    r.device = device;
    const QFileInfo info(device);
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        r.kind = PortRefusal::Kind::NoSuchDevice;
        r.text = QStringLiteral("%1 does not exist. Check that the adapter is plugged in, or point "
                                "the port at the right device with a link in %2 "
                                "(for example: ln -s /dev/ttyUSB0 %2/COM1).")
                     .arg(device, portsFolder());
        break;
    case QSerialPort::PermissionError: {
        const QString group = info.exists() ? info.group() : QString();
        if (group.isEmpty()) {
            r.kind = PortRefusal::Kind::Permission;
            r.text = QStringLiteral("%1: permission denied (%2).").arg(device, qtText);
        } else if (QFileInfo(device).isReadable() && QFileInfo(device).isWritable()) {
            // Readable and writable yet refused: another program holds it exclusively.
            r.kind = PortRefusal::Kind::Busy;
            r.text = QStringLiteral("%1 is in use by another program (is Tapscope or a terminal "
                                    "program running?). Close it and try again.")
                         .arg(device);
        } else {
            r.kind = PortRefusal::Kind::Permission;
            r.text = QStringLiteral("%1: permission denied; the device belongs to group '%2'. Add "
                                    "yourself to it (sudo usermod -aG %2 $USER) and log in again.")
                         .arg(device, group);
        }
        break;
    }
    case QSerialPort::OpenError:
        r.kind = PortRefusal::Kind::Busy;
        r.text = QStringLiteral("%1 is in use by another program (is Tapscope or a terminal "
                                "program running?). Close it and try again.")
                     .arg(device);
        break;
    default:
        r.kind = PortRefusal::Kind::Other;
        r.text = QStringLiteral("%1 could not be opened: %2.").arg(device, qtText);
        break;
    }
    return r;
}

}  // namespace vx
