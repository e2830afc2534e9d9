#pragma once
// A fresh transfer window and its link for one device operation, hidden unless the
// operation shows it. Destroying the session closes the port (the link goes first)
// and then the window, so the port is free for the next program (Tapscope).

#include "DeviceWindowContext.h"
#include "TransferWindow.h"
#include "link/CommLink.h"

#include <QCursor>
#include <memory>

namespace vx {

class TransferSession {
public:
    explicit TransferSession(const DeviceWindowContext& context);
    ~TransferSession();
    TransferSession(const TransferSession&) = delete;
    TransferSession& operator=(const TransferSession&) = delete;

    TransferWindow& window() { return *m_window; }
    CommLink& link() { return *m_link; }

private:
    std::unique_ptr<TransferWindow> m_window;
    std::unique_ptr<CommLink> m_link;  // declared last: destroyed first
};

// Shows `shape` as the application's pointer for its lifetime.
class PointerScope {
public:
    explicit PointerScope(Qt::CursorShape shape = Qt::WaitCursor);
    ~PointerScope();
    PointerScope(const PointerScope&) = delete;
    PointerScope& operator=(const PointerScope&) = delete;
};

}  // namespace vx
