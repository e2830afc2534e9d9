#pragma once
// A watcher for windows that a device operation opens while it runs its own event loop.

#include <QApplication>
#include <QObject>
#include <QWidget>

#include <functional>

namespace vx::test {

// Runs `action` on the first visible top-level widget of type W once `ready` holds for
// it, polling from the event loop (which the device operations keep pumping).
template <class W>
class WhenShown : public QObject {
public:
    WhenShown(std::function<bool(W&)> ready, std::function<void(W&)> action)
        : m_ready(std::move(ready)), m_action(std::move(action))
    {
        m_timer = startTimer(5);
    }
    bool fired() const { return m_fired; }

protected:
    void timerEvent(QTimerEvent*) override
    {
        if (m_fired)
            return;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* target = qobject_cast<W*>(w);
            if (target && target->isVisible() && m_ready(*target)) {
                m_fired = true;
                killTimer(m_timer);
                m_action(*target);
                return;
            }
        }
    }

private:
    std::function<bool(W&)> m_ready;
    std::function<void(W&)> m_action;
    int m_timer = 0;
    bool m_fired = false;
};

}  // namespace vx::test
