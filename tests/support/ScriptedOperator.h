#pragma once
// An Operator for tests: records every beep, message and file request, and answers
// from queues the test fills (OperatorScript.h).
//
// Strict (the default): a question no queued answer was left for is answered with the
// "negative" button (No / Cancel) instead of hanging on a modal dialog, and fails the
// test when the operator goes away, unless the test declared it expected
// (allowUnansweredQuestions). Silent: the same answers, never a failure, for programs
// that only drive windows (screenshot drivers, benchmarks). Agreeing: never a failure
// either, and a question without a queued answer gets its positive button (OK, Yes;
// Cancel rather than Retry, so nothing repeats for ever).

#include "OperatorScript.h"

#include "config/Operator.h"

#include <gtest/gtest.h>

#include <QString>

namespace vx::test {

struct ShownMessage {
    QString text;
    QString title;
    Icon icon = Icon::None;
    Buttons buttons = Buttons::Ok;
    bool beepedBefore = false;  // a beep came right before this message
};

class ScriptedOperator : public Operator, public OperatorScript<ShownMessage, Answer, FileDialogRequest> {
public:
    enum class Mode { Strict, Silent, Agreeing };
    using Shown = ShownMessage;

    explicit ScriptedOperator(Mode mode = Mode::Strict) : m_mode(mode)
    {
        allowUnansweredQuestions = mode != Mode::Strict;
    }
    ScriptedOperator(const ScriptedOperator&) = delete;
    ScriptedOperator& operator=(const ScriptedOperator&) = delete;
    ~ScriptedOperator() override
    {
        if (!allowUnansweredQuestions) {
            EXPECT_EQ(unexpectedQuestions, 0)
                << "a question was asked that the test queued no answer for; last message: "
                << (messages.isEmpty() ? std::string("(none)") : messages.back().text.toStdString());
        }
    }

    void beep() override { recordBeep(); }

    Answer message(const QString& text, const QString& title, Icon icon, Buttons buttons) override
    {
        if (const std::optional<Answer> queued = record({text, title, icon, buttons}))
            return *queued;
        if (buttons != Buttons::Ok)
            ++unexpectedQuestions;
        const bool agree = m_mode == Mode::Agreeing;
        switch (buttons) {
        case Buttons::Ok:
            return Answer::Ok;
        case Buttons::OkCancel:
            return agree ? Answer::Ok : Answer::Cancel;
        case Buttons::RetryCancel:
            return Answer::Cancel;
        case Buttons::YesNo:
            return agree ? Answer::Yes : Answer::No;
        }
        return Answer::Ok;
    }

    QString chooseFile(const FileDialogRequest& request) override
    {
        const QString f = nextFile(request);
        if (!f.isEmpty())
            dialogName = f;
        return f;
    }

    // Like the real dialog: remembers the last name chosen.
    QString fileDialogName() const override { return dialogName; }
    void setFileDialogName(const QString& name) override { dialogName = name; }

    int unexpectedQuestions = 0;
    QString dialogName;  // the name the file dialog holds now
    // Set by a test that means to leave questions to the default answer.
    bool allowUnansweredQuestions = false;

private:
    Mode m_mode;
};

}  // namespace vx::test
