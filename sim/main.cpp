// vorantix-unit: the Vorantix IV's side of the serial link on a pseudo-terminal.
// See sim/README.md.

#include "UnitOptions.h"
#include "UnitProtocol.h"
#include "UnitServer.h"
#include "UnitState.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The signal handler receives only the signal number, so the pipe has to be global. onStopSignal
// writes to end 1, and end 0 is handed to server.run().
int g_stopPipe[2] = {-1, -1};

// Does nothing but write(), which is allowed in a signal handler. The pipe is non-blocking: when
// it is full the write fails at once, and the bytes already waiting keep the read end readable.
void onStopSignal(int)
{
    const char byte = 's';
    [[maybe_unused]] const ssize_t n = ::write(g_stopPipe[1], &byte, 1);
}

// left(3) takes the major part with its dot, so "04.10" becomes "0004.0010".
QString widenVersion(const QString& version)
{
    // "xx.yy" is reported as such and compared as 00xx.00yy.
    return vx::sim::isShortVersion(version) ? QStringLiteral("00") + version.left(3) + QStringLiteral("00") + version.mid(3)
                                            : version;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace vx::sim;
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const ParseResult parsed = parseUnitOptions(args);
    if (parsed.helpRequested) {
        std::fputs(qPrintable(unitUsageText()), stdout);
        return 0;
    }
    if (parsed.versionRequested) {
        std::puts("vorantix-unit 4.0");
        return 0;
    }
    if (!parsed.options) {
        std::fprintf(stderr, "vorantix-unit: %s\n(see vorantix-unit --help)\n", qPrintable(parsed.error));
        return 2;
    }
    const UnitOptions& options = *parsed.options;

    UnitState state;
    if (!options.stateDir.isEmpty()) {
        QString error;
        if (!state.load(options.stateDir, &error))
            std::fprintf(stderr, "vorantix-unit: state not loaded: %s\n", qPrintable(error));
    }
    // Set after load(), so the panel options replace whatever the saved state held.
    state.panelModeSwitch = options.modeSwitch;
    state.panelLeftLevel = options.panelLeftLevel;
    state.panelRightLevel = options.panelRightLevel;
    if (!options.firmwareVersion.isEmpty()) {
        state.firmwareVersion = widenVersion(options.firmwareVersion);
        // Tested on the option text, because the widened version no longer has the short form.
        state.shortVersionForm = isShortVersion(options.firmwareVersion);
    }

    // The pipe must exist before the handlers are installed, or an early signal would write to
    // descriptor -1.
    if (::pipe2(g_stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::perror("vorantix-unit: pipe");
        return 1;
    }
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    UnitProtocol protocol(options, state);
    UnitServer server(options, state, protocol);
    QString error;
    if (!server.open(&error)) {
        std::fprintf(stderr, "vorantix-unit: %s\n", qPrintable(error));
        return 1;
    }
    // A failed save is reported but does not keep the unit from starting.
    if (!options.stateDir.isEmpty() && !state.save(options.stateDir, &error))
        std::fprintf(stderr, "vorantix-unit: %s\n", qPrintable(error));

    using namespace std::chrono;
    protocol.start(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    std::fprintf(stderr, "vorantix-unit: firmware %s, mode switch %d, running configuration %d%s\n",
                 qPrintable(state.reportedVersion()), state.reportedModeSwitch(), state.runningConfiguration(),
                 options.clearHeld ? ", CLEAR held" : "");
    std::fflush(stderr);
    // Printed only once the terminal is open. The flush is needed because stdout is fully buffered
    // when it goes to a pipe, and the path would stay in the buffer while run() works.
    std::printf("ready %s\n", qPrintable(server.slavePath()));
    std::fflush(stdout);

    const int status = server.run(g_stopPipe[0]);
    server.close();
    if (!options.stateDir.isEmpty())
        state.save(options.stateDir);
    return status;
}
