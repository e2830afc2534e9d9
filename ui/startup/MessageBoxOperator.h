#pragma once
// The operator interface as the programs show it: QMessageBox with the requested icon
// and buttons, the system beep, and the platform's file dialogs.

#include "config/Operator.h"

class QWidget;

namespace vx {

class MessageBoxOperator : public Operator {
public:
    // Dialogs are centred on `parent` (the main window), or on the screen when null.
    explicit MessageBoxOperator(QWidget* parent = nullptr) : m_parent(parent) {}

    void setParent(QWidget* parent) { m_parent = parent; }

    void beep() override;
    Answer message(const QString& text, const QString& title, Icon icon, Buttons buttons = Buttons::Ok) override;
    // Remembers the folder and name last chosen, as the dialogs offer it again next time.
    QString chooseFile(const FileDialogRequest& request) override;
    QString fileDialogName() const override { return m_lastPath; }
    void setFileDialogName(const QString& name) override { m_lastPath = name; }

    // "Name|*.ext|Other|*.*" (the pipe-separated filter form) to Qt's
    // "Name (*.ext);;Other (*)"; a filter already in Qt's form is returned as it is.
    static QString qtFilter(const QString& filter);

private:
    QWidget* m_parent;
    QString m_lastPath;
};

}  // namespace vx
