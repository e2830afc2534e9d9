#pragma once
// Helpers of the device link tests: a faster tick, a view that records what the link
// showed, the link's trace captured as text, a pty peer played by the test, firmware
// files made by the committed generator. The private ports folder is PortsFolder.h.

#include "config/ConfigurationTable.h"
#include "link/CommLink.h"
#include "link/TenthsTimer.h"
#include "PortsFolder.h"
#include "TestFiles.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QStringList>
#include <QSocketNotifier>

#include <functional>
#include <memory>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace vx::test {

// Runs the link's tick faster for one test; the logic counts the same ticks.
class TickScope {
public:
    explicit TickScope(int milliseconds) { TenthsTimer::setTickIntervalMs(milliseconds); }
    ~TickScope() { TenthsTimer::setTickIntervalMs(100); }
};

// Records what the link shows; `onPump` lets a test act (press Cancel) mid-operation.
class RecordingView : public TransferView {
public:
    void setCaption(const QString& t) override { captions << t; }
    void setCommInfoCaption(const QString& t) override { commInfo << t; }
    void setProgressMaximum(int m) override { progressMaximum = m; }
    void setProgressValue(int v) override { progressValue = v; }
    void setPacketLabel(const QString& t) override { packetLabel = t; }
    void setPortLabel(const QString& t) override { portLabels << t; }
    void setCancelEnabled(bool e) override { cancelStates << e; }
    void setShown(bool s) override { shown << s; }
    void Update_frmMain_ComMenu(int port) override { menuPorts << port; }
    void pumped() override
    {
        if (onPump && link)
            onPump(*link);
    }
    void linkAttached(CommLink* l) override { link = l; }
    void searchProgress(const PortSearchStep& step) override
    {
        searchSteps << step;
        if (onSearchStep && link)
            onSearchStep(*link, step);
    }
    void searchEnded(bool found) override { searchEnds << found; }

    QStringList captions, commInfo, portLabels;
    QList<PortSearchStep> searchSteps;
    QList<bool> searchEnds;
    std::function<void(CommLink&, const PortSearchStep&)> onSearchStep;
    QList<bool> cancelStates, shown;
    QList<int> menuPorts;
    int progressMaximum = -1;
    int progressValue = -1;
    QString packetLabel;
    CommLink* link = nullptr;
    std::function<void(CommLink&)> onPump;
};

// Captures the link's trace texts for the life of the object.
class TraceRecorder {
public:
    TraceRecorder()
    {
        s_current = this;
        QLoggingCategory::setFilterRules(QStringLiteral("vorantix.trace.debug=true"));
        m_previous = qInstallMessageHandler(&TraceRecorder::handler);
    }
    ~TraceRecorder()
    {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
        s_current = nullptr;
    }
    int count(const QString& text) const { return int(lines.count(text)); }
    int countStartingWith(const QString& prefix) const
    {
        int n = 0;
        for (const QString& l : lines)
            n += l.startsWith(prefix) ? 1 : 0;
        return n;
    }
    QStringList lines;

private:
    static void handler(QtMsgType, const QMessageLogContext& context, const QString& text)
    {
        if (s_current && context.category && QByteArray(context.category) == "vorantix.trace")
            s_current->lines << text;
    }
    inline static TraceRecorder* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
};

// The far end of a pseudo-terminal, played by the test: the link opens device() as
// its serial port, and the peer sees every byte the link writes and answers as
// `answer` says (nothing when unset). A peer that does not read (`reads` false) lets
// the line's buffers fill up, so nothing written to it can leave any more.
class PtyPeer {
public:
    explicit PtyPeer(bool reads = true)
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
            return;
        m_device = QString::fromLocal8Bit(::ptsname(m_master));
        if (reads) {
            m_notifier = std::make_unique<QSocketNotifier>(m_master, QSocketNotifier::Read);
            QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this]() { readAvailable(); });
        }
    }
    ~PtyPeer()
    {
        m_notifier.reset();
        if (m_master >= 0)
            ::close(m_master);
    }
    PtyPeer(const PtyPeer&) = delete;
    PtyPeer& operator=(const PtyPeer&) = delete;

    QString device() const { return m_device; }
    void send(const QByteArray& bytes) { [[maybe_unused]] const auto n = ::write(m_master, bytes.constData(), size_t(bytes.size())); }

    QByteArray received;                                       // everything the link wrote
    std::function<QByteArray(const QByteArray& chunk)> answer;  // the reply to each chunk read

private:
    void readAvailable()
    {
        char buffer[4096];
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n <= 0)
            return;
        const QByteArray chunk(buffer, qsizetype(n));
        received += chunk;
        if (answer)
            send(answer(chunk));
    }

    int m_master = -1;
    QString m_device;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

// Makes a firmware file with the committed generator; empty path on failure. A
// non-zero `imageSum` makes the image's byte sum exactly that (the unit's report).
// `badCrc`: an image the unit refuses (its own check fails), the file's checksum text
// still its byte sum.
inline QString makeFirmwareFile(const QString& folder, const QString& version, int imageSize = 1024,
                                const QString& name = QStringLiteral("vorantix.fwr"), quint32 imageSum = 0,
                                bool badCrc = false)
{
    const QString out = QDir(folder).filePath(name);
    QStringList args{QStringLiteral(VX_SOURCE_DIR "/scripts/make_firmware.py"), QStringLiteral("--version"), version,
                     QStringLiteral("--size"), QString::number(imageSize), QStringLiteral("--out"), out};
    if (badCrc)
        args << QStringLiteral("--bad-crc");
    if (imageSum != 0)
        args << QStringLiteral("--sum") << QStringLiteral("0x%1").arg(imageSum, 8, 16, QLatin1Char('0'));
    QProcess p;
    p.start(QStringLiteral("python3"), args);
    if (!p.waitForFinished(20000) || p.exitCode() != 0)
        return {};
    return out;
}

// The New settings, as a fresh program has them (fixed stages carry AdaptAlgorithm 0).
inline Model unitReadyModel()
{
    Model model;
    ResetAllConfigurations(model);
    return model;
}

}  // namespace vx::test
