#pragma once
// A private ports folder for every test that maps COM ports: $XDG_CONFIG_HOME points
// at a temporary folder whose vorantix/ports/COM1..COM9 all lead to devices that do
// not exist, and a COMn without a link falls back on fallback(n - 1) in the same
// private folder (VORANTIX_FALLBACK_TTY), so no test ever reaches the machine's own
// serial ports; a test points a link at the virtual unit. The environment is restored
// afterwards.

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
        m_oldFallback = qgetenv("VORANTIX_FALLBACK_TTY");
        qputenv("XDG_CONFIG_HOME", m_dir.path().toLocal8Bit());
        qputenv("VORANTIX_FALLBACK_TTY", m_dir.filePath(QStringLiteral("dev/ttyS")).toLocal8Bit());
        QDir().mkpath(folder());
        QDir().mkpath(m_dir.filePath(QStringLiteral("dev")));
        for (int n = 1; n <= 9; ++n)
            point(n, absentDevice(n));
    }
    ~PortsFolder()
    {
        restore("XDG_CONFIG_HOME", m_old);
        restore("VORANTIX_FALLBACK_TTY", m_oldFallback);
    }
    PortsFolder(const PortsFolder&) = delete;
    PortsFolder& operator=(const PortsFolder&) = delete;

    QString folder() const { return m_dir.filePath(QStringLiteral("vorantix/ports")); }
    // The link COMn; the virtual unit's --link may replace it with its own.
    QString link(int n) const { return folder() + QStringLiteral("/COM%1").arg(n); }
    // A device path for COMn that does not exist.
    QString absentDevice(int n) const { return m_dir.filePath(QStringLiteral("absent/ttyCOM%1").arg(n)); }
    // The device a COMn without a link leads to: fallback(n - 1), as /dev/ttyS<n-1> would be.
    QString fallback(int index) const { return m_dir.filePath(QStringLiteral("dev/ttyS%1").arg(index)); }
    void point(int n, const QString& device) const
    {
        QFile::remove(link(n));
        QFile::link(device, link(n));
    }

private:
    static void restore(const char* name, const QByteArray& old)
    {
        if (old.isNull())
            qunsetenv(name);
        else
            qputenv(name, old);
    }

    QTemporaryDir m_dir;
    QByteArray m_old;
    QByteArray m_oldFallback;
};

}  // namespace vx::test
