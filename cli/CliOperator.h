#pragma once
// The command-line tool's operator: messages go to stderr as the program would show
// them; questions are answered by --yes or on the terminal.

#include "config/Operator.h"

namespace vx::cli {

class CliOperator : public Operator {
public:
    explicit CliOperator(bool assumeYes = false) : m_assumeYes(assumeYes) {}

    void beep() override {}
    Answer message(const QString& text, const QString& title, Icon icon, Buttons buttons) override;
    QString chooseFile(const FileDialogRequest&) override { return {}; }

    int messagesShown() const { return m_shown; }
    // Messages with the error icon: how a failure is told.
    int errorsShown() const { return m_errors; }
    QString lastMessage() const { return m_last; }

private:
    bool m_assumeYes;
    int m_shown = 0;
    int m_errors = 0;
    QString m_last;
};

}  // namespace vx::cli
