// Tapscope: watch the coefficients the Vorantix IV is running.

#include "MessageBoxOperator.h"
#include "RunTapscope.h"
#include "TapscopeTexts.h"

#include "ports/UserFolder.h"

#include <QApplication>
#include <QDir>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tapscope"));
    // No application display name: the platform would append it to every window and
    // message title.
    QApplication::setApplicationVersion(QString::fromLatin1(vx::tapscope::text::kVersion));
    QApplication::setDesktopFileName(QStringLiteral("tapscope"));

    QString folderError;
    if (!vx::enterUserWorkFolder(app.arguments(), &folderError))
        qWarning("tapscope: %s; working in the current folder", qPrintable(folderError));

    vx::tapscope::MessageBoxOperator op;
    vx::tapscope::RunOptions options;
    options.folder = QDir::currentPath();
    return vx::tapscope::RunTapscope(op, options);
}
