/*
 * Owns one QSerialPort and turns its failures into state that callers can poll. open() applies the
 * stored device and line settings and records a refusal. After that, a lost line is noticed in two
 * ways, by checkLine() when a byte count is asked for and by onError() when Qt raises a resource
 * error. Both set m_lineLost and close the port, after which reads give nothing and writes fail.
 */
#include "SerialPortFacility.h"

#include "config/Trace.h"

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
    return serialPortsFolder();
}

QString SerialPortFacility::resolvePortDevice(int portNumber)
{
    return resolveSerialPortDevice(portNumber);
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
    // A closed port needs nothing here, since open() applies the stored settings.
    if (m_port.isOpen())
        m_port.setBaudRate(baudOf(settings));
}

bool SerialPortFacility::open()
{
    if (m_port.isOpen())
        return true;
    // Both results describe the latest attempt. A call on a port that is already open returns
    // above and leaves them as they were.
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
    // The error and its text must be read before clearError() below resets them.
    m_refusal = describePortRefusal(m_port.error(), device, m_port.errorString());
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
    // A hang-up is reported only once no received bytes are left unread, so closing here loses no
    // input.
    if (serialLineHungUp(m_port)) {
        DebugTrace(QStringLiteral("Serial port lost: the line hung up"));
        m_lineLost = true;
        m_port.close();
        return false;
    }
    return m_port.isOpen();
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
    // True means that QSerialPort took every byte into its buffer, not that the bytes have left
    // the port.
    return m_port.write(bytes) == bytes.size();
}

qint64 SerialPortFacility::bytesToWrite()
{
    // A lost line also gives 0, which ends a caller's drain loop; lineLost() tells that apart from
    // a finished send.
    return checkLine() ? m_port.bytesToWrite() : 0;
}

void SerialPortFacility::onError(QSerialPort::SerialPortError error)
{
    // Errors on a port that is not open are left to open(), which reports its own refusal.
    if (error != QSerialPort::ResourceError || !m_port.isOpen())
        return;
    // The device went away (adapter unplugged, unit gone). Qt would raise this error
    // again on every pass of the event loop; closing ends the operation instead.
    DebugTrace(QStringLiteral("Serial port lost: ") + m_port.errorString());
    m_lineLost = true;
    m_port.close();
}

}  // namespace vx
