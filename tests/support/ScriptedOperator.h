#pragma once
// An Operator for tests: records every beep, message and file request, and answers
// from queues the test fills.
//
// Strict (the default): a question no queued answer was left for is answered with the
// "negative" button (No / Cancel) instead of hanging on a modal dialog, and fails the
// test when the operator goes away, unless the test declared it expected
// (allowUnansweredQuestions). Silent: the same answers, never a failure, for programs
// that only drive windows (screenshot drivers, benchmarks). Agreeing: never a failure
// either, and a question without a queued answer gets its positive button (OK, Yes;
// Cancel rather than Retry, so nothing repeats for ever).

#include "config/Operator.h"

#include <gtest/gtest.h>

#include <QList>
#include <QString>

#include <deque>
#include <functional>

namespace vx::test {

class ScriptedOperator : public Operator {
public:
    enum class Mode { Strict, Silent, Agreeing };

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

    struct Shown {
        QString text;
        QString title;
        Icon icon = Icon::None;
        Buttons buttons = Buttons::Ok;
        bool beepedBefore = false;  // a beep came right before this message
    };

    void beep() override
    {
        ++beeps;
        m_pendingBeep = true;
    }

    Answer message(const QString& text, const QString& title, Icon icon, Buttons buttons) override
    {
        messages.push_back({text, title, icon, buttons, m_pendingBeep});
        m_pendingBeep = false;
        if (onMessage)
            onMessage(messages.back());
        if (!answers.empty()) {
            const Answer a = answers.front();
            answers.pop_front();
            return a;
        }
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
        fileRequests.push_back(request);
        if (files.empty())
            return {};
        const QString f = files.front();
        files.pop_front();
        if (!f.isEmpty())
            dialogName = f;
        return f;
    }

    // Like the real dialog: remembers the last name chosen.
    QString fileDialogName() const override { return dialogName; }
    void setFileDialogName(const QString& name) override { dialogName = name; }

    // Recorded.
    int beeps = 0;
    int unexpectedQuestions = 0;
    QList<Shown> messages;
    QList<FileDialogRequest> fileRequests;
    QString dialogName;  // the name the file dialog holds now
    // Set by a test that means to leave questions to the default answer.
    bool allowUnansweredQuestions = false;
    // To answer with, first in first out.
    std::deque<Answer> answers;
    std::deque<QString> files;
    // Runs as each message is shown (e.g. to print it, or to act while it is "open").
    std::function<void(const Shown&)> onMessage;

private:
    Mode m_mode;
    bool m_pendingBeep = false;
};

}  // namespace vx::test
