#pragma once
// What both programs need to know about serial ports on this platform, and nothing
// else: which device port COMn is, why the system refused to open one (in words an
// operator can act on), and whether an open line has hung up.
//
// COMn (1..9) is the device that the symlink "COMn" in $XDG_CONFIG_HOME/vorantix/ports/
// (default ~/.config/vorantix/ports/) points at, when that link exists, else
// /dev/ttyS<n-1>. The environment variable VORANTIX_FALLBACK_TTY replaces "/dev/ttyS" in
// that fallback (tests point it at devices of their own, never at the machine's).

#include <QSerialPort>
#include <QString>

namespace vx {

// Why the system refused to open a port.
struct PortRefusal {
    enum class Kind { None, NoSuchDevice, Permission, Busy, Other };
    Kind kind = Kind::None;
    QString device;
    QString text;  // one or two sentences: what happened and how to fix it
};

// Folder of the COMn links: $XDG_CONFIG_HOME/vorantix/ports, or ~/.config/vorantix/ports.
QString serialPortsFolder();
// Where COMn without a link leads: "/dev/ttyS", or $VORANTIX_FALLBACK_TTY when set,
// followed by n-1.
QString serialFallbackPrefix();

// How port number n (1..9) maps to a device now.
struct SerialPortMapping {
    QString device;    // what opening the port opens
    QString linkPath;  // the port's link in the ports folder (whether or not it exists)
    bool viaLink = false;  // the device comes from that link, not from the fallback
};
SerialPortMapping mapSerialPort(int portNumber);
// Device of port number n (1..9) as described above.
QString resolveSerialPortDevice(int portNumber);
// The refusal of QSerialPort::open() on `device`, explained (qtText: the port's errorString()).
PortRefusal describePortRefusal(QSerialPort::SerialPortError error, const QString& device,
                                const QString& qtText);

// True when the far end of an open port has hung up and nothing it sent before is
// left to read. Bytes that arrived before the hang-up are taken into the port's buffer
// first (the call returns false while they wait), so a caller that closes the port on
// true loses nothing. Qt never reports a hang-up on a pseudo-terminal; without this
// check the event loop would wake for ever on it.
bool serialLineHungUp(QSerialPort& port);

}  // namespace vx
