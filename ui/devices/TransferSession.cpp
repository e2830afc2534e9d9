/*
 * Ties a device operation's window and link, and the application's pointer shape, to the lifetime
 * of scope objects; the window is built first because the link takes its address.
 */
#include "TransferSession.h"

#include <QGuiApplication>
#include <QWidget>

namespace vx {

TransferSession::TransferSession(const DeviceWindowContext& context)
    : m_window(std::make_unique<TransferWindow>(context.mainWindow))
{
    m_window->setComMenuHandler(context.comMenu);
    m_link = std::make_unique<CommLink>(context.model.settings.iCommPort, m_window.get());
}

TransferSession::~TransferSession()
{
    m_link.reset();
    m_window.reset();
}

PointerScope::PointerScope(Qt::CursorShape shape)
{
    QGuiApplication::setOverrideCursor(QCursor(shape));
}

PointerScope::~PointerScope()
{
    QGuiApplication::restoreOverrideCursor();
}

}  // namespace vx
