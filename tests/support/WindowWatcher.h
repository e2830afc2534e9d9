#pragma once
// Acting on a window that an operation opens while it runs its own event loop (a
// modal exec(), a device operation that keeps pumping events): the one watcher the
// window tests use.

#include <QApplication>
#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace vx::test {

// Runs `action` once on the first visible window of type W for which `ready` holds
// (the first one at all without `ready`), polling every few milliseconds from the
// event loop. Destroyed before it fired, it simply stops watching; the test's CTest
// timeout ends a run where the window never appears.
template <class W>
class WhenShown : public QObject {
public:
    WhenShown(std::function<bool(W&)> ready, std::function<void(W&)> action)
        : m_ready(std::move(ready)), m_action(std::move(action))
    {
        m_timer = startTimer(kPollMs);
    }
    explicit WhenShown(std::function<void(W&)> action) : WhenShown({}, std::move(action)) {}
    bool fired() const { return m_fired; }

protected:
    void timerEvent(QTimerEvent*) override
    {
        if (m_fired)
            return;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* target = qobject_cast<W*>(w);
            if (target && target->isVisible() && (!m_ready || m_ready(*target))) {
                m_fired = true;
                killTimer(m_timer);
                m_action(*target);
                return;
            }
        }
    }

private:
    static constexpr int kPollMs = 5;
    std::function<bool(W&)> m_ready;
    std::function<void(W&)> m_action;
    int m_timer = 0;
    bool m_fired = false;
};

// Runs `trigger`, which is expected to open a modal window, and hands that window to
// `act` while it is open. If `act` leaves it open (a check inside failed), it is
// closed, so the test never hangs. False when no modal window appeared.
inline bool answerModal(const std::function<void()>& trigger, const std::function<void(QWidget&)>& act)
{
    WhenShown<QWidget> watcher([](QWidget& w) { return &w == QApplication::activeModalWidget(); },
                               [&act](QWidget& modal) {
            QPointer<QWidget> guard(&modal);
            act(modal);
            if (guard && guard->isVisible()) {
                if (auto* d = qobject_cast<QDialog*>(guard.data()))
                    d->reject();
                else
                    guard->close();
            }
        });
    trigger();
    return watcher.fired();
}

}  // namespace vx::test
