/*
 * Carries out the Operator's requests with modal Qt dialogs over m_parent. Each call blocks until
 * the user answers, then turns Qt's result into an Answer or a file name.
 */
#include "MessageBoxOperator.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace vx::tapscope {

void MessageBoxOperator::beep()
{
    QApplication::beep();
}

Answer MessageBoxOperator::message(const QString& text, const QString& title, Icon icon, Buttons buttons,
                                   const QString& details)
{
    QMessageBox box(m_parent);
    box.setWindowTitle(title);
    // The system's texts break lines with a carriage return.
    QString shown = text;
    // The pairs must be replaced first; otherwise "\r\n" would turn into "\n\n" and show an empty
    // line.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    box.setText(shown);
    // Keeps Qt from reading a text that looks like markup as rich text.
    box.setTextFormat(Qt::PlainText);
    if (!details.isEmpty())
        box.setDetailedText(details);
    switch (icon) {
    case Icon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case Icon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case Icon::Exclamation:
        box.setIcon(QMessageBox::Warning);
        break;
    case Icon::Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    case Icon::None:
        break;
    }
    if (buttons == Buttons::RetryCancel) {
        box.setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Retry);
        box.setEscapeButton(QMessageBox::Cancel);
        // Anything but Retry counts as Cancel, including Escape and closing the window.
        return box.exec() == QMessageBox::Retry ? Answer::Retry : Answer::Cancel;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return Answer::Ok;
}

QString MessageBoxOperator::chooseSaveFile(const FileRequest& request)
{
    QFileDialog dialog(m_parent, request.title, QString(), request.filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.selectFile(request.initialName);
    // An empty string tells the caller that no file was chosen. The dialog only picks a name;
    // nothing is written here.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

}  // namespace vx::tapscope
