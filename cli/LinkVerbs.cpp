// Device verbs: `program`, `lock`, `lock-settings`, `firmware-version`, `update-firmware`. They run the
// same logic as the configuration program's commands, headless: messages go to
// stderr as the program would show them, progress is a text bar on stderr, and a
// port the system refuses is explained (which device, why, how to fix it).
// Ctrl+C during a device operation presses the transfer window's Cancel.

#include "CliOperator.h"
#include "TerminalLine.h"
#include "Verb.h"
#include "VerbSupport.h"

#include "config/SettingsFile.h"
#include "link/CommLink.h"
#include "link/DeviceCommands.h"
#include "link/TenthsTimer.h"

#include <QTextStream>

#include <memory>

namespace vx::cli {
namespace {

// The transfer window on a terminal: step captions as lines, block progress as a bar.
class TerminalView : public TransferView {
public:
    void setCaption(const QString& text) override
    {
        // This caption is the only evidence the view has that firmware was really sent.
        // runAutomaticUpdate reads the flag to choose its closing words, so the text compared here
        // must stay equal to the caption the transfer sets.
        if (text == QLatin1String("Upgrading Firmware"))  // the firmware transfer begins
            m_firmwareSent = true;
    }
    bool firmwareSent() const { return m_firmwareSent; }
    void setCommInfoCaption(const QString& text) override
    {
        // A repeated caption is dropped, so it neither prints the step twice nor breaks a bar that
        // is being drawn.
        if (text == m_lastStep)
            return;
        endBar();
        m_lastStep = text;
        err() << text << "...\n";
        m_err.flush();
    }
    void setProgressMaximum(int maximum) override
    {
        // Forgetting the last drawn percentage makes draw(0) show the new bar at once, even if the
        // previous one had also stopped at 0 percent.
        m_maximum = maximum;
        m_drawn = -1;
        draw(0);
    }
    void setProgressValue(int value) override
    {
        draw(value);
        if (value >= m_maximum)
            endBar();  // the outcome message follows on its own line
    }
    // Until a link is attached the pointer is null, and pumped() then has nothing to cancel.
    void linkAttached(CommLink* link) override { m_link = link; }
    void pumped() override
    {
        // Ctrl+C only raises a flag; this poll hands it to the link. Testing bDownldCancel first
        // makes the message appear once, however often pumped() runs afterwards.
        if (interrupted() && m_link && !m_link->bDownldCancel) {
            m_link->bDownldCancel = true;
            endBar();
            err() << "cancelling...\n";
            m_err.flush();
        }
    }
    void portRefused(const PortRefusal& refusal) override
    {
        // A missing COMn is the normal case of a search; refusals of devices that
        // exist are what the operator can fix.
        if (refusal.kind != PortRefusal::Kind::NoSuchDevice || m_explicitDevice)
            m_refusals << refusal.text;
    }
    // The port search rewrites one line: the port asked and the attempt.
    void searchProgress(const PortSearchStep& step) override
    {
        // Padding to the previous text's width wipes what a longer text left behind: after 30
        // characters, a text of 24 gets six blanks. The width kept for the next step is the
        // unpadded one.
        const QString text = PortSearchText(step);
        err() << '\r' << text.leftJustified(m_searchWidth);
        m_err.flush();
        m_searchWidth = int(text.size());
        markTerminalLineOpen();
    }
    void searchEnded(bool) override
    {
        // The next search starts on a fresh line, so there is no old text left to cover.
        endBar();
        m_searchWidth = 0;
    }
    void setExplicitDevice(bool explicitDevice) { m_explicitDevice = explicitDevice; }
    void reportRefusals()
    {
        // Refusals are collected during the search and printed only when a caller asks, so a run
        // that finds its unit after some refusals stays quiet about them. A port refused on
        // several attempts is named once.
        endBar();
        m_refusals.removeDuplicates();
        for (const QString& text : m_refusals)
            err() << "vorantix-cli: " << text << '\n';
        m_err.flush();
    }
    // Whether a line is open is tracked outside this class, through markTerminalLineOpen and
    // endTerminalLine. A new method that leaves the cursor in mid-line has to mark it, or the next
    // message lands on the same line.
    void endBar() { endTerminalLine(); }
    ~TerminalView() override { endBar(); }

private:
    QTextStream& err() { return m_err; }
    void draw(int value)
    {
        // Guards the divisions below; with no known maximum there is no bar.
        if (m_maximum <= 0)
            return;
        constexpr int kWidth = 40;
        // Widened before multiplying, since value * 100 would overflow a 32-bit int above about 21
        // million. Block 150 of 600 gives 10 of 40 marks and 25 percent.
        const int filled = int(qint64(value) * kWidth / m_maximum);
        const int percent = int(qint64(value) * 100 / m_maximum);
        // Of 1000 blocks ten share each percentage, so only the first of them is drawn. The final
        // value is exempt and is drawn whenever it is reported.
        if (percent == m_drawn && value != m_maximum)
            return;
        m_drawn = percent;
        err() << '\r' << '[' << QString(filled, QLatin1Char('#')) << QString(kWidth - filled, QLatin1Char(' '))
              << "] " << value << '/' << m_maximum << " blocks";
        m_err.flush();
        markTerminalLineOpen();
    }

