/*
 * Plays the device side of a serial protocol, driven by received bytes and by a millisecond clock
 * that the caller passes in. The current mode decides whether a byte extends a command, answers a
 * question, goes to the block receiver or is dropped. Replies are not written out directly: they
 * join one queue with due times, and takeOutput hands over what is due. tick covers what silence
 * must trigger, such as timeouts and the prompt of a CLEAR start. A CLEAR session ends inside
 * takeOutput, once its last text has been handed over, so both tick and takeOutput have to be
 * called regularly.
 */
#include "UnitProtocol.h"

#include "FirmwareImage.h"
#include "UnitTexts.h"

#include <algorithm>
#include <cmath>

namespace vx::sim {

namespace {

struct CommandShape {
    // The table stores addresses rather than copies, so it does not depend on the order in which
    // global objects are constructed.
    const QByteArray* name;
    // Bytes that must follow the name before the command runs. With 0 it runs on the last byte of
    // its name.
    int parameterBytes;
};

// commandByte stops at the first entry that matches, so no name may be the beginning of another.
// execute compares the first four bytes only, so every name must be four bytes long.
const CommandShape kCommands[] = {
    {&kCmdReadLock, 0},
    {&kCmdStoreLock, kStoreLockDataBytes},
    {&kCmdFilterUpdate, 0},
    {&kCmdFirmwareUpdate, 0},
    {&kCmdReadCoefficients, kReadCoefficientsParamBytes},
};

// Noise for --garbage-before-reply: bytes that never form protocol text.
constexpr quint8 kGarbage[] = {0xFE, 0x00, 0x83, 0xC7, 0x1F, 0xFF, 0x80, 0xE0, 0x9C, 0x0F};

// LMS work per "?VRX": enough samples to move visibly, bounded for a 2-core machine.
constexpr int kSamplesPerMs = 12;               // 12000 Hz
// A floor for requests in quick succession: 600 samples are 50 ms of signal at 12000 Hz.
constexpr int kMinSamplesPerRequest = 600;
constexpr int kWarmUpSamples = 6000;
// Caps the cost of one request and wins over both the floor and the warm-up; see the budget in
// coefficientReply.
constexpr double kMaxMacsPerRequest = 12.0e6;

bool isYes(char c) { return c == 'y' || c == 'Y'; }
bool isNo(char c) { return c == 'n' || c == 'N'; }

// Fills the gap between head and tail so that the banner reaches exactly total bytes. With total
// 100, head 40 and tail 30 the gap is 30: 28 dashes, with two bytes reserved for the line end. A
// gap of 0 or 1 gets spaces, and parts that are already too long are joined uncut, so the result
// then exceeds total.
QByteArray padBanner(const QByteArray& head, const QByteArray& tail, int total)
{
    const int fill = total - head.size() - tail.size();
    QByteArray banner = head;
    if (fill >= 2)
        banner += QByteArray(fill - 2, '-') + kLineEnd;
    else
        banner += QByteArray(std::max(fill, 0), ' ');
    return banner + tail;
}

// Pads on the right with spaces instead of leading zeros: 0x2A becomes "2A" and two spaces.
QByteArray hexWordLeftAligned(quint32 word)
{
    return QByteArray::number(word, 16).toUpper().leftJustified(4, ' ');
}

} // namespace

UnitProtocol::UnitProtocol(UnitOptions options, UnitState& state)
    : m_options(std::move(options))
    , m_state(state)
{
}

// Checks the stored image again before using it. If the check fails, the stored bytes stay as they
// are but m_image is not set from them, and coefficient requests then get the reply for a unit
// without an image.
void UnitProtocol::start(qint64 nowMs)
{
    m_lastCommandByteMs = nowMs;
    if (!m_state.filterImage.isEmpty()) {
        ImageCheck check = checkFilterImage(m_state.filterImage);
        if (check.ok)
            m_image = std::move(check);
        else
            log(QStringLiteral("stored filter image ignored: %1").arg(check.error));
    }
    if (m_options.clearHeld) {
        // Stays set through refused images, aborted transfers and unanswered prompts. It is what
        // sends those cases back to waiting instead of to command mode.
        m_clearSession = true;
        armClearPrompt(nowMs);
    }
}

void UnitProtocol::armClearPrompt(qint64)
{
    m_mode = Mode::ClearWaiting;
    // -1 means the delay is not running. If the line is already at the right speed, the next tick
    // starts it again from zero.
    m_clearArmSinceMs = -1;
}

// The CLEAR delay counts only unbroken time at kClearHeldBaud. With a delay of 2000 ms, reaching
// that speed at 1000 gives a prompt at 3000, but leaving it at 2500 and returning at 2600 moves
// the prompt to 4600. Setting the same speed again does not restart the delay.
void UnitProtocol::setLineBaud(int baud, qint64 nowMs)
{
    m_lineBaud = baud;
    if (m_mode != Mode::ClearWaiting)
        return;
    if (baud != kClearHeldBaud)
        m_clearArmSinceMs = -1;
    else if (m_clearArmSinceMs < 0)
        m_clearArmSinceMs = nowMs;
}

// Reading clears the flag, so a caller that ignores a true result loses the notice of that change.
bool UnitProtocol::takeStateChanged()
{
    const bool changed = m_stateChanged;
    m_stateChanged = false;
    return changed;
}

QStringList UnitProtocol::takeLog()
{
    QStringList lines;
    lines.swap(m_log);
    return lines;
}

void UnitProtocol::log(const QString& line)
{
    m_log << line;
}

void UnitProtocol::trace(const QString& line)
{
    if (m_options.verbose)
        m_log << line;
}

QByteArray UnitProtocol::takeOutput(qint64 nowMs)
{
    QByteArray out;
    auto it = m_schedule.begin();
    // Both send methods keep due times from decreasing along the queue, so the first entry that is
    // not yet due ends the search.
    while (it != m_schedule.end() && it->first <= nowMs) {
        out += it->second;
        ++it;
    }
    m_schedule.erase(m_schedule.begin(), it);
    // Waiting for an empty queue keeps the session open while a delayed reply, such as the
    // checksum report, is still pending.
    if (m_releaseClearPending && m_schedule.empty()) {
        // The last words at 9600 have left; the unit now starts at the command speed.
        m_releaseClearPending = false;
        m_clearSession = false;
        log(QStringLiteral("CLEAR released: serving commands at %1 baud").arg(kCommandBaud));
    }
    return out;
}

void UnitProtocol::sendControl(const QByteArray& bytes, qint64 nowMs)
{
    // An empty entry would send nothing yet still keep the queue from counting as empty in
    // takeOutput.
    if (bytes.isEmpty() || m_options.faults.silent)
        return;
    // Never earlier than the last queued entry, otherwise an ACK could overtake a text that is
    // being held back.
    const qint64 due = m_schedule.empty() ? nowMs : std::max(nowMs, m_schedule.back().first);
    m_schedule.emplace_back(due, bytes);
}

void UnitProtocol::sendText(const QByteArray& text, qint64 nowMs, qint64 extraDelayMs)
{
    if (m_options.faults.silent)
        return;
    QByteArray bytes;
    if (m_options.faults.garbageBeforeReply) {
        // The counter runs on from reply to reply, so with 5 noise bytes each, consecutive replies
        // get different stretches of the ten-byte table.
        for (int i = 0; i < m_options.faults.garbageLength; ++i)
            bytes.append(char(kGarbage[m_garbageCounter++ % int(sizeof kGarbage)]));
    }
    bytes += text;
    qint64 due = nowMs + extraDelayMs + m_options.faults.slowRepliesMs;
    // A delay also holds back everything queued after it: if a question is due at 5000, a reply
    // made at 1200 leaves at 5000 too, which preserves the order.
    if (!m_schedule.empty())
        due = std::max(due, m_schedule.back().first);
    m_schedule.emplace_back(due, bytes);
    trace(QStringLiteral("reply %1").arg(QString::fromLatin1(text.left(60).toPercentEncoding(" ?!<>/.:"))));
}

void UnitProtocol::receive(const QByteArray& bytes, qint64 nowMs)
{
    for (char byte : bytes) {
        // Tested for every byte because the hang-up can happen in the middle of a chunk; the rest
        // of the chunk is then dropped.
        if (m_hangUp)
            return;
        receiveByte(byte, nowMs);
    }
}

void UnitProtocol::receiveByte(char byte, qint64 nowMs)
{
    switch (m_mode) {
    case Mode::Idle:
        commandByte(byte, nowMs);
        break;
    case Mode::Receiving:
        m_receiver->receive(byte, nowMs);
        // Runs after each byte, so that when a transfer ends, the next byte of the same chunk is
        // already handled in the new mode.
        pumpReceiver(nowMs);
        break;
    case Mode::ClearWaiting:
        break; // still starting up: nothing is read yet
    default:
        promptByte(byte, nowMs);
        break;
    }
}

void UnitProtocol::enterIdle()
{
    m_mode = Mode::Idle;
    m_command.clear();
}

// Collects bytes until they form a complete command. Up to the length of a name, the buffer must
// be a beginning of that name; after that, parameter bytes are only counted, so any value is
// accepted there, even '?'. The first byte that fits no entry discards the whole buffer.
void UnitProtocol::commandByte(char byte, qint64 nowMs)
{
    if (m_command.isEmpty() && isNo(byte) && nowMs < m_absorbNoUntilMs)
        return; // the rest of "nnn" after an abandoned update
    m_command.append(byte);
    m_lastCommandByteMs = nowMs;
    for (const CommandShape& shape : kCommands) {
        const QByteArray& name = *shape.name;
        const bool matches = m_command.size() <= name.size()
            ? name.startsWith(m_command)
            : m_command.startsWith(name) && m_command.size() <= name.size() + shape.parameterBytes;
        if (!matches)
            continue;
        if (m_command.size() == name.size() + shape.parameterBytes) {
            // Copied so that the buffer can be emptied before execute changes the mode or returns
            // early.
            const QByteArray command = m_command;
            m_command.clear();
            execute(command, nowMs);
        }
        return;
    }
    // Not a command the unit knows: "!BD". A '?' may begin the next command.
    trace(QStringLiteral("not accepted: %1").arg(QString::fromLatin1(m_command.toHex())));
    m_command.clear();
    sendText(kBad, nowMs);
    if (byte == '?') {
        m_command.append(byte);
        m_lastCommandByteMs = nowMs;
    }
}

// Expects a complete command from commandByte. The fixed positions 4 to 7 read below are valid
// only because the table's parameter counts were met first.
void UnitProtocol::execute(const QByteArray& command, qint64 nowMs)
{
    const QByteArray name = command.left(4);
    trace(QStringLiteral("command %1").arg(QString::fromLatin1(name)));
    // Only complete commands use up the count; malformed input still gets its error reply. An
    // ignored store command changes no settings either.
    if (m_commandsIgnored < m_options.faults.ignoreFirstCommands) {
        ++m_commandsIgnored;
        trace(QStringLiteral("not answered (--ignore-first)"));
        return;
    }
    if (name == kCmdReadLock) {
        QByteArray reply = kLockReplyTag;
        reply.append(char(m_state.lock));
        reply.append(char(modeSwitchCode(m_state.reportedModeSwitch())));
        reply.append(char(m_state.reportedLeftLevel()));
        reply.append(char(m_state.reportedRightLevel()));
        sendText(reply, nowMs);
    } else if (name == kCmdStoreLock) {
        // Taken before the settings are overwritten, so that a change of configuration can be
        // noticed afterwards. A store command sends no reply.
        const int previousConfiguration = m_state.runningConfiguration();
        m_state.lock = quint8(command.at(4));
        m_state.storedModeSwitch = modeSwitchPosition(quint8(command.at(5)));
        m_state.storedLeftLevel = quint8(command.at(6));
        m_state.storedRightLevel = quint8(command.at(7));
        m_stateChanged = true;
        log(QStringLiteral("lock settings stored: lock %1, mode switch %2, levels %3 %4")
                .arg(m_state.lock).arg(m_state.storedModeSwitch).arg(m_state.storedLeftLevel).arg(m_state.storedRightLevel));
        if (previousConfiguration != m_state.runningConfiguration())
            log(QStringLiteral("running configuration %1").arg(m_state.runningConfiguration()));
    } else if (name == kCmdFilterUpdate) {
        sendText(kFilterPrompt, nowMs);
        m_mode = Mode::FilterAsk;
        m_promptSinceMs = nowMs;
    } else if (name == kCmdFirmwareUpdate) {
        sendText(firmwareQueryBanner(m_state.reportedVersion()), nowMs);
        m_mode = Mode::FirmwareAsk;
        m_promptSinceMs = nowMs;
    } else if (name == kCmdReadCoefficients) {
        const int selector = quint8(command.at(4));
        const int zoom = quint8(command.at(5));
        // A refused request returns before the counter below, so it does not use up one of the
        // good replies.
        if (selector != 1 || zoom < 1 || zoom > 200) {
            sendText(kBad, nowMs);
            return;
        }
        // The "?VRX" faults start once the first --vrx-good requests were answered well.
        const bool faulty = m_coefficientRequests >= m_options.faults.vrxGoodReplies;
        // Counted after the comparison: with --vrx-good 2 the first two requests see 0 and 1 and
        // are answered well, and the third sees 2 and is faulty.
        ++m_coefficientRequests;
        // Returns before the adaptive stages advance, so the next answered request catches up on
        // the elapsed time.
        if (faulty && m_options.faults.vrxSilent) {
            trace(QStringLiteral("?VRX not answered (--vrx-silent)"));
            return;
        }
        sendText(coefficientReply(zoom, nowMs, faulty), nowMs);
    }
}

void UnitProtocol::promptByte(char byte, qint64 nowMs)
{
    // Has to be noted before enterIdle overwrites the mode.
    const bool clearPath = m_mode == Mode::ClearAsk || m_mode == Mode::ClearConfirm;
    // Any byte restarts the patience that tick measures, including one that is not an answer.
    m_promptSinceMs = nowMs;
    if (isYes(byte)) {
        switch (m_mode) {
        case Mode::FilterAsk:
            sendText(kFilterConfirm, nowMs, m_options.faults.lateConfirmMs);
            m_mode = Mode::FilterConfirm;
            break;
        case Mode::FilterConfirm:
            sendText(kStandingBy, nowMs);
            startReceiver(false, nowMs);
            break;
        case Mode::FirmwareAsk:
            sendText(kFirmwareConfirm, nowMs, m_options.faults.lateConfirmMs);
            m_mode = Mode::FirmwareConfirm;
            break;
        case Mode::ClearAsk:
            sendText(kFirmwareConfirm, nowMs, m_options.faults.lateConfirmMs);
            m_mode = Mode::ClearConfirm;
            break;
        case Mode::FirmwareConfirm:
        case Mode::ClearConfirm:
            sendText(firmwareStandbyBanner(), nowMs);
            startReceiver(true, nowMs);
            break;
        default:
            break;
        }
        return;
    }
    if (isNo(byte)) {
        sendText(kDeclined, nowMs);
        const bool filter = m_mode == Mode::FilterAsk || m_mode == Mode::FilterConfirm;
        log(filter ? QStringLiteral("filter update declined") : QStringLiteral("firmware update declined"));
        m_absorbNoUntilMs = nowMs + kAbsorbExtraNoMs;
        // Only marks the release; the session ends in takeOutput, after the text above has left.
        if (clearPath)
            m_releaseClearPending = true; // the unit goes on to start normally
        enterIdle();
        return;
    }
    // No commands are served during a CLEAR start, so a wrong byte, '?' included, gets the error
    // text and the question stays open.
    if (clearPath) {
        sendText(kBad, nowMs);
        return;
    }
    // Anything else ends the question; a '?' starts the next command.
    enterIdle();
    if (byte == '?')
        commandByte(byte, nowMs);
    else
        sendText(kBad, nowMs);
}

// Call it after the stand-by text has been queued, because the receiver's start time is taken from
// the last queue entry.
void UnitProtocol::startReceiver(bool firmware, qint64 nowMs)
{
    XmodemFaults faults;
    faults.nakBlock = m_options.faults.nakBlock;
    faults.nakCount = m_options.faults.nakCount;
    faults.dropAckBlock = m_options.faults.dropAckBlock;
    faults.hangupAfterBlock = m_options.faults.hangupAfterBlock;
    // The receiver's clock starts when the stand-by text has left.
    const qint64 start = m_schedule.empty() ? nowMs : std::max(nowMs, m_schedule.back().first);
    m_receiver = std::make_unique<XmodemReceiver>(start, firmware ? kMaxFirmwareBlocks : kFilterImageBlocks, faults);
    m_receivingFirmware = firmware;
    m_mode = Mode::Receiving;
    log(QStringLiteral("standing by for the %1").arg(firmware ? QStringLiteral("firmware") : QStringLiteral("filter image")));
}

void UnitProtocol::pumpReceiver(qint64 nowMs)
{
    // Must come before finishTransfer, which takes the receiver away. It also puts the final ACK
    // ahead of the checksum report in the queue.
    sendControl(m_receiver->takeOutput(), nowMs);
    if (m_receiver->status() == XmodemReceiver::Status::HangUp) {
        log(QStringLiteral("hanging up after block %1 (fault injection)").arg(m_receiver->blocksAccepted()));
        m_hangUp = true;
        return;
    }
    if (m_receiver->finished())
        finishTransfer(nowMs);
}

void UnitProtocol::finishTransfer(qint64 nowMs)
{
    // Moving the receiver out empties the member before the follow-up work, which may already run
    // a new command.
    const std::unique_ptr<XmodemReceiver> receiver = std::move(m_receiver);
    const bool firmware = m_receivingFirmware;
    const bool clearPath = m_clearSession;
    // Idle is the default outcome; the CLEAR branches below replace it by calling armClearPrompt.
    enterIdle();
    if (receiver->status() == XmodemReceiver::Status::Aborted) {
        log(QStringLiteral("transfer abandoned: %1").arg(receiver->abortReason()));
        if (receiver->abandonedByOperator())
            m_absorbNoUntilMs = nowMs + kAbsorbExtraNoMs;
        if (clearPath)
            armClearPrompt(nowMs);
        else if (receiver->interruptedByCommand())
            commandByte('?', nowMs);
        return;
    }
    const QByteArray data = receiver->data();
    const quint32 sum = byteSum(data);
    log(QStringLiteral("received %1 blocks, byte sum 0x%2")
            .arg(receiver->blocksAccepted()).arg(sum, 8, 16, QLatin1Char('0')));
    if (!firmware) {
        ImageCheck check = checkFilterImage(data);
        if (check.ok) {
            m_state.filterImage = data;
            m_image = std::move(check);
            // The running stages are keyed by position, not by content. Left in place, they would
            // go on delivering the old image's weights for the new one.
            m_adaptive.clear();
            m_lastAdvanceMs.clear();
            m_stateChanged = true;
            log(QStringLiteral("filter image accepted"));
        } else {
            log(QStringLiteral("filter image refused: %1").arg(check.error));
        }
        // The sum of the image the unit holds now: a refused image keeps the old one,
        // whose sum does not confirm what was sent.
        const quint32 held = check.ok ? sum : byteSum(m_state.filterImage);
        const quint32 reported = m_options.faults.corruptFilterChecksum ? held + 1 : held;
        if (m_options.faults.noChecksumReport)
            log(QStringLiteral("checksum report withheld (fault injection)"));
        else
            sendText(filterChecksumReport(reported), nowMs, kChecksumReportDelayMs);
        return;
    }
    const FirmwareCheck check = checkFirmwareImage(data);
    // The report is the sum of the firmware the unit runs after the transfer: the new
    // image's when it was installed, the old one's when it was refused, so a refused
    // image never gets a matching report.
    quint32 reported = sum;
    // Here the report keeps the sum of the image just sent, so it matches although the old
    // firmware stays; the version in the query banner still shows the old one.
    if (check.ok && m_options.faults.keepOldFirmware) {
        log(QStringLiteral("firmware %1 confirmed but not installed (fault injection)").arg(check.version));
    } else if (check.ok) {
        m_state.firmwareImage = data;
        m_state.firmwareVersion = check.version;
        m_stateChanged = true;
        log(QStringLiteral("firmware %1 installed").arg(check.version));
    } else {
        reported = byteSum(m_state.firmwareImage);
        log(QStringLiteral("firmware image refused: %1; still running %2")
                .arg(check.error, m_state.firmwareVersion));
    }
    if (m_options.faults.noChecksumReport)
        log(QStringLiteral("checksum report withheld (fault injection)"));
    else
        sendText(firmwareChecksumReport(reported, m_options.checksumForm), nowMs, kChecksumReportDelayMs);
    if (clearPath) {
        if (check.ok) {
            m_releaseClearPending = true; // restarts with the new firmware at the command speed
        } else {
            armClearPrompt(nowMs);
        }
    }
}

// The host is told nothing. In a CLEAR session the prompt comes again after a new delay, while
// otherwise the unit returns to commands.
void UnitProtocol::leavePrompt(qint64 nowMs)
{
    log(QStringLiteral("prompt not answered; given up"));
    if (m_clearSession)
        armClearPrompt(nowMs);
    else
        enterIdle();
}

void UnitProtocol::tick(qint64 nowMs)
{
    switch (m_mode) {
    case Mode::Idle:
        // Without this, an unfinished command would swallow the beginning of the next one.
        if (!m_command.isEmpty() && nowMs - m_lastCommandByteMs >= kCommandStallMs) {
            trace(QStringLiteral("partial command dropped"));
            m_command.clear();
            sendText(kBad, nowMs);
        }
        break;
    case Mode::Receiving:
        m_receiver->tick(nowMs);
        pumpReceiver(nowMs);
        break;
    case Mode::ClearWaiting:
        // setLineBaud starts the delay only when it is called, so this covers a line that already
        // had the right speed when waiting began.
        if (m_lineBaud == kClearHeldBaud && m_clearArmSinceMs < 0)
            m_clearArmSinceMs = nowMs;
        if (m_clearArmSinceMs >= 0 && nowMs - m_clearArmSinceMs >= m_options.clearDelayMs) {
            sendText(kFirmwarePrompt, nowMs);
            m_mode = Mode::ClearAsk;
            m_promptSinceMs = nowMs;
            log(QStringLiteral("powered on with CLEAR held: firmware prompt sent"));
        }
        break;
    default:
        if (nowMs - m_promptSinceMs >= kPromptPatienceMs)
            leavePrompt(nowMs);
        break;
    }
}

// The reply has a fixed size, so a version text of another length only changes the number of
// dashes before the prompt.
QByteArray UnitProtocol::firmwareQueryBanner(const QString& reportedVersion)
{
    const QByteArray head = kLineEnd + QByteArray("Vorantix IV Digital Audio Filter") + kLineEnd
        + kFirmwareVersionLabel + ' ' + reportedVersion.toLatin1() + kLineEnd;
    return padBanner(head, kFirmwarePrompt, kFirmwareQueryReplySize);
}

QByteArray UnitProtocol::firmwareStandbyBanner()
{
    const QByteArray head = kLineEnd + QByteArray("Vorantix IV firmware loader") + kLineEnd
        + QByteArray("Program memory erased, ready for a new image.") + kLineEnd;
    return padBanner(head, kStandingBy, kFirmwareStandbyReplySize);
}

QByteArray UnitProtocol::filterChecksumReport(quint32 sum)
{
    return kFilterChecksumLead + QByteArray::number(sum, 16).toUpper().rightJustified(8, '0') + kLineEnd;
}

// For 0x0012ABCD the plain form ends in "0x0012ABCD". The other form splits the sum into 16-bit
// halves, "12" padded to four characters after MSW and "ABCD" after LSW.
QByteArray UnitProtocol::firmwareChecksumReport(quint32 sum, ChecksumForm form)
{
    if (form == ChecksumForm::MswLsw)
        return kFirmwareChecksumLead + "MSW: " + hexWordLeftAligned(sum >> 16) + " LSW: "
            + hexWordLeftAligned(sum & 0xFFFF) + kLineEnd;
    return kFirmwareChecksumLead + "0x" + QByteArray::number(sum, 16).toUpper().rightJustified(8, '0') + kLineEnd;
}

// Scales a coefficient to a signed byte, where 1.0 would be 128 at zoom 1. 0.5 gives 64 at zoom 1,
// but 128 at zoom 2, which is limited to 127; -0.5 at zoom 2 gives -128, sent as 0x80. The limit
// must come before the cast, since converting an out-of-range double is undefined.
quint8 UnitProtocol::coefficientByte(double coefficient, int zoom)
{
    const double scaled = std::nearbyint(coefficient * 128.0 * zoom); // ties to even
    return quint8(qint8(std::clamp(scaled, -128.0, 127.0)));
}

// Works in two passes: it first gathers one reading per stage, then applies the faults and writes
// the bytes. Each stage is sent as kind and algorithm, tap word, header sum, data and data sum,
// and the stage count precedes the first header. Without faults, a unit in bypass sends after the
// tag 1, four zeros, header sum 1 and data sum 0.
QByteArray UnitProtocol::coefficientReply(int zoom, qint64 nowMs, bool faulty)
{
    struct Reading {
        int headerWord = 0;
        int tapWord = 0;
        QByteArray bytes;
    };
    std::vector<Reading> readings;
    const int configuration = m_state.runningConfiguration();
    if (configuration >= 0 && m_image && !m_image->configurations[configuration].stages.empty()) {
        const auto& stages = m_image->configurations[configuration].stages;
        for (int s = 0; s < int(stages.size()); ++s) {
            const StageSection& stage = stages[s];
            Reading reading;
            // Header word: stage kind in the high byte, header byte 1 (algorithm, linked) low.
            reading.headerWord = (int(stage.kind) << 8) | (stage.algorithmByte & 0xFF);
            // Flag bit 15: the coefficients are adaptive (they move between readings).
            reading.tapWord = stage.taps | (stage.isAdaptive() ? 0x8000 : 0);
            reading.bytes.resize(stage.taps);
            if (stage.isAdaptive()) {
                // Reserves two keys per configuration: configuration 1 uses 2 and 3. Keys stay
                // distinct only while no configuration has more than two stages. The key also
                // shifts the seed, giving each stage its own signal.
                const int key = configuration * 2 + s;
                auto& runner = m_adaptive[key];
                qint64 samples = kWarmUpSamples;
                if (!runner) {
                    runner = std::make_unique<AdaptiveStage>(stage, m_options.seed + quint32(key));
                } else {
                    // Later readings advance by the time since the last one: 250 ms gives 3000
                    // samples, while 20 ms gives 240 and is raised to 600.
                    samples = std::max<qint64>((nowMs - m_lastAdvanceMs[key]) * kSamplesPerMs, kMinSamplesPerRequest);
                }
                // A stage of 500 taps may run 12000 samples per request; one of 2000 taps gets
                // 3000, which cuts even its warm-up. The lower limit of 1 avoids dividing by zero
                // for a stage without taps.
                const qint64 budget = qint64(kMaxMacsPerRequest / std::max(2 * stage.taps, 1));
                runner->advance(int(std::min(samples, budget)));
                // Set to now even when the budget cut the run short, so the skipped time is not
                // made up later.
                m_lastAdvanceMs[key] = nowMs;
                for (int k = 0; k < stage.taps; ++k)
                    reading.bytes[k] = char(coefficientByte(runner->weights()[k], zoom));
            } else {
                for (int k = 0; k < stage.taps; ++k)
                    reading.bytes[k] = char(coefficientByte(stage.coefficients[k], zoom));
            }
            readings.push_back(std::move(reading));
        }
    } else {
        readings.push_back(Reading {}); // Bypass or no image: one stage of 0 taps
    }

    // --vrx-taps: every stage claims C taps and sends C bytes, its own first, then zeros.
    if (const int forced = m_options.faults.vrxTapCount; forced > 0) {
        for (Reading& r : readings) {
            // Keeps the adaptive flag and replaces the count: an adaptive stage forced to 100 taps
            // gets 0x8064. A stage with 40 taps sends its 40 bytes and 60 zeros, and one with 300
            // is cut to 100.
            r.tapWord = (r.tapWord & 0x8000) | forced;
            r.bytes = r.bytes.left(forced).leftJustified(forced, '\0');
        }
    }

    const int stageCount = int(readings.size());
    // --vrx-stages: the first header announces another count; the stages sent stay.
    const int announced = m_options.faults.vrxStageCount >= 0 ? m_options.faults.vrxStageCount : stageCount;
    QByteArray reply = kCoefficientReplyTag;
    for (int s = 0; s < stageCount; ++s) {
        const Reading& r = readings[s];
        QByteArray header;
        if (s == 0)
            header.append(char(announced));
        header.append(char(r.headerWord >> 8)).append(char(r.headerWord & 0xFF));
        header.append(char(r.tapWord >> 8)).append(char(r.tapWord & 0xFF));
        // The sum is kept modulo 256, so 0xF0 and 0x20 give 0x10. For the first stage it includes
        // the count byte.
        quint8 headerSum = 0;
        for (char c : header)
            headerSum = quint8(headerSum + quint8(c));
        // The fault alters only the finished sum, so the header bytes themselves stay correct.
        if (faulty && m_options.faults.vrxBadHeaderChecksum)
            headerSum = quint8(headerSum + 1);
        header.append(char(headerSum));
        if (faulty && m_options.faults.vrxHeaderOnly)
            return reply + header; // the data never comes
        quint8 dataSum = 0;
        for (char c : r.bytes)
            dataSum = quint8(dataSum + quint8(c));
        if (faulty && m_options.faults.vrxBadDataChecksum)
            dataSum = quint8(dataSum + 1);
        reply += header + r.bytes;
        reply.append(char(dataSum));
    }
    return reply;
}

} // namespace vx::sim
