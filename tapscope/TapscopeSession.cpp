/*
 * Takes the link from start-up to shutdown. load() reads the preferred port, searches for the
 * unit, checks its firmware and starts the timer; from then on onTick() hands received bytes to
 * the cycle and carries out the step it returns. The start-up exchanges wait in a nested event
 * loop whose time-out is counted by the same timer, so that timer has to run during them. Once
 * m_ended is set, waits give up and the start-up steps return false.
 */
#include "TapscopeSession.h"

#include "FirmwareCheck.h"
#include "SessionFile.h"
#include "TapscopeTexts.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>

namespace vx::tapscope {
namespace {

constexpr int kFirstPort = 1;
constexpr int kLastPort = 9;

QString latin1(const char* s)
{
    return QString::fromLatin1(s);
}

}  // namespace

TapscopeSession::TapscopeSession(Operator& op, int tickMs, QObject* parent)
    : QObject(parent), m_operator(op)
{
    m_timer1.setInterval(tickMs);
    m_timer1.setTimerType(Qt::PreciseTimer);
    m_cycle.setTickMs(tickMs);
    connect(&m_timer1, &QTimer::timeout, this, &TapscopeSession::onTick);
}

TapscopeSession::~TapscopeSession()
{
    shutdown();
}

QString TapscopeSession::windowCaption() const
{
    return latin1(text::kWindowCaption);
}

bool TapscopeSession::load(const QString& folder)
{
    m_loading = true;
    m_cycle.reset();
    OpenSession(QDir(folder).filePath(latin1(text::kSessionFileName)));
    InitializeLink();
    m_loading = false;
    return m_firmwareOk && !m_ended;
}

void TapscopeSession::OpenSession(const QString& path)
{
    const SessionPort session = ReadSessionPort(path);
    if (session.notValidFile) {
        m_operator.beep();
        m_operator.message(QDir::toNativeSeparators(path) + latin1(text::kNotValidFile),
                           latin1(text::kFileOpenErrorTitle), Icon::Critical);
        return;  // iCommPort keeps 0: the search tries COM1 to COM9
    }
    m_iCommPort = session.port;
}

bool TapscopeSession::InitializeLink()
{
    m_cycle.reset();
    m_firmwareOk = false;
    // Each Retry runs a whole new search. A fatal error also makes the search return false, so
    // m_ended is asked first; otherwise the operator would get the search message on top of the
    // fatal one.
    while (!DetermineCOMMPort()) {
        if (m_ended)
            return false;
        const QString text = latin1(text::kErrorFinding1) + latin1(text::kErrorFinding2Search) + QLatin1Char('\r')
            + latin1(text::kDownloading1) + latin1(text::kDownloading2);
        const Answer answer = m_operator.message(text, latin1(text::kCommunicationsErrorTitle), Icon::Critical,
                                                 Buttons::RetryCancel, searchRefusals());
        if (answer != Answer::Retry)
            return false;
    }
    m_port.open();  // the port the search found; the firmware check reports a failure
    int16_t errorType = kErrorNone;
    m_firmwareOk = CheckFirmwareVersion(FindFirmwareFile(), errorType);
    if (m_ended)
        return false;
    if (m_firmwareOk) {
        m_port.setBulkReading(true);  // from here on the line is read at the ticks
        m_cycle.start();
        m_timer1.start();
        return true;
    }
    // After the old-firmware message the type is kErrorNone, so neither branch adds a second
    // message.
    if (errorType == kErrorNoResponse)
        m_operator.message(latin1(text::kNoResponse), latin1(text::kFirmwareErrorTitle), Icon::Exclamation);
    else if (errorType == kErrorFileRead)
        m_operator.message(latin1(text::kFileReadError), latin1(text::kFirmwareErrorTitle), Icon::Exclamation);
    return false;
}

// Tries the preferred port first and then the others in rising order: a stored 3 gives 3, 1, 2, 4
// to 9, while 0 or 12 gives 1 to 9. On success the port is left closed with its mapping kept, and
// the caller reopens it.
bool TapscopeSession::DetermineCOMMPort()
{
    m_port.discardInput();
    m_port.close();
    m_refusals.clear();
    QList<int> candidates;
    if (m_iCommPort >= kFirstPort && m_iCommPort <= kLastPort)
        candidates << m_iCommPort;
    for (int n = kFirstPort; n <= kLastPort; ++n)
        if (!candidates.contains(n))
            candidates << n;

    for (int n : candidates) {
        // This also drops the mapping kept by an earlier search, so each candidate is resolved
        // from its number.
        m_port.setPortNumber(n);
        m_triedPorts << n;
        if (!m_port.open()) {
            const PortRefusal& refusal = m_port.lastRefusal();
            // A COMn nobody set up is no news; a refused device the operator chose is.
            const bool linked = QFileInfo(serialPortsFolder() + QStringLiteral("/COM%1").arg(n)).isSymLink();
            if (refusal.kind != PortRefusal::Kind::NoSuchDevice || linked)
                m_refusals << QStringLiteral("COM%1: %2").arg(n).arg(refusal.text);
            continue;
        }
        // False means that fatal() has already shown its message and closed the port.
        if (!SetBeginTimeout(kSearchTimeout))
            return false;
        m_port.write(text::kCmdReadLock);
        const bool answered = pumpUntil([this] { return m_port.bytesAvailable() >= kLockReplyBytes; });
        SetEndTimeout();
        if (m_ended)
            return false;
        // Any three bytes end the wait, but only the tag identifies the unit. The reply is raised
        // to upper case first, so small letters match too.
        if (answered && m_port.readAll().toUpper().contains(text::kLockReplyTag)) {
            if (n != m_iCommPort)
                m_iCommPort = n;  // for this run only; the session file is never written
            m_port.close();
            m_port.keepMapping();  // a reopen during the run finds this unit or nothing
            return true;
        }
        m_port.close();
    }
    return false;
}

// Sends the query, collects the reply until the prompt appears, declines, and lets
// IsFirmwareCurrent() judge the collected text. ErrorType starts as no response and tells the
// caller which message is still due. Every false return leaves the port closed.
bool TapscopeSession::CheckFirmwareVersion(const QString& szFilename, int16_t& ErrorType)
{
    ErrorType = kErrorNoResponse;
    if (!m_port.isOpen() && !m_port.open())
        return false;
    QByteArray reply = m_port.readAll();
    if (!SetBeginTimeout(kSearchTimeout))
        return false;
    m_port.write(text::kCmdFirmwareQuery);
    const QByteArray prompt = QByteArray(text::kFirmwarePrompt).toUpper();
    bool prompted = false;
    pumpUntil([&] {
        reply += m_port.readAll();
        // The search covers everything collected so far, so a prompt split over two reads is still
        // found.
        prompted = reply.toUpper().contains(prompt);
        return prompted;
    });
    if (m_ended)
        return false;
    if (prompted) {
        SetEndTimeout();
        m_port.write(text::kDecline);
        m_port.discardInput();
        if (IsFirmwareCurrent(szFilename, reply, ErrorType))
            return true;
        if (ErrorType == kErrorFileRead) {
            m_port.close();
            return false;
        }
        // kErrorNoVersion skips this branch and ends below, where it is reported as no response.
        if (ErrorType != kErrorNoVersion) {
            m_operator.message(latin1(text::kOldFirmware1) + latin1(text::kOldFirmware2) + latin1(text::kOldFirmware3),
                               windowCaption() + latin1(text::kOldFirmwareTitleSuffix), Icon::Exclamation);
            m_port.close();
            ErrorType = kErrorNone;  // the operator has been told
            return false;
        }
    }
    SetEndTimeout();
    m_port.close();
    ErrorType = kErrorNoResponse;
    return false;
}

// Starts the tick count and restarts the timer, so that the first tick comes after a full interval
// and not after the rest of a running one. With 500 ms ticks, the two ticks of kSearchTimeout are
// about one second. If the time-out refuses to begin, the session ends through fatal().
bool TapscopeSession::SetBeginTimeout(int ticks)
{
    if (!m_cycle.timeout().begin(int16_t(ticks))) {
        fatal();
        return false;
    }
    m_timer1.stop();
    m_timer1.start();
    return true;
}

void TapscopeSession::SetEndTimeout()
{
    m_timer1.stop();
    m_cycle.timeout().end();
}

void TapscopeSession::fatal()
{
    // The timer stops first: no tick may run the cycle under the open message.
    m_timer1.stop();
    m_messageOpen = true;
    m_operator.message(latin1(text::kTimeoutReentered), latin1(text::kErrorTitle), Icon::Critical);
    m_messageOpen = false;
    // Set before the signal, so that a pumpUntil() further up the call stack stops waiting.
    m_ended = true;
    m_port.close();
    emit programEnded();
}

// Runs the event loop until done() holds, the time-out expires or the session ends. done() is
// asked before the time-out, so a reply that arrives together with the last tick still counts. The
// loop sleeps until an event comes, so without a running timer a silent port could hold it
// forever.
bool TapscopeSession::pumpUntil(const std::function<bool()>& done)
{
    // Ticks of Timer1 count the time-out; received bytes wake the loop at once.
    while (!m_ended) {
        if (done())
            return true;
        if (m_cycle.timeout().timedOut())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
    }
    return false;
}

// Received bytes go to the cycle before it is ticked, so its step already takes them into account.
// The step is then carried out in a fixed order: timer, reopening, request, drawing, messages.
void TapscopeSession::onTick()
{
    ++m_ticks;
    // Before the cycle is initialized, waiting bytes belong to the start-up exchanges, which read
    // the port themselves; taking them here would lose their replies.
    if (m_cycle.initialized() && !m_messageOpen && m_port.isOpen())
        m_cycle.receive(m_port.readAll());
    const bool portOpen = m_port.isOpen();
    ReadingCycle::Step step = m_cycle.tick(portOpen, m_messageOpen);

    // The countdown from 16 releases the window after about 8 seconds at 500 ms a tick, should no
    // reading do so earlier.
    if (m_zoomLocked && m_zoomLockTicks > 0 && --m_zoomLockTicks == 0)
        setZoomLock(false);

    switch (step.timer) {
    case ReadingCycle::TimerAction::Stop:
        m_timer1.stop();
        break;
    case ReadingCycle::TimerAction::Restart:
        m_timer1.start();
        break;
    case ReadingCycle::TimerAction::None:
        break;
    }
    QString details = step.details;
    if (step.reopenPort && !m_port.open())
        details = m_port.lastRefusal().text;
    // Done before the write, since clearing afterwards could drop the start of the reply.
    if (step.request)
        m_port.discardInput();  // the request clears what is waiting, in the port too
    if (!step.send.isEmpty()) {
        const bool sent = m_port.write(step.send);
        // Only requests are counted, and only their failure is reported, ahead of the cycle's own
        // messages for this tick.
        if (step.request) {
            if (sent)
                ++m_requestsSent;
            else
                step.messages.insert(step.messages.begin(), ReadingCycle::Message::InitiateTransmissionError);
        }
    }
    // The window draws inside this emit. With the timer stopped, the time spent drawing does not
    // shorten the next interval, which starts afresh unless the display is frozen or the session
    // has ended.
    if (step.display) {
        m_timer1.stop();
        emit displayRequested();
        if (!m_frozen && !m_ended)
            m_timer1.start();
    }
    emit statusChanged();
    if (step.fatal) {
        m_timer1.stop();  // before the message: no tick may run under it
        m_endAfterMessages = true;
    }
    if (!step.messages.empty()) {
        // If a message is already open or due, showCycleMessages() will take the additions from
        // the list; a second queued call would open another message over the first.
        const bool showing = m_messageOpen;
        for (ReadingCycle::Message message : step.messages)
            m_pendingMessages.append({message, details});
        m_messageOpen = true;
        if (!showing)
            QMetaObject::invokeMethod(this, &TapscopeSession::showCycleMessages, Qt::QueuedConnection);
    }
}

void TapscopeSession::showCycleMessages()
{
    while (!m_pendingMessages.isEmpty()) {
        const auto [message, details] = m_pendingMessages.takeFirst();
        QString text;
        QString title = latin1(text::kErrorTitle);
        switch (message) {
        case ReadingCycle::Message::CommunicationsError:
            text = latin1(text::kErrorFinding1) + latin1(text::kErrorFinding2);
            title = latin1(text::kCommunicationsErrorTitle);
            break;
        case ReadingCycle::Message::RetrieveDataError:
            text = latin1(text::kRetrieveDataError);
            break;
        case ReadingCycle::Message::InitiateTransmissionError:
            text = latin1(text::kInitiateTransmissionError);
            break;
        case ReadingCycle::Message::TimeoutReentered:
            text = latin1(text::kTimeoutReentered);
            break;
        }
        // While it is open, ticks only count time and animate the status picture.
        m_operator.message(text, title, Icon::Critical, Buttons::Ok, details);
    }
    m_messageOpen = false;
    // The end waits until the last message is closed, so the operator can read why the program
    // stops.
    if (m_endAfterMessages && !m_ended) {
        m_ended = true;
        m_port.close();
        emit programEnded();
    }
}

QString TapscopeSession::searchRefusals() const
{
    return m_refusals.join(QLatin1Char('\n'));
}

// Stopping the timer halts the whole cycle, since it advances only on ticks. Unfreezing before the
// link is up leaves the timer alone.
void TapscopeSession::setFrozen(bool frozen)
{
    m_frozen = frozen;
    if (frozen) {
        m_timer1.stop();
        setZoomLock(false);  // no reading can come while frozen
    } else if (m_cycle.initialized() && !m_ended) {
        m_timer1.start();
    }
}

void TapscopeSession::chooseZoom(int zoomFactor)
{
    m_cycle.chooseZoom(zoomFactor);
    // Locked until a reading at the new factor is drawn; frozen, nothing would come.
    if (m_timer1.isActive()) {
        m_zoomLockTicks = kZoomLockTicks;
        setZoomLock(true);
    }
}

void TapscopeSession::releaseZoomLock()
{
    setZoomLock(false);
}

// The countdown is cleared even when the lock is already off, but the signal goes out only on a
// real change.
void TapscopeSession::setZoomLock(bool locked)
{
    if (!locked)
        m_zoomLockTicks = 0;
    if (m_zoomLocked == locked)
        return;
    m_zoomLocked = locked;
    emit zoomLockChanged(locked);
}

void TapscopeSession::showComPortMessage()
{
    m_operator.message(latin1(text::kComPort1) + latin1(text::kComPort2) + latin1(text::kComPort3)
                           + latin1(text::kComPort4),
                       latin1(text::kComPortTitle), Icon::None);
}

void TapscopeSession::shutdown()
{
    m_timer1.stop();
    m_port.close();
}

}  // namespace vx::tapscope
