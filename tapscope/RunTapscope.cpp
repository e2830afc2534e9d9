#include "RunTapscope.h"

#include "TapscopeSession.h"
#include "TapscopeWindow.h"

#include <QApplication>

namespace vx::tapscope {

int RunTapscope(Operator& op, const RunOptions& options)
{
    TapscopeSession session(op, options.tickMs);
    TapscopeWindow window(session, op, options.launcher);
    window.centreOnScreen();
    if (!session.load(options.folder))
        return 1;  // quit() before the event loop would do nothing: return instead
    int status = 0;
    QObject::connect(&session, &TapscopeSession::programEnded, &window, [&] {
        status = 1;
        window.close();
    });
    window.show();
    window.centreOnScreen();
    const int loop = QApplication::exec();
    return status != 0 ? status : loop;
}

}  // namespace vx::tapscope
