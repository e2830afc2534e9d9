#pragma once
// An Operator for tests: records every beep, message and file request, and answers
// from queues the test fills. An unexpected question is answered with the
// "negative" button (No / Cancel) and counted, so a test can fail on it instead of
// hanging on a modal dialog.

#include "Operator.h"

#include <QList>
#include <QString>
#include <deque>

namespace vx {

class ScriptedOperator : public Operator {
public:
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
        return f;
    }

    // Recorded.
    int beeps = 0;
    int unexpectedQuestions = 0;
    QList<Shown> messages;
    QList<FileDialogRequest> fileRequests;
    // To answer with, first in first out.
    std::deque<Answer> answers;
    std::deque<QString> files;

private:
    bool m_pendingBeep = false;
};

}  // namespace vx
