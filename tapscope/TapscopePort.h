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

    // A new number frees the port from the mapping a search found.
    void setPortNumber(int portNumber);
    int portNumber() const { return m_portNumber; }
    QString devicePath() const;
    // The port search found the unit here: from now on the port reopens only what it
    // found. A port found through its link follows that link (a unit that comes back
    // on it with a new device is found again); while the link is gone the device is
    // missing, never the machine's own serial port behind the fallback.
    void keepMapping();

    // Bulk reading, for the reading cycle, which reads only at its ticks: QSerialPort's
    // own buffer is held to one byte, so it stops watching the line once a byte waits
    // there, and the line reports itself readable only from kBulkBytes on (VMIN with
    // VTIME 0); readAll() takes that byte and then the rest straight from the line. At
    // cable speed a reply otherwise wakes the event loop for nearly every byte it
    // brings. Off for the start-up's exchanges, which wait for a few bytes.
    static constexpr int kBulkBytes = 255;  // the largest VMIN a terminal takes
    void setBulkReading(bool on);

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
    void applyBulkReading();
    QByteArray readBelowThreshold();

    QSerialPort m_port;
    int m_portNumber = 1;
    PortRefusal m_refusal;
    bool m_bulk = false;
    bool m_mappingKept = false;
    SerialPortMapping m_keptMapping;
};

}  // namespace vx::tapscope
