/*
 * Runs each device command on objects that live only for that call, so the transfer window or
 * session is gone when the function returns.
 */
#include "DeviceWindows.h"

#include "Launchers.h"
#include "TransferSession.h"
#include "PanelLockDialog.h"
#include "TransferWindow.h"

#include <QDir>

namespace vx {

ProgrammingOutcome ProgramFromWindow(const DeviceWindowContext& context)
{
    DeviceOperationScope running(context);
    // Declared after the busy scope and so destroyed before it: the operation counts as running
    // until the window is gone.
    TransferWindow window(context.mainWindow);  // this run's transfer window; goes when the run ends
    window.setComMenuHandler(context.comMenu);
    ProgrammingRun run{context.op, &window, context.hooks, {}, {}, {}};
    return ProgramVorantix(context.model, run);
}

bool PanelCommandFromWindow(const DeviceWindowContext& context, PanelCommand command)
{
    DeviceOperationScope running(context);
    TransferSession session(context);
    return RunPanelCommand(command, session.link(), context.op, context.hooks);
}

void EditPanelLock(const DeviceWindowContext& context)
{
    PanelLockDialog dialog(context, context.mainWindow);
    centreOver(&dialog, nullptr);
    dialog.exec();
}

bool StartTapscopeFromWindow(const DeviceWindowContext& context)
{
    // Until the start-up load has set the folder, the current directory stands in for it.
    const QString startup =
        context.model.StartupDirectory.isEmpty() ? QDir::currentPath() : context.model.StartupDirectory;
    return StartTapscope(context.op, startup);
}

}  // namespace vx