    QTextStream m_err{stderr};
    QString m_lastStep;
    int m_maximum = 0;
    int m_drawn = -1;
    int m_searchWidth = 0;
    bool m_explicitDevice = false;
    bool m_firmwareSent = false;
    CommLink* m_link = nullptr;
    QStringList m_refusals;
};

// Both fields keep their defaults when --port is absent, and the verbs then stay with the
// session's own port or with COM1.
struct PortChoice {
    int16_t comPort = 0;  // 1..9 when chosen by number
    QString device;       // a device path
};

// Takes "--port COMn|DEVICE", and "--yes" or "--manual" where the verb has them, out of
// `args`. False on a malformed option.
bool takeOptions(QStringList& args, PortChoice& port, bool* yes, QString& error, bool* manual = nullptr)
{
    // The index moves only past a positional argument. Removing an option shifts the next argument
    // into place i, so stepping there as well would skip it.
    for (int i = 0; i < args.size();) {
        const QString a = args[i];
        if (a == QLatin1String("--port")) {
            if (i + 1 >= args.size()) {
                error = QStringLiteral("--port needs COM1..COM9 or a device path");
                return false;
            }
            const QString value = args[i + 1];
            // A leading slash is what tells a device path from a port name; the path is not
            // checked here.
            if (value.startsWith(QLatin1Char('/'))) {
                port.device = value;
            } else {
                bool ok = false;
                // "com3" leaves "3" and gives 3. Without the prefix, or with no number after it,
                // ok stays false and the value is refused whatever n holds.
                const int n = value.startsWith(QLatin1String("COM"), Qt::CaseInsensitive) ? value.mid(3).toInt(&ok) : 0;
                if (!ok || n < kLowestPort || n > kHighestPort) {
                    error = QStringLiteral("--port needs COM1..COM9 or a device path, not '%1'").arg(value);
                    return false;
                }
                port.comPort = int16_t(n);
            }
            args.remove(i, 2);
        } else if (yes && a == QLatin1String("--yes")) {
            *yes = true;
            args.remove(i);
        } else if (manual && a == QLatin1String("--manual")) {
            *manual = true;
            args.remove(i);
        } else if (a.startsWith(QLatin1String("--"))) {
            // A verb that passes null for yes or manual lands here when that switch is given, so
            // `lock --yes` is an unknown option and is not silently ignored.
            error = QStringLiteral("unknown option '%1'").arg(a);
            return false;
        } else {
            ++i;
        }
    }
    return true;
}

// The fallback number is one lower than the port's: COM3 without a link in the folder is the
// prefix followed by 2.
QString portsHint()
{
    return QStringLiteral("Ports: COMn is the device that %1/COMn points at, else %2<n-1>.")
        .arg(SerialPortFacility::portsFolder(), serialFallbackPrefix());
}

int runProgram(const QStringList& arguments)
{
    QStringList args = arguments;
    PortChoice port;
    bool yes = false;
    QString error;
    if (!takeOptions(args, port, &yes, error))
        return fail(error);
    if (args.size() != 1)
        return usage("program");
    // The reporter scope refers to op and so has to be declared after it: locals are destroyed in
    // reverse order, which ends the scope while the operator still exists.
    CliOperator op(yes);
    FatalReporterScope reporter(op);
    const auto model = readSessionNormalised(args[0]);
    if (!model)
        return 1;
    // The override changes only the model in memory; the session file is not written here. A
    // device path leaves the number alone and travels in run instead.
    if (port.comPort)
        model->settings.iCommPort = port.comPort;
    TerminalView view;
    view.setExplicitDevice(!port.device.isEmpty());
    ProgrammingRun run{op, &view, nullptr, {}, {}, port.device};
    // In force for the whole programming run, so Ctrl+C becomes the flag that
    // TerminalView::pumped() reads.
    InterruptAsCancel interrupt;
    const ProgrammingOutcome outcome = ProgramVorantix(*model, run);
    view.endBar();
    // Refusals are listed only for an outright failure, yet any outcome other than success gives
    // exit status 1.
    if (outcome == ProgrammingOutcome::Failed)
        view.reportRefusals();
    return outcome == ProgrammingOutcome::Succeeded ? 0 : 1;
}

// What the small device verbs share: the port number the link holds by reference,
// the terminal view, the operator (also the timer's fatal reporter) and the link.
struct DeviceSession {
    // The port number is set before the link is built on it. The link also keeps using iCommPort
    // and view, so both are declared ahead of it and outlive it; keep that member order.
    explicit DeviceSession(const PortChoice& port)
    {
        if (port.comPort)
            iCommPort = port.comPort;
        link = std::make_unique<CommLink>(iCommPort, &view);
        link->port().setDeviceOverride(port.device);
        view.setExplicitDevice(!port.device.isEmpty());
    }

