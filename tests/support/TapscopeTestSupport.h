#pragma once
// Helpers for Tapscope's tests: a scripted operator for Tapscope's own operator
// interface, the virtual unit holding a known coefficient image on a COMn link of the
// private ports folder (PortsFolder.h), and a session brought up against it with a
// short tick.

#include "tapscope/TapscopeOperator.h"
#include "tapscope/TapscopeSession.h"

#include "OperatorScript.h"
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

struct ShownTapscopeMessage {
    QString text;
    QString title;
    tapscope::Icon icon = tapscope::Icon::None;
    tapscope::Buttons buttons = tapscope::Buttons::Ok;
    QString details;
    bool beepedBefore = false;
};

// Tapscope's operator for tests: records what it was shown and answers from the queue,
// else Cancel to Retry/Cancel and OK to the rest.
class ScriptedTapscopeOperator
    : public tapscope::Operator,
      public OperatorScript<ShownTapscopeMessage, tapscope::Answer, tapscope::FileRequest> {
public:
    using Shown = ShownTapscopeMessage;
    using Icon = tapscope::Icon;
    using Buttons = tapscope::Buttons;
    using Answer = tapscope::Answer;
    using FileRequest = tapscope::FileRequest;

    void beep() override { recordBeep(); }

    Answer message(const QString& text, const QString& title, Icon icon, Buttons buttons,
                   const QString& details) override
    {
        if (const std::optional<Answer> queued = record({text, title, icon, buttons, details}))
            return *queued;
        return buttons == Buttons::RetryCancel ? Answer::Cancel : Answer::Ok;
    }

    QString chooseSaveFile(const FileRequest& request) override { return nextFile(request); }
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

// The fixture of Tapscope's tests against the unit: the private ports folder, a work
// folder for "Last Session.vrx", the scripted operator, the unit, the session and the
// count of readings it asked to display.
class TapscopeOnUnit : public ::testing::Test {
protected:
    bool runToDisplays(int n, int maxTicks = 60)
    {
        return runTicks(*session, [&] { return displays >= n; }, maxTicks);
    }

    PortsFolder ports;
    QTemporaryDir folder;
    ScriptedTapscopeOperator op;
    std::unique_ptr<VirtualUnit> unit;
    std::unique_ptr<tapscope::TapscopeSession> session;
    int displays = 0;
};

}  // namespace vx::test
