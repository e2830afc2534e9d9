#pragma once
// The program from start to stop: the window's load step (session file, port search,
// firmware check), then the window and the event loop. When the load step ends the
// program, it ends here, before any event loop runs: the window is never shown.

#include "Launcher.h"
#include "TapscopeOperator.h"

#include <QString>

namespace vx::tapscope {

struct RunOptions {
    QString folder;                 // where "Last Session.vrx" is read: the current directory
    int tickMs = 500;               // Timer1; tests shorten it
    Launcher launcher = Launcher::desktop();
};

// Exit status: 0 after the window closed normally, 1 when start-up or a fatal error
// ended the program.
int RunTapscope(Operator& op, const RunOptions& options);

}  // namespace vx::tapscope
