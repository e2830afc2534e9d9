// The thin adapter between UnitProtocol and a pseudo-terminal: opens the pty pair,
// links the slave, reads the line speed the program has set, garbles bytes when the
// speeds disagree, paces bytes at the line rate with --pace, and saves the state.
#pragma once

#include "UnitOptions.h"
#include "UnitProtocol.h"
#include "UnitState.h"

#include <QByteArray>
#include <QString>

#include <deque>

namespace vx::sim {

// termios speed constant -> baud (0 when unknown).
int baudOfSpeed(unsigned speed);
// What a byte looks like after crossing a line whose two ends disagree on the speed.
char garble(char byte);

class UnitServer {
public:
    UnitServer(const UnitOptions& options, UnitState& state, UnitProtocol& protocol);
    ~UnitServer();

    bool open(QString* error);
    QString slavePath() const { return m_slavePath; }
    // Serves until a byte arrives on stopFd (the signal pipe) or the unit hangs up.
    // Returns the process exit status.
    int run(int stopFd);
    void close();

private:
    int currentBaud() const;
    // Whether what stands at --link PATH may go: with --replace, or a link left by a
    // unit that was killed. Otherwise false with the reason for the operator.
    bool mayReplaceLink(QString* refusal) const;
    void saveState();
    void flushLog();

    const UnitOptions& m_options;
    UnitState& m_state;
    UnitProtocol& m_protocol;
    int m_master = -1;
    int m_heldSlave = -1; // keeps the master free of EIO/POLLHUP while no program has the port open
    QString m_slavePath;
    bool m_linked = false;
    std::deque<char> m_inbound;   // paced bytes not yet given to the protocol
    QByteArray m_outbound;        // bytes not yet written to the line
    qint64 m_inNextUs = 0;
    qint64 m_outNextUs = 0;
};

} // namespace vx::sim
