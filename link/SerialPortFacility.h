#pragma once
// The program's one serial port: a thin adapter over QSerialPort.
//
// Ports are chosen by number, COM1 to COM9. COMn is the device that the symlink
// "COMn" in $XDG_CONFIG_HOME/vorantix/ports/ (default ~/.config/vorantix/ports/)
// points at, when that link exists, else /dev/ttyS<n-1>. A device path set with
// setDeviceOverride() replaces the lookup (the command-line tool's --port /dev/...).
//
// Traps this adapter absorbs: QSerialPort writes only while the event loop runs, so
// callers pump events until bytesToWrite() is 0; when the far end hangs up the port
// raises a resource error on every pass of the event loop until it is closed (or, on
// a pseudo-terminal, wakes the loop for ever with a hang-up that Qt never reports), so
// either closes the port here and the operation in progress sees a closed port.

#include "ports/SerialPorts.h"

#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QString>

namespace vx {

// Line settings of the link: "57600,n,8,1" for everything but the manual firmware
// update, which runs at "9600,n,8,1".
enum class LineSettings { Baud57600, Baud9600 };

class SerialPortFacility : public QObject {
    Q_OBJECT
public:
    explicit SerialPortFacility(QObject* parent = nullptr);
    ~SerialPortFacility() override;

    // Folder of the COMn links: $XDG_CONFIG_HOME/vorantix/ports, or ~/.config/vorantix/ports.
    static QString portsFolder();
    // Device of port number n (1..9) as described above.
    static QString resolvePortDevice(int portNumber);

    void setPortNumber(int portNumber);
    int portNumber() const { return m_portNumber; }
    void setDeviceOverride(const QString& devicePath);
    QString deviceOverride() const { return m_override; }
    QString devicePath() const;  // what open() would open

    void setLineSettings(LineSettings settings);
    LineSettings lineSettings() const { return m_settings; }

    bool open();
    void close();
    bool isOpen() const;
    const PortRefusal& lastRefusal() const { return m_refusal; }
    // True once the far end went away (the port was closed because of it).
    bool lineLost() const { return m_lineLost; }

    // Both counts first check the line: a hung-up line closes the port (counts 0).
    qint64 bytesAvailable();
    QByteArray readAll();
    void discardInput();
    bool write(const QByteArray& bytes);
    qint64 bytesToWrite();

private:
    bool checkLine();
    void onError(QSerialPort::SerialPortError error);

    QSerialPort m_port;
    int m_portNumber = 1;
    QString m_override;
    LineSettings m_settings = LineSettings::Baud57600;
    PortRefusal m_refusal;
    bool m_lineLost = false;
};

}  // namespace vx