    // Searches the ports for the unit; false after saying why it was not found. Ctrl+C
    // ends the search as one that found nothing.
    bool findUnit()
    {
        // Covers the search alone. A verb that goes on to a longer operation sets up its own
        // scope, as runAutomaticUpdate does.
        InterruptAsCancel interrupt;
        if (link->DetermineCOMMPort())
            return true;
        unitNotFound();
        return false;
    }
    // Returns the exit status from fail so that a verb can return it directly; findUnit drops it
    // and answers false.
    int unitNotFound()
    {
        view.reportRefusals();
        return fail(QStringLiteral("no Vorantix IV answered. ") + portsHint());
    }

    int16_t iCommPort = 1;
    TerminalView view;
    CliOperator op;
    FatalReporterScope reporter{op};  // ends before the operator does
    std::unique_ptr<CommLink> link;
};

// Takes the port options and insists on `count` remaining arguments. On a bad
// command line returns false with the exit status in `status`.
bool takeDeviceArguments(QStringList& args, PortChoice& port, qsizetype count, const char* verb, int& status)
{
    QString error;
    // The null pointer refuses --yes for these verbs. An option error reports its own text, while
    // a wrong argument count shows the verb's usage; on success status is left untouched.
    if (!takeOptions(args, port, nullptr, error)) {
        status = fail(error);
        return false;
    }
    if (args.size() != count) {
        status = usage(verb);
        return false;
    }
    return true;
}

int runLock(const QStringList& arguments)
{
    QStringList args = arguments;
    PortChoice port;
    int status = 0;
    if (!takeDeviceArguments(args, port, 1, "lock", status))
        return status;
    // The word must match exactly, in lower case, and is settled before the session is built, so a
    // mistyped command never reaches the link.
    PanelCommand command;
    if (args[0] == QLatin1String("unlock"))
        command = PanelCommand::Unlock;
    else if (args[0] == QLatin1String("mode"))
        command = PanelCommand::LockModeSwitch;
    else if (args[0] == QLatin1String("all"))
        command = PanelCommand::LockAll;
    else
        return usage("lock");
    DeviceSession session(port);
    // There is no findUnit call in this verb: the link goes straight to RunPanelCommand, which is
    // why the refusals are reported here on failure.
    InterruptAsCancel interrupt;
    if (!RunPanelCommand(command, *session.link, session.op)) {
        session.view.reportRefusals();
        return 1;
    }
    return 0;
}

// One code step is half a decibel: code 0 reads -95.5 dB, 191 reads 0.0 dB and 201 reads 5.0 dB.
// One decimal is therefore exact.
QString levelText(int code)
{
    return QStringLiteral("%1 (%2 dB)").arg(code).arg(0.5 * code - 95.5, 0, 'f', 1);
}

int runLockSettings(const QStringList& arguments)
{
    QStringList args = arguments;
    PortChoice port;
    int status = 0;
    if (!takeDeviceArguments(args, port, 0, "lock-settings", status))
        return status;
    DeviceSession session(port);
    LockSettings s;
    if (!session.findUnit())
        return 1;
    // A unit that was found but does not deliver its settings is reported in the same words as one
    // that never answered.
    if (!session.link->RetrieveLockSettings(s.PanelLock, s.ModeSwitch, s.InputLevel))
        return session.unitNotFound();
    // The unit's codes index these two tables directly, so the order of the texts is their
    // meaning: lock 1 prints "Mode Switch Locked" and position 4 prints "A".
    static const char* const kLocks[] = {"No Panel Controls Locked", "Mode Switch Locked",
                                         "Mode Switch and Level Controls Locked"};
    static const char* const kPositions[] = {"Bypass", "1 Ch Adaptive", "2 Ch Adaptive", "1 Ch Stereo",
                                             "A",      "B",             "C",             "D"};
    QTextStream out(stdout);
    out << "port: " << session.link->port().devicePath() << '\n'
        << "lock: " << s.PanelLock << " (" << kLocks[s.PanelLock] << ")\n"
        << "mode switch: " << s.ModeSwitch << " (" << kPositions[s.ModeSwitch] << ")\n"
        << "left level: " << levelText(s.InputLevel[0]) << '\n'
        << "right level: " << levelText(s.InputLevel[1]) << '\n';
    return 0;
}

int runFirmwareVersion(const QStringList& arguments)
{
    QStringList args = arguments;
    PortChoice port;
    int status = 0;
    if (!takeDeviceArguments(args, port, 0, "firmware-version", status))
        return status;
    DeviceSession session(port);
    if (!session.findUnit())
        return 1;
    QString version;
    if (!session.link->GetFirmwareVersion(version))
        return fail(QStringLiteral("the Vorantix IV did not report a well-formed firmware version"));
    // The bare version is all that goes to stdout, which lets a script take the output as it is.
    QTextStream(stdout) << version << '\n';
    return 0;
}

// The manual update window on a terminal: the instructions, then a countdown line
// that is rewritten in place, then the status texts.
class CountdownView : public ManualUpdateView {
public:
    void setCountdown(const QString& seconds) override
    {
        // Right-justifying to two places keeps the line's length steady, so " 9" fully covers the
        // "10" before it.
        m_err << "\rSeconds left: " << seconds.rightJustified(2) << ' ';
        m_err.flush();
        markTerminalLineOpen();
    }
    void setCountdownVisible(bool visible) override
    {
        // Showing needs no action, because the next setCountdown draws the line.
        if (!visible)
            endTerminalLine();
    }
    void setFirmwareInfo(const QString& text) override
    {
        endTerminalLine();
        // A bare carriage return would send the cursor back to the start of the line and let the
        // following text overwrite it, so each one becomes a line feed.
        QString shown = text;
        shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        m_err << shown << '\n';
        m_err.flush();
    }
    // Carries Ctrl+C into the countdown wait; once blocks are moving, TerminalView::pumped() does
    // it through the link's cancel flag.
    bool cancelRequested() override { return interrupted(); }
    ~CountdownView() override { endTerminalLine(); }

private:
    QTextStream m_err{stderr};
};

int runAutomaticUpdate(const PortChoice& port, const QString& file)
{
    DeviceSession session(port);
    if (!session.findUnit())
        return 1;
    // The scope inside findUnit ended with the search, so the transfer needs one of its own.
    InterruptAsCancel interrupt;
    int16_t errorType = kLinkNoError;
    if (!session.link->UpdateFirmware(file, false, errorType)) {
        session.view.endBar();
        const OperatorMessage m = FirmwareFailureMessage(errorType);
        session.op.message(m.text, m.title, Icon::Critical, Buttons::Ok);
        return 1;
    }
    // Success covers both an update and a unit that needed none; the view's caption flag tells
    // them apart.
    QTextStream(stdout) << (session.view.firmwareSent() ? "firmware updated from " : "firmware is current; nothing sent: ")
                        << file << '\n';
    return 0;
}

// Works on the chosen port, or COM1 by default, without searching for the unit first.
int runManualUpdate(const PortChoice& port, const QString& file)
{
    DeviceSession session(port);
    QTextStream err(stderr);
    err << "Manual firmware update on " << session.link->port().devicePath() << " at 9600 baud.\n";
    for (int step : {1, 2, 4})
        err << step << ". " << ManualUpdateStep(step) << '\n';
    err << ManualUpdateWaitingText() << '\n';
    err.flush();
    InterruptAsCancel interrupt;
    CountdownView countdown;
    int16_t errorType = kLinkNoError;
    const bool ok = ManualUpdateFirmware(*session.link, file, errorType, &countdown);
    session.view.endBar();
    if (!ok) {
        // An interrupt with the link's cancel flag still clear and a no-response error means that
        // the wait was stopped before any transfer. Other failures, a transfer cancelled midway
        // included, get the regular text for their error code.
        if (interrupted() && !session.link->bDownldCancel && errorType == kLinkNoResponse)
            return fail(QStringLiteral("cancelled while waiting for the Vorantix IV"));
        return fail(ManualUpdateFailureText(errorType));
    }
    const OperatorMessage m = ManualUpdateSuccessMessage();
    session.op.message(m.text, m.title, Icon::Information, Buttons::Ok);
    return 0;
}

int runUpdateFirmware(const QStringList& arguments)
{
    QStringList args = arguments;
    PortChoice port;
    bool manual = false;
    QString error;
    if (!takeOptions(args, port, nullptr, error, &manual))
        return fail(error);
    if (args.size() > 1)
        return usage("update-firmware");
    QString file = args.value(0);
    // A missing argument yields an empty string, and the default file then depends on the mode.
    if (file.isEmpty())
        file = manual ? ManualFirmwarePath() : AutomaticFirmwarePath();
    return manual ? runManualUpdate(port, file) : runAutomaticUpdate(port, file);
}

// The verb names are spelled out again in the usage calls above, so renaming a verb means changing
// both places.
const VerbRegistration kProgram{
    {"program", "IN.vrx [--port COMn|DEVICE] [--yes]",
     "program the Vorantix IV with the settings of IN.vrx (firmware, panel lock, all 7 filters); "
     "exit 0 only on success",
     runProgram}};
const VerbRegistration kLock{{"lock", "unlock|mode|all [--port COMn|DEVICE]",
                              "unlock the unit's panel, or lock its mode switch, or lock everything, now",
                              runLock}};
const VerbRegistration kLockSettings{{"lock-settings", "[--port COMn|DEVICE]",
                                      "print the unit's panel lock, mode-switch position and input levels",
                                      runLockSettings}};
const VerbRegistration kFirmwareVersion{
    {"firmware-version", "[--port COMn|DEVICE]", "print the unit's firmware version", runFirmwareVersion}};
const VerbRegistration kUpdateFirmware{
    {"update-firmware", "[FILE] [--manual] [--port COMn|DEVICE]",
     "bring the unit's firmware up to FILE (default: the shipped vorantix.fwr); --manual: wait at 9600 baud "
     "for a unit switched on with CLEAR held; exit 0 only on success",
     runUpdateFirmware}};

}  // namespace
}  // namespace vx::cli
