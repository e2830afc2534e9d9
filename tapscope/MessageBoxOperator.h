#pragma once
// The program's Operator: real message boxes and file dialogs.

#include "TapscopeOperator.h"

class QWidget;

namespace vx::tapscope {

class MessageBoxOperator : public Operator {
public:
    // Dialogs are centred over `parent` once it is set (the main window).
    void setParent(QWidget* parent) { m_parent = parent; }

    void beep() override;
    Answer message(const QString& text, const QString& title, Icon icon, Buttons buttons,
                   const QString& details) override;
    QString chooseSaveFile(const FileRequest& request) override;

private:
    QWidget* m_parent = nullptr;
};

}  // namespace vx::tapscope
