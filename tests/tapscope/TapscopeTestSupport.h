#pragma once
// Helpers for Tapscope's tests: a scripted operator, a private ports folder
// ($XDG_CONFIG_HOME) with COMn links, the virtual unit holding a known coefficient
// image, and a session brought up against it with a short tick.

#include "tapscope/TapscopeOperator.h"
#include "tapscope/TapscopeSession.h"

#include "VirtualUnit.h"
#include "../sim/SimTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QList>
#include <QTemporaryDir>
#include <QTest>

#include <deque>
#include <functional>
#include <memory>

namespace vx::tapscope::test {

// Mode-switch positions of the test image (tests/sim/SimTestSupport.h).
constexpr int kOneStageFixed = 4;  // configuration 3: 3600 taps, 0.5, -0.25, 0.125, ...
constexpr int kTwoStageFixed = 5;  // configuration 4: 1000 taps decaying, 2600 pass-through
constexpr int kTwoChannelAdaptive = 2;

// Tick length for tests against the unit: long enough for a reply to arrive within one
// tick on a loaded machine, short enough to run dozens of ticks in a second.
constexpr int kTestTickMs = 25;

class ScriptedOperator : public Operator {
public:
    struct Shown {
        QString text;
        QString title;
        Icon icon = Icon::None;
        Buttons buttons = Buttons::Ok;
        QString details;
        bool beepedBefore = false;
    };

    void beep() override
    {
        ++beeps;
        m_pendingBeep = true;
    }

    Answer message(const QString& text, const QString& title, Icon icon, Buttons buttons,
                   const QString& details) override
    {
        messages.push_back({text, title, icon, buttons, details, m_pendingBeep});
        m_pendingBeep = false;
        if (onMessage)
            onMessage(messages.back());
        if (!answers.empty()) {
            const Answer a = answers.front();
            answers.pop_front();
            return a;
        }
        return buttons == Buttons::RetryCancel ? Answer::Cancel : Answer::Ok;
    }

    QString chooseSaveFile(const FileRequest& request) override
    {
        fileRequests.push_back(request);
        if (files.empty())
            return {};
        const QString f = files.front();
        files.pop_front();
        return f;
    }

    int count(const QString& title) const
    {
        int n = 0;
        for (const Shown& s : messages)
            n += s.title == title ? 1 : 0;
        return n;
    }

    int beeps = 0;
    QList<Shown> messages;
    QList<FileRequest> fileRequests;
    std::deque<Answer> answers;
    std::deque<QString> files;
    // Runs while the message is "open" (e.g. to keep it open for some ticks).
    std::function<void(const Shown&)> onMessage;

private:
    bool m_pendingBeep = false;
};

// $XDG_CONFIG_HOME pointed at a private folder, with links COMn -> device; COMn
// without a link falls back on fallback(n - 1) in a private folder, never on a serial
// port of the machine.
class PortsFolder {
public:
    PortsFolder()
    {
        qputenv("XDG_CONFIG_HOME", m_home.path().toLocal8Bit());
        QDir(m_home.path()).mkpath(QStringLiteral("vorantix/ports"));
        QDir(m_home.path()).mkpath(QStringLiteral("dev"));
        qputenv("VORANTIX_FALLBACK_TTY", m_home.filePath(QStringLiteral("dev/ttyS")).toLocal8Bit());
    }
    ~PortsFolder() { qunsetenv("VORANTIX_FALLBACK_TTY"); }
    QString folder() const { return m_home.filePath(QStringLiteral("vorantix/ports")); }
    QString link(int port) const { return folder() + QStringLiteral("/COM%1").arg(port); }
    // The device COMn leads to when it has no link: fallback(n - 1), like /dev/ttyS<n-1>.
    QString fallback(int index) const { return m_home.filePath(QStringLiteral("dev/ttyS%1").arg(index)); }
    void point(int port, const QString& device) const
    {
        QFile::remove(link(port));
        QFile::link(device, link(port));
    }

private:
    QTemporaryDir m_home;
};

// Writes the settings file's first two items (all Tapscope reads).
inline void writeSession(const QString& folder, const QByteArray& firstItem, const QByteArray& portItem)
{
    QFile f(QDir(folder).filePath(QStringLiteral("Last Session.vrx")));
    if (f.open(QIODevice::WriteOnly))
        f.write(firstItem + "\r\n" + portItem + "\r\n0\r\n");
}

// The virtual unit on COMn of `ports`, holding the test coefficient image.
inline std::unique_ptr<vx::test::VirtualUnit> startUnit(const PortsFolder& ports, int port, QStringList args,
                                                        bool withImage = true)
{
    QFile::remove(ports.link(port));  // the unit makes its own link there
    auto unit = std::make_unique<vx::test::VirtualUnit>(std::move(args), ports.link(port));
    if (withImage) {
        QFile f(unit->stateDir() + QStringLiteral("/filter.bin"));
        if (f.open(QIODevice::WriteOnly))
            f.write(vx::simtest::makeTestImage());
    }
    if (!unit->start())
        ADD_FAILURE() << "the virtual unit did not start: " << unit->standardError().toStdString();
    return unit;
}

// Ticks the session until `done` or `maxTicks` more ticks have passed.
inline bool runTicks(TapscopeSession& session, const std::function<bool()>& done, int maxTicks)
{
    const qint64 until = session.ticks() + maxTicks;
    return QTest::qWaitFor([&] { return done() || session.ticks() >= until; }, maxTicks * kTestTickMs * 20 + 5000)
        && done();
}

}  // namespace vx::tapscope::test
