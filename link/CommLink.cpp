/*
 * Talks to the unit over one serial port: finds the port it answers on, exchanges commands with
 * retries, and sends files by XMODEM. The waits are loops that test a TenthsTimer, the port and,
 * where it applies, bDownldCancel, then call pump() so that events run between the tests.
 * askForUnit sets m_search around its query; SendCommCommand, runReadWindow and FlushCommBuffers
 * look at it to report attempts or to stop early. The port has to be open before a command or a
 * transfer, and a transfer that fails after starting closes it.
 */
#include "CommLink.h"

#include "EventPump.h"
#include "TenthsTimer.h"
#include "XModemSender.h"
#include "config/Trace.h"

#include <QFileInfo>

namespace vx {
namespace {

// Flush: the probe is refused by the unit with "!BD"; the flush ends on that answer.
using protocol::kFlushProbe;
// Times are in tenths of a second: a flush lasts up to about 2 s with a 0.2 s gap after each
// probe, so a silent line gets around ten probes.
constexpr int16_t kFlushTenths = 20;
constexpr int16_t kFlushProbeGapTenths = 2;

// Port search.
using protocol::kLockReplySize;
using protocol::kLockReplyTag;
using protocol::kReadLock;
constexpr int16_t kSearchRetries = 3;
// Time for one attempt. On a silent port three attempts of 2 s, each followed by a flush of up to
// 2 s, take about 12 s before the search moves on.
constexpr int16_t kSearchTenths = 20;

// XMODEM waits; a command gets the same time as a block to leave the transmit buffer.
constexpr int16_t kReceiverReadyTenths = 100;
constexpr int16_t kBlockLeaveTenths = 30;
constexpr int16_t kAnswerTenths = 100;

inline constexpr char kSendingCaption[] = "Sending information to Vorantix IV";

const char* kindText(ReadOutcome outcome)
{
    // There is no default label, so a compiler can warn when an outcome is added without a text.
    // Success breaks out to the empty string.
    switch (outcome) {
    case ReadOutcome::BadResponse:
        return "Bad Response";
    case ReadOutcome::Timeout:
        return "Timeout";
    case ReadOutcome::IncorrectResponse:
        return "Incorrect Response";
    case ReadOutcome::Success:
        break;
    }
    return "";
}

}  // namespace

QString PortSearchText(const PortSearchStep& step)
{
    // The arguments fill %1 to %5 in order. Port "COM 3", index 2 of 9, attempt 1 of 3 ends in "on
    // COM 3 (port 2 of 9, attempt 1 of 3)".
    return QStringLiteral("Looking for the Vorantix IV on %1 (port %2 of %3, attempt %4 of %5)")
        .arg(step.port)
        .arg(step.portIndex)
        .arg(step.portCount)
        .arg(step.attempt)
        .arg(step.attempts);
}

int16_t ComMenuPort(int requested)
{
    // The range is tested on the int, before narrowing: 65539 would shrink to 3 as an int16_t, but
    // gives 1 here.
    return (requested >= kLowestPort && requested <= kHighestPort) ? int16_t(requested) : int16_t(1);
}

// A null view is replaced by the member m_nullView, so m_view is never null and the methods call
// it without a test. The caller's port number and view are referenced, not owned. The view has to
// outlive the link, because the destructor still calls it.
CommLink::CommLink(int16_t& iCommPort, TransferView* view)
    : m_iCommPort(iCommPort),
      m_view(view ? view : &m_nullView),
      m_filterImagePath(QStringLiteral("Filter.bin"))
{
    m_port.setPortNumber(m_iCommPort);
    m_view->linkAttached(this);
}

CommLink::~CommLink()
{
    CloseCommPort();
    m_view->linkAttached(nullptr);
}

// One turn of a wait loop. The events run here may set bDownldCancel or lead to the port being
// closed, so a loop must test its conditions again afterwards and not rely on an earlier check.
void CommLink::pump()
{
    pumpEvents();
    m_view->pumped();
}

bool CommLink::OpenCommPort()
{
    if (m_port.isOpen())
        return true;
    return m_port.open();
}

void CommLink::CloseCommPort()
{
    m_port.close();
}

bool CommLink::IsCommPortOpen() const
{
    return m_port.isOpen();
}

// Feeds arriving bytes to the window until it is finished or the timer runs out. The caller starts
// and stops the timer, so the time already spent on sending counts against the reply.
ReadOutcome CommLink::runReadWindow(TenthsTimer& timer, ReadWindow& window, const char* who)
{
    while (!window.finished(timer.CheckTimeout())) {
        if (!m_port.isOpen())  // the line was lost: nothing more can arrive
            return window.bad() ? ReadOutcome::BadResponse : ReadOutcome::Timeout;
        // Applies during a port search only; an ordinary command waits on even when bDownldCancel
        // is set.
        if (searchCancelled())  // the search ends now: no answer will be waited for
            return ReadOutcome::Timeout;
        if (m_port.bytesAvailable() > 0) {
            window.feed(m_port.readAll());
            if (window.bad()) {
                DebugTrace(QLatin1String(who) + QStringLiteral(": Bad Response"));
                // Skips the pump and returns to the loop test, where the window decides whether a
                // bad answer ends the wait.
                continue;
            }
        }
        pump();
    }
    return window.outcome(timer.CheckTimeout());
}

// Sends a command and waits for its reply, up to `retries` times in all: 3 means i = 0, 1, 2. The
// test stands at the end of the loop, so 0 still sends once. strInput is written only on success
// and only when a reply tag was given; otherwise it keeps the caller's content.
bool CommLink::SendCommCommand(const QByteArray& strOutput, const QByteArray& strResponse,
                               int16_t responseSize, QByteArray& strInput, int16_t retries,
                               int16_t timeout)
{
    if (!m_port.isOpen())
        return false;
    // Drops leftovers of earlier exchanges, which would otherwise be read as the start of this
    // reply.
    m_port.discardInput();
    TenthsTimer timer;
    bool succeeded = false;
    int i = 0;
    do {
        if (m_search && i > 0) {  // the search reported the first attempt itself
            m_search->attempt = i + 1;
            m_view->searchProgress(*m_search);
        }
        timer.StartTimeout(timeout);
        DebugTrace(QStringLiteral("SendCommCommand ") + QString::fromLatin1(strOutput));
        m_port.write(strOutput);
        // The command has to leave before its reply can come. A line that does not take
        // it (or goes away) within a block's leave time will not answer either.
        if (!waitForCommandSent(timer)) {
            DebugTrace(QStringLiteral("SendCommCommand: Failed on Transmit Timeout"));
            timer.StopTimeout();
            // No further attempt is made here, whatever `retries` says.
            return false;
        }
        ReadWindow window(strResponse, responseSize);
        const ReadOutcome outcome = runReadWindow(timer, window, "SendCommCommand");
        if (outcome == ReadOutcome::Success) {
            succeeded = true;
            if (!strResponse.isEmpty())
                strInput = window.received();
        } else if (searchCancelled()) {
            DebugTrace(QStringLiteral("SendCommCommand: Cancelled"));
        } else if (i < retries) {
            DebugTrace(QStringLiteral("SendCommCommand: Re-send, ") + QLatin1String(kindText(outcome)));
            // Clears the rest of a late or broken answer so that it can't mix with the next one.
            // The flush runs its own timer and returns at once if the port has closed.
            FlushCommBuffers();
        } else if (outcome != ReadOutcome::IncorrectResponse) {
            DebugTrace(QStringLiteral("SendCommCommand: Failed on ") + QLatin1String(kindText(outcome)));
        }
        timer.StopTimeout();
        ++i;
        // A lost line cannot answer a retry, nor is one made for a search given up.
    } while (i < retries && !succeeded && m_port.isOpen() && !searchCancelled());
    return succeeded;
}

// Waits for a reply without sending anything. Unlike SendCommCommand it doesn't discard the input
// first, so bytes that arrived before the call still count.
bool CommLink::GetCommResponse(const QByteArray& strResponse, int16_t responseSize,
                               QByteArray& strInput, int16_t timeout)
{
    DebugTrace(QStringLiteral("GetCommResponse"));
    if (!m_port.isOpen())
        return false;
    TenthsTimer timer;
    timer.StartTimeout(timeout);
    ReadWindow window(strResponse, responseSize);
    const ReadOutcome outcome = runReadWindow(timer, window, "GetCommResponse");
    timer.StopTimeout();
    if (outcome == ReadOutcome::Timeout)
        DebugTrace(QStringLiteral("GetCommResponse: Timeout"));
    else if (outcome == ReadOutcome::IncorrectResponse)
        DebugTrace(QStringLiteral("GetCommResponse: Incorrect Response"));
    if (outcome != ReadOutcome::Success)
        return false;
    if (!strResponse.isEmpty())
        strInput = window.received();
    return true;
}

void CommLink::FlushCommBuffers()
{
    DebugTrace(QStringLiteral("FlushComm"));
    if (!m_port.isOpen())
        return;
    m_port.discardInput();
    TenthsTimer timer;
    timer.StartTimeout(kFlushTenths);
    bool badSeen = false;
    while (!timer.CheckTimeout() && !badSeen && m_port.isOpen() && !searchCancelled()) {
        m_port.write(kFlushProbe);
        timer.Wait(kFlushProbeGapTenths);
        // readAll() empties the buffer even when the match fails: input that has other bytes ahead
        // of the refusal is dropped, and the next probe brings a new answer.
        if (m_port.bytesAvailable() >= 3 && m_port.readAll().startsWith(kBad))
            badSeen = true;
        pump();
    }
    timer.StopTimeout();
    // Answers to earlier probes may still be waiting; they must not reach the next command.
    m_port.discardInput();
}

bool CommLink::askForUnit(PortSearchStep step)
{
    // `step` is a copy, so the attempt numbers counted in m_search don't alter the caller's step,
    // which stays at attempt 1 for the next port.
    m_search = step;
    QByteArray reply;
    const bool answered =
        SendCommCommand(kReadLock, kLockReplyTag, kLockReplySize, reply, kSearchRetries, kSearchTenths);
    // Ends the search state before returning; otherwise later commands would report search
    // progress and stop on Cancel.
    m_search.reset();
    // An answer that comes in as Cancel is pressed counts as not found.
    return answered && !bDownldCancel;
}

// The search runs in a lambda so that its several returns meet in one place, where the port is
// closed on failure and the view hears searchEnded. bDownldCancel isn't cleared here: if it is
// still set from an earlier run, no port is opened.
bool CommLink::DetermineCOMMPort()
{
    DebugTrace(QStringLiteral("DetermineCOMMPort"));
    m_port.discardInput();
    m_port.close();
    const bool found = [this] {
        PortSearchStep step;
        step.attempts = kSearchRetries;
        if (!m_port.deviceOverride().isEmpty()) {
            // One named device (the command-line tool's --port /dev/...): no search.
            m_view->setPortLabel(QStringLiteral("Port: ") + m_port.deviceOverride());
            step.port = m_port.deviceOverride();
            m_view->searchProgress(step);
            if (!bDownldCancel && m_port.open() && askForUnit(step))
                return true;
            if (!m_port.isOpen() && m_port.lastRefusal().kind != PortRefusal::Kind::None)
                m_view->portRefused(m_port.lastRefusal());
            m_port.close();
            return false;
        }
        // The selected port first, then COM1..COM9 without it.
        step.portCount = (m_iCommPort >= kLowestPort && m_iCommPort <= kHighestPort) ? kHighestPort : kHighestPort + 1;
        // k = 0 stands for the selected port, and its number is skipped later. With 3 selected the
        // order is 3, 1, 2, 4 to 9, nine ports; with 12 selected it is 12, then 1 to 9, ten ports.
        for (int k = 0; k <= kHighestPort && !bDownldCancel; ++k) {
            if (k == m_iCommPort)
                continue;
            const int number = k == 0 ? m_iCommPort : k;
            m_port.setPortNumber(number);
            m_view->setPortLabel(QStringLiteral("Port: COM %1").arg(m_port.portNumber()));
            step.port = QStringLiteral("COM %1").arg(m_port.portNumber());
            step.attempt = 1;
            m_view->searchProgress(step);
            if (!m_port.open()) {
                m_view->portRefused(m_port.lastRefusal());
                DebugTrace(QStringLiteral("DetermineCOMMPort: COM%1 not opened: %2")
                               .arg(number)
                               .arg(m_port.lastRefusal().text));
                ++step.portIndex;
                continue;
            }
            if (askForUnit(step)) {
                if (k != 0) {
                    // m_iCommPort refers to the caller's variable, so this changes the session's
                    // port. For k = 0 it already holds the right number.
                    m_iCommPort = int16_t(k);
                    m_view->Update_frmMain_ComMenu(m_iCommPort);
                }
                return true;
            }
            m_port.close();
            ++step.portIndex;
        }
        if (bDownldCancel)
            DebugTrace(QStringLiteral("DetermineCOMMPort: Cancelled"));
        // Nothing answered; the next open starts from the selected port again.
        m_port.setPortNumber(m_iCommPort);
        return false;
    }();
    if (!found)
        m_port.close();
    m_view->searchEnded(found);
    return found;
}

bool CommLink::waitForCommandSent(TenthsTimer& timer)
{
    // The time-out channel is running for the reply; the wait channel bounds the write.
    timer.StartWait(kBlockLeaveTenths);
    while (m_port.isOpen() && m_port.bytesToWrite() > 0 && !timer.CheckWait())
        pump();
    timer.StopWait();
    // An empty buffer isn't enough: if the port closed during the wait, the command doesn't count
    // as sent.
    return m_port.isOpen() && m_port.bytesToWrite() == 0;
}

// Restarts the timer's time-out channel, so it must not be called while that channel is timing a
// reply; waitForCommandSent is for that case.
bool CommLink::waitForTransmitDone(TenthsTimer& timer, int16_t tenths, bool honourCancel)
{
    timer.StartTimeout(tenths);
    bool done = true;
    while (m_port.bytesToWrite() > 0) {
        if (timer.CheckTimeout() || (honourCancel && bDownldCancel) || !m_port.isOpen()) {
            done = false;
            break;
        }
        pump();
    }
    timer.StopTimeout();
    return done && m_port.isOpen();
}

bool CommLink::waitForInput(TenthsTimer& timer, int16_t tenths)
{
    timer.StartTimeout(tenths);
    bool arrived = true;
    while (m_port.bytesAvailable() == 0) {
        if (timer.CheckTimeout() || bDownldCancel || !m_port.isOpen()) {
            arrived = false;
            break;
        }
        pump();
    }
    timer.StopTimeout();
    return arrived;
}

// Waits for the receiver, then passes its answers to the XModemSender and writes what that returns
// until it returns nothing. The byte sum is added to decFinalCheckSum, not assigned, so the caller
// chooses the starting value.
bool CommLink::SendFileXModem(const QString& strFilename, int32_t lStartingByte,
                              int32_t lNumBytesToSend, uint64_t& decFinalCheckSum)
{
    DebugTrace(QStringLiteral("SendFileXModem"));
    if (!m_port.isOpen())
        return false;
    TenthsTimer timer;
    const int blocks = XModemBlockCount(lNumBytesToSend);
    XModemFileSource source(strFilename, lStartingByte, lNumBytesToSend);
    XModemSender sender(blocks, [&source](int j, QByteArray& data) { return source.readBlock(j, data); });
    // Common exit for failures once the port was found open. It still adds the bytes summed so far
    // and closes the port, so the caller has to open it again before the next command.
    auto failure = [&]() {
        DebugTrace(bDownldCancel ? QStringLiteral("SendFileXModem: Cancelled")
                                 : QStringLiteral("SendFileXModem: Failed"));
        decFinalCheckSum += sender.byteSum();
        timer.StopTimeout();
        m_port.close();
        return false;
    };

    // The receiver announces itself with NAK.
    timer.StartTimeout(kReceiverReadyTenths);
    bool ready = false;
    while (!timer.CheckTimeout() && m_port.isOpen()) {
        if (m_port.bytesAvailable() > 0 && m_port.readAll().contains(kXModemNAK)) {
            ready = true;
            break;
        }
        if (bDownldCancel)
            break;
        pump();
    }
    timer.StopTimeout();
    if (!ready)
        return failure();

    if (!source.open())
        return failure();
    m_view->setCommInfoCaption(QString::fromLatin1(kSendingCaption));
    m_view->setProgressMaximum(blocks);

    // The NAK was consumed by the wait above, so one is handed to the sender by hand to obtain the
    // first output.
    QByteArray out = sender.onReceiverInput(QByteArrayView(&kXModemNAK, 1));
    while (!out.isEmpty()) {
        m_port.write(out);
        // Only a block is waited out of the transmit buffer here; in other phases the wait for the
        // answer follows directly.
        if (sender.phase() == XModemSender::Phase::SendingBlock
            && !waitForTransmitDone(timer, kBlockLeaveTenths, true)) {
            DebugTrace(QStringLiteral("SendFileXModem: Block Not Sent"));
            return failure();
        }
        if (!waitForInput(timer, kAnswerTenths))
            return failure();
        const int doneBefore = sender.blocksDone();
        out = sender.onAnswer(m_port.readAll());
        // A higher block count means the block was accepted. The same count with new output means
        // the last output goes out again.
        if (sender.blocksDone() != doneBefore) {
            m_view->setProgressValue(sender.blocksDone());
            m_view->setPacketLabel(QString::number(sender.blocksDone()));
        } else if (!out.isEmpty()) {
            DebugTrace(QStringLiteral("SendFileXModem: Re-send %1").arg(sender.sends()));
        }
    }
    // The sender also returns nothing when it gives up, so the phase decides.
    if (sender.phase() != XModemSender::Phase::Done)
        return failure();
    decFinalCheckSum += sender.byteSum();
    return true;
}

}  // namespace vx
