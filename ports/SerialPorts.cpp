#include "SerialPorts.h"

#include <QDir>
#include <QFileInfo>

#include <poll.h>

namespace vx {
namespace {

// Groups that exist to share serial and terminal devices; joining one gives access to
// such devices and nothing else.
bool isDeviceGroup(const QString& group)
{
    static const QStringList kDeviceGroups{QStringLiteral("dialout"), QStringLiteral("uucp"),
                                           QStringLiteral("tty"), QStringLiteral("serial")};
    return kDeviceGroups.contains(group);
}

}  // namespace

QString serialPortsFolder()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/vorantix/ports");
}

QString serialFallbackPrefix()
{
    const QString prefix = qEnvironmentVariable("VORANTIX_FALLBACK_TTY");
    return prefix.isEmpty() ? QStringLiteral("/dev/ttyS") : prefix;
}

SerialPortMapping mapSerialPort(int portNumber)
{
    SerialPortMapping mapping;
    mapping.linkPath = serialPortsFolder() + QStringLiteral("/COM%1").arg(portNumber);
    const QFileInfo link(mapping.linkPath);
    mapping.viaLink = link.isSymLink();
    mapping.device = mapping.viaLink ? link.symLinkTarget() : serialFallbackPrefix() + QString::number(portNumber - 1);
    return mapping;
}

QString resolveSerialPortDevice(int portNumber)
{
    return mapSerialPort(portNumber).device;
}

PortRefusal describePortRefusal(QSerialPort::SerialPortError error, const QString& device,
                                const QString& qtText)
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
                     .arg(device, serialPortsFolder());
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
        } else if (isDeviceGroup(group)) {
            r.kind = PortRefusal::Kind::Permission;
            r.text = QStringLiteral("%1: permission denied; the device belongs to group '%2'. Add "
                                    "yourself to it (sudo usermod -aG %2 $USER) and log in again.")
                         .arg(device, group);
        } else {
            // Joining a group such as root would open far more than the port: name the
            // owner and leave the granting to a device rule or the administrator.
            r.kind = PortRefusal::Kind::Permission;
            r.text = QStringLiteral("%1: permission denied; the device belongs to %2:%3, which gives you no "
                                    "access. Ask the administrator for it, for example with a udev rule that "
                                    "puts the device in group dialout (then join that group and log in again).")
                         .arg(device, info.owner(), group);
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

bool serialLineHungUp(QSerialPort& port)
{
    if (!port.isOpen())
        return false;
    if (port.bytesAvailable() > 0)
        return false;  // what was received before a hang-up is still read
    pollfd p{static_cast<int>(port.handle()), POLLIN, 0};
    if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
        // Bytes that came before the hang-up are taken in first; a later call reports it.
        if ((p.revents & POLLIN) && port.waitForReadyRead(0) && port.bytesAvailable() > 0)
            return false;
        return port.isOpen();  // a resource error may have closed it already
    }
    return false;
}

}  // namespace vx
