/*
 * Supplies the message box caption and two scope guards that switch a state on in the constructor
 * and back in the destructor, so an early return can't leave the main window busy or disabled.
 */
#include "DeviceWindowContext.h"

#include <QWidget>

namespace vx {

QString DeviceWindowContext::mainCaption() const
{
    if (mainWindow && !mainWindow->windowTitle().isEmpty())
        return mainWindow->windowTitle();
    return QStringLiteral("Vorantix IV Configuration Software");
}

DeviceOperationScope::DeviceOperationScope(const DeviceWindowContext& context) : m_context(context)
{
    // The callback is optional; an empty std::function would throw if called.
    if (m_context.busy)
        m_context.busy(true);
}

DeviceOperationScope::~DeviceOperationScope()
{
    if (m_context.busy)
        m_context.busy(false);
}

MainWindowDisabledScope::MainWindowDisabledScope(const DeviceWindowContext& context) : m_context(context)
{
    if (m_context.hooks) {
        m_context.hooks->setMainWindowEnabled(false);
        m_context.hooks->setPointer(MainWindowHooks::Pointer::Hourglass);
    }
}

MainWindowDisabledScope::~MainWindowDisabledScope()
{
    if (m_context.hooks) {
        // Undoes the constructor's steps in reverse order.
        m_context.hooks->setPointer(MainWindowHooks::Pointer::Default);
        m_context.hooks->setMainWindowEnabled(true);
    }
}

}  // namespace vx
