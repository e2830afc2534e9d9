#pragma once
// A private ports folder for every test that maps COM ports: $XDG_CONFIG_HOME points
// at a temporary folder whose vorantix/ports/COM1..COM9 all lead to devices that do
// not exist, so no test ever falls back to the machine's own serial ports; a test
// points a link at the virtual unit. The environment is restored afterwards.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace vx::test {

class PortsFolder {
public:
    PortsFolder()
    {
        m_old = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", m_dir.path().toLocal8Bit());
        QDir().mkpath(folder());
        for (int n = 1; n <= 9; ++n)
            point(n, absentDevice(n));
    }
    ~PortsFolder()
    {
        if (m_old.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", m_old);
    }
    PortsFolder(const PortsFolder&) = delete;
    PortsFolder& operator=(const PortsFolder&) = delete;

    QString folder() const { return m_dir.filePath(QStringLiteral("vorantix/ports")); }
    // The link COMn; the virtual unit's --link may replace it with its own.
    QString link(int n) const { return folder() + QStringLiteral("/COM%1").arg(n); }
    // A device path for COMn that does not exist.
    QString absentDevice(int n) const { return m_dir.filePath(QStringLiteral("absent/ttyCOM%1").arg(n)); }
    void point(int n, const QString& device) const
    {
        QFile::remove(link(n));
        QFile::link(device, link(n));
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_old;
};

}  // namespace vx::test
