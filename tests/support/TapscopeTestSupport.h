#pragma once
// Helpers for Tapscope's tests: a scripted operator for Tapscope's own operator
// interface, the virtual unit holding a known coefficient image on a COMn link of the
// private ports folder (PortsFolder.h), and a session brought up against it with a
// short tick.

#include "tapscope/TapscopeOperator.h"
#include "tapscope/TapscopeSession.h"

#include "PortsFolder.h"
#include "SimTestSupport.h"
#include "VirtualUnit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QList>
#include <QTemporaryDir>
#include <QTest>

#include <deque>
#include <functional>
#include <memory>

namespace vx::test {

// Mode-switch positions of the test image (SimTestSupport.h).
constexpr int kOneStageFixed = 4;  // configuration 3: 3600 taps, 0.5, -0.25, 0.125, ...
constexpr int kTwoStageFixed = 5;  // configuration 4: 1000 taps decaying, 2600 pass-through
constexpr int kTwoChannelAdaptive = 2;

// Tick length for tests against the unit: long enough for a reply to arrive within one
// tick on a loaded machine, short enough to run dozens of ticks in a second.
constexpr int kTestTickMs = 25;

class ScriptedTapscopeOperator : public tapscope::Operator {
public:
    using Icon = tapscope::Icon;
    using Buttons = tapscope::Buttons;
    using Answer = tapscope::Answer;
    using FileRequest = tapscope::FileRequest;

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

// Writes the settings file's first two items (all Tapscope reads).
inline void writeSession(const QString& folder, const QByteArray& firstItem, const QByteArray& portItem)
{
    QFile f(QDir(folder).filePath(QStringLiteral("Last Session.vrx")));
    if (f.open(QIODevice::WriteOnly))
        f.write(firstItem + "\r\n" + portItem + "\r\n0\r\n");
}

// The virtual unit on COMn of `ports`, holding the test coefficient image.
inline std::unique_ptr<VirtualUnit> startUnit(const PortsFolder& ports, int port, QStringList args,
                                                        bool withImage = true)
{
    auto unit = std::make_unique<VirtualUnit>(std::move(args), ports.link(port));
    if (withImage) {
        QFile f(unit->stateDir() + QStringLiteral("/filter.bin"));
        if (f.open(QIODevice::WriteOnly))
            f.write(makeTestImage());
    }
    if (!unit->start())
        ADD_FAILURE() << "the virtual unit did not start: " << unit->standardError().toStdString();
    return unit;
}

// Ticks the session until `done` or `maxTicks` more ticks have passed.
inline bool runTicks(tapscope::TapscopeSession& session, const std::function<bool()>& done, int maxTicks)
{
    const qint64 until = session.ticks() + maxTicks;
    return QTest::qWaitFor([&] { return done() || session.ticks() >= until; }, maxTicks * kTestTickMs * 20 + 5000)
        && done();
}

}  // namespace vx::test
