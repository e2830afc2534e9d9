#include "RunTapscope.h"

#include "MessageBoxOperator.h"
#include "TapscopeSession.h"
#include "TapscopeWindow.h"

#include <QApplication>

namespace vx::tapscope {

int RunTapscope(Operator& op, const RunOptions& options)
{
    TapscopeSession session(op, options.tickMs);
    TapscopeWindow window(session, op, options.launcher);
    window.centreOnScreen();
    // Message boxes centre on the window, not on the screen, while it exists.
    auto* boxes = dynamic_cast<MessageBoxOperator*>(&op);
    struct Unparent {
        MessageBoxOperator* boxes;
        ~Unparent()
        {
            if (boxes)
                boxes->setParent(nullptr);
        }
    } unparent{boxes};
    if (boxes)
        boxes->setParent(&window);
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
