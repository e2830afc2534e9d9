#pragma once
// Tapscope's one channel to the operator: message boxes (text, title, icon, buttons,
// optional details) and file dialogs. The program answers with real dialogs
// (MessageBoxOperator), tests with a scripted operator. Nothing in Tapscope calls a
// message box or file dialog directly.

#include <QString>

namespace vx::tapscope {

enum class Icon { None, Information, Question, Exclamation, Critical };
enum class Buttons { Ok, RetryCancel };
enum class Answer { Ok, Retry, Cancel };

struct FileRequest {
    QString title;
    QString filter;       // Qt filter string, e.g. "CSV files (*.csv);;All Files (*)"
    QString initialName;  // suggested file name
};

class Operator {
public:
    virtual ~Operator() = default;

    virtual void beep() = 0;
    // Shows a modal message; returns the button pressed. `details` (may be empty) is
    // extra text the operator can unfold, e.g. why each port was refused.
    virtual Answer message(const QString& text, const QString& title, Icon icon,
                           Buttons buttons = Buttons::Ok, const QString& details = {}) = 0;
    // Asks where to save; the chosen path, or empty when cancelled.
    virtual QString chooseSaveFile(const FileRequest& request) = 0;
};

}  // namespace vx::tapscope
