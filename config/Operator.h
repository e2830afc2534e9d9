#pragma once
// The one channel through which the logic speaks to the operator: message boxes
// (text, title, icon, buttons, an optional beep before) and file dialogs. The
// programs answer with real dialogs, the command-line tool on the terminal, and
// tests with ScriptedOperator.

#include <QString>

namespace vx {

enum class Icon { None, Information, Question, Exclamation, Critical };
enum class Buttons { Ok, OkCancel, YesNo, RetryCancel };
enum class Answer { Ok, Cancel, Yes, No, Retry };

struct FileDialogRequest {
    enum class Kind { Open, Save };
    Kind kind = Kind::Open;
    QString title;
    QString filter;       // Qt filter string, e.g. "Vorantix IV Files (*.vrx);;All Files (*)"
    QString initialName;  // file name or path to start with; empty for none
};

class Operator {
public:
    virtual ~Operator() = default;

    // Sounds the system beep.
    virtual void beep() = 0;
    // Shows a modal message and returns the button pressed.
    virtual Answer message(const QString& text, const QString& title, Icon icon,
                           Buttons buttons = Buttons::Ok) = 0;
    // Asks for a file; returns the chosen full path, or an empty string when cancelled.
    virtual QString chooseFile(const FileDialogRequest& request) = 0;

    // The name the file dialog offers when a request gives none (the one chosen last).
    // A command that borrows the dialog for another kind of file (the coefficient
    // import) puts the settings-file name back afterwards.
    virtual QString fileDialogName() const { return {}; }
    virtual void setFileDialogName(const QString&) {}
};

const char* iconName(Icon icon);
const char* answerName(Answer answer);

}  // namespace vx
