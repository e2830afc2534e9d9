// Vorantix IV: the configuration program.

#include "MessageBoxOperator.h"
#include "StartUp.h"
#include "ui/rules/Version.h"
#include "ui/mainwindow/MainWindow.h"

#include "config/ConfigurationTable.h"
#include "ports/UserFolder.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(vx::version::title());
    QApplication::setApplicationVersion(vx::version::versionText());
    QApplication::setOrganizationName(vx::version::companyName());

    QString folderError;
    if (!vx::enterUserWorkFolder(app.arguments(), &folderError))
        qWarning("vorantix4: %s; working in the current folder", qPrintable(folderError));

    vx::MessageBoxOperator op;
    vx::StartUp startUp(vx::programModel(), op);
    startUp.onMainWindowCreated = [&op](vx::MainWindow& w) { op.setParent(&w); };
    startUp.begin();
    const int status = app.exec();
    op.setParent(nullptr);
    return status;
}
