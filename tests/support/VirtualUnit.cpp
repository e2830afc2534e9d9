/*
 * Runs the virtual unit as a child process and gives tests its device path, stored files and log.
 * The constructor prepares a temporary folder that outlives each run, so files in its state folder
 * carry over from one start() to the next. start() launches the program and takes the device path
 * from its first output line, and stop() ends it. The file readers go to disk on each call and
 * need no running process.
 */
#include "VirtualUnit.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>

namespace vx::test {

namespace {
constexpr int kStopGraceMs = 3000;
const QByteArray kReadyPrefix = "ready ";

// A missing or unreadable file gives empty bytes, so callers cannot tell it from an empty one.
QByteArray readWholeFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}
} // namespace

VirtualUnit::VirtualUnit(QStringList extraArgs, QString linkPath)
    : m_extraArgs(std::move(extraArgs))
    , m_linkPath(std::move(linkPath))
    , m_tempDir(std::make_unique<QTemporaryDir>())
{
    QDir(m_tempDir->path()).mkpath(QStringLiteral("state"));
    if (m_linkPath.isEmpty())
        m_linkPath = m_tempDir->filePath(QStringLiteral("ttyVX"));
}

VirtualUnit::~VirtualUnit()
{
    // Runs before the members are destroyed, so the process has ended before its temporary folder
    // is removed.
    stop();
}

QString VirtualUnit::unitBinary()
{
    return QStringLiteral(VX_UNIT_BINARY);
}

// The time limit applies twice, once to launching and once to the ready line. After a false return
// the process may still be running; the next start(), stop() or the destructor ends it.
bool VirtualUnit::start(int timeoutMs)
{
    stop();
    m_devicePath.clear();
    m_process = std::make_unique<QProcess>();
    // stderr goes to a file so that standardError() works without an event loop.
    m_process->setStandardErrorFile(m_tempDir->filePath(QStringLiteral("unit-stderr.txt")),
                                    QIODevice::Append);
    QStringList args = m_extraArgs;
    args << QStringLiteral("--state") << stateDir() << QStringLiteral("--link") << m_linkPath
         << QStringLiteral("--replace");  // tests own their ports folder: a link there is theirs to replace
    m_process->start(unitBinary(), args);
    if (!m_process->waitForStarted(timeoutMs))
        return false;

    QDeadlineTimer deadline(timeoutMs);
    QByteArray received;
    while (!deadline.hasExpired()) {
        // Waits at most 100 ms at a time, so an exit is noticed early, and at least 1 ms.
        const int slice = int(qMin<qint64>(deadline.remainingTime(), 100));
        if (m_process->waitForReadyRead(qMax(slice, 1)) || m_process->bytesAvailable() > 0)
            received += m_process->readAllStandardOutput();
        // Output can arrive in pieces, so nothing is judged before a full line is there: "ready
        // /dev/pts/5" gives "/dev/pts/5".
        const int end = received.indexOf('\n');
        if (end >= 0) {
            const QByteArray line = received.left(end).trimmed();
            if (!line.startsWith(kReadyPrefix))
                return false;
            m_devicePath = QString::fromLocal8Bit(line.mid(kReadyPrefix.size()));
            return true;
        }
        // Checked after the output, so a ready line printed just before an exit still counts.
        if (m_process->state() == QProcess::NotRunning)
            return false;
    }
    return false;
}

void VirtualUnit::stop()
{
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        ::kill(pid_t(m_process->processId()), SIGTERM);
        if (!m_process->waitForFinished(kStopGraceMs)) {
            m_process->kill();
            m_process->waitForFinished(kStopGraceMs);
        }
    }
    m_process.reset();
}

QString VirtualUnit::devicePath() const { return m_devicePath; }
QString VirtualUnit::linkPath() const { return m_linkPath; }
QString VirtualUnit::stateDir() const { return m_tempDir->filePath(QStringLiteral("state")); }

QByteArray VirtualUnit::storedFilterImage() const
{
    return readWholeFile(stateDir() + QStringLiteral("/filter.bin"));
}

QByteArray VirtualUnit::storedFirmware() const
{
    return readWholeFile(stateDir() + QStringLiteral("/firmware.bin"));
}

QJsonObject VirtualUnit::unitState() const
{
    return QJsonDocument::fromJson(readWholeFile(stateDir() + QStringLiteral("/unit.json"))).object();
}

QString VirtualUnit::standardError() const
{
    return QString::fromLocal8Bit(readWholeFile(m_tempDir->filePath(QStringLiteral("unit-stderr.txt"))));
}

// The log is appended to across restarts, so text from an earlier run also matches.
bool VirtualUnit::waitForStandardError(const QString& text, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (standardError().contains(text))
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(10);  // the unit writes its log from another process: poll the file
    }
}

bool VirtualUnit::isRunning() const
{
    if (!m_process)
        return false;
    if (m_process->state() != QProcess::NotRunning)
        m_process->waitForFinished(0); // notices an exit without an event loop
    return m_process->state() != QProcess::NotRunning;
}

bool VirtualUnit::waitForExit(int timeoutMs)
{
    // Also true when nothing was started; waitForFinished() would return false for a process
    // already known to have ended.
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return true;
    return m_process->waitForFinished(timeoutMs);
}

} // namespace vx::test
