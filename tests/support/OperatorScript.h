#pragma once
// What the scripted operators of both programs' tests share (ScriptedOperator.h for
// the configuration program's Operator, TapscopeTestSupport.h for Tapscope's): the
// beeps, messages and file requests recorded in order, and the answers and file
// names a test queues, first in first out.

#include <QList>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <optional>

namespace vx::test {

// `Shown` is the message record (text, title, ... and `beepedBefore`), `Answer` the
// button pressed, `Request` a file dialog's request.
template <class Shown, class Answer, class Request>
class OperatorScript {
public:
    // Recorded.
    int beeps = 0;
    QList<Shown> messages;
    QList<Request> fileRequests;
    // To answer with, first in first out.
    std::deque<Answer> answers;
    std::deque<QString> files;
    // Runs as each message is shown (to print it, or to act while it is "open").
    std::function<void(const Shown&)> onMessage;

    // The titles of the messages shown, in order, and how often one was shown.
    QStringList titles() const
    {
        QStringList t;
        for (const Shown& s : messages)
            t << s.title;
        return t;
    }
    int count(const QString& title) const { return int(titles().count(title)); }

protected:
    void recordBeep()
    {
        ++beeps;
        m_pendingBeep = true;
    }
    // Records a message (marking a beep right before it); the queued answer, if any.
    std::optional<Answer> record(Shown shown)
    {
        shown.beepedBefore = m_pendingBeep;
        m_pendingBeep = false;
        messages.push_back(shown);
        if (onMessage)
            onMessage(messages.back());
        if (answers.empty())
            return std::nullopt;
        const Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    // Records a file request; the queued file name, or empty (Cancel).
    QString nextFile(const Request& request)
    {
        fileRequests.push_back(request);
        if (files.empty())
            return {};
        const QString f = files.front();
        files.pop_front();
        return f;
    }

private:
    bool m_pendingBeep = false;
};

}  // namespace vx::test
