#pragma once
// An Operator for tests: records every beep, message and file request, and answers
// from queues the test fills. An unexpected question (one no queued answer was left
// for) is answered with the "negative" button (No / Cancel) instead of hanging on a
// modal dialog, and fails the test when the operator goes away, unless the test
// declared it expected (allowUnansweredQuestions).

#include "config/Operator.h"

#include <gtest/gtest.h>

#include <QList>
#include <QString>
#include <deque>

namespace vx {

class ScriptedOperator : public Operator {
public:
    ScriptedOperator() = default;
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
        if (!answers.empty()) {
            const Answer a = answers.front();
            answers.pop_front();
            return a;
        }
        switch (buttons) {
        case Buttons::Ok:
            return Answer::Ok;
        case Buttons::OkCancel:
        case Buttons::RetryCancel:
            ++unexpectedQuestions;
            return Answer::Cancel;
        case Buttons::YesNo:
            ++unexpectedQuestions;
            return Answer::No;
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

private:
    bool m_pendingBeep = false;
};

}  // namespace vx
