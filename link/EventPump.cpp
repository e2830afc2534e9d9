#include "EventPump.h"

#include "TenthsTimer.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

namespace vx {

void pumpEvents()
{
    // A guard timer bounds the sleep to one tick, so a loop whose only exit is a
    // state that changes without an event (a flag set from elsewhere) still runs.
    static QPointer<QTimer> guard;
    if (!guard && QCoreApplication::instance()) {
        guard = new QTimer(QCoreApplication::instance());
        guard->setSingleShot(true);
        guard->setTimerType(Qt::PreciseTimer);
    }
    if (guard && !guard->isActive())
        guard->start(TenthsTimer::tickIntervalMs());
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void pumpPendingEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace vx
