#pragma once
// Tapscope's serial port: a thin adapter over QSerialPort at "57600,n,8,1" without
// flow control, port COMn resolved as the configuration program resolves it. A line
// whose far end hung up, or a device that went away, closes the port here, so the
// reading cycle sees a closed port instead of an endless stream of errors.

#include "ports/SerialPorts.h"

#include <QByteArray>
#include <QObject>
#include <QSerialPort>

namespace vx::tapscope {

class TapscopePort : public QObject {
    Q_OBJECT
public:
    static constexpr qint32 kBaudRate = 57600;
    static constexpr qint64 kReceiveBufferSize = 32766;  // a whole two-stage reply fits

    explicit TapscopePort(QObject* parent = nullptr);
    ~TapscopePort() override;

    void setPortNumber(int portNumber) { m_portNumber = portNumber; }
    int portNumber() const { return m_portNumber; }
    QString devicePath() const;

    bool open();
    void close();
    // Checks the line first: a hung-up line is closed and reported closed.
    bool isOpen();
    const PortRefusal& lastRefusal() const { return m_refusal; }

    qint64 bytesAvailable();
    QByteArray readAll();
    void discardInput();
    bool write(const QByteArray& bytes);

signals:
    void readyRead();

private:
    void onError(QSerialPort::SerialPortError error);

    QSerialPort m_port;
    int m_portNumber = 1;
    PortRefusal m_refusal;
};

}  // namespace vx::tapscope
