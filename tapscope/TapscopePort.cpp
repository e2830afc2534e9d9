#include "TapscopePort.h"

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

QString TapscopePort::devicePath() const
{
    return resolveSerialPortDevice(m_portNumber);
}

bool TapscopePort::open()
{
    if (m_port.isOpen())
        return true;
    m_refusal = {};
    const QString device = devicePath();
    m_port.setPortName(device);
    m_port.setBaudRate(kBaudRate);
    m_port.setDataBits(QSerialPort::Data8);
    m_port.setParity(QSerialPort::NoParity);
    m_port.setStopBits(QSerialPort::OneStop);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    m_port.setReadBufferSize(kReceiveBufferSize);
    if (m_port.open(QIODevice::ReadWrite)) {
        m_port.clearError();
        return true;
    }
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

qint64 TapscopePort::bytesAvailable()
{
    return isOpen() ? m_port.bytesAvailable() : 0;
}

QByteArray TapscopePort::readAll()
{
    return m_port.isOpen() ? m_port.readAll() : QByteArray();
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
