#pragma once
// The one line of stderr that the progress bar and the countdown rewrite in place
// ("\r..." without a line end). Whatever else goes to stderr ends that line first, so a
// message never runs into a bar.

#include <QTextStream>

#include <cstdio>

namespace vx::cli {

inline bool g_terminalLineOpen = false;

// The line now holds a bar or a countdown that the next draw rewrites.
inline void markTerminalLineOpen()
{
    g_terminalLineOpen = true;
}

// Ends an open bar or countdown line; nothing when none is open.
inline void endTerminalLine()
{
    if (!g_terminalLineOpen)
        return;
    QTextStream err(stderr);
    err << '\n';
    err.flush();
    g_terminalLineOpen = false;
}

}  // namespace vx::cli
