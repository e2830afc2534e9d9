#include "ReadingCycle.h"

#include "TapscopeTexts.h"

#include "common/Rounding.h"

#include <algorithm>
#include <cmath>

namespace vx::tapscope {
namespace {

constexpr qsizetype kStage1HeaderSize = 9;  // "!CD", N, header word, tap-count word, checksum
constexpr qsizetype kStage2HeaderSize = 5;  // header word, tap-count word, checksum
constexpr qsizetype kStageCountAt = 3;
constexpr int kTapCountMask = 0x7F;         // bits 8..14 of the tap-count word's high byte
// The longest stage a reply can announce after a refused one: a header and 32767 taps
// with their checksum.
constexpr qint64 kMaxReplyBytes = kStage2HeaderSize + 0x7FFF + 1;

// Ticks for a count of taps, rounded to the nearest integer with halves to even.
int16_t ticksFor(int taps, int tapsPerTick)
{
    return int16_t(RoundHalfToEven(double(taps) / tapsPerTick));
}

}  // namespace

ReadingCycle::ReadingCycle()
{
    reset();
}

void ReadingCycle::reset()
{
    m_initialized = false;
    m_receive = initialReceiveReadings();
    m_display = ReadingPair{};
    m_readState = 0;
    m_filterBeingRead = 1;
    m_displayedFilter = 1;
    m_waitCount = 0;
    m_headerFailures = 0;
    m_dataFailures = 0;
    m_zoomPending = false;
    m_requestZoom = 1;
    m_outageReported = false;
    m_input.clear();
    m_draining = false;
    m_drainLeft = m_drainArrived = 0;
    m_refusal.clear();
}

void ReadingCycle::receive(QByteArrayView bytes)
{
    if (m_draining) {
        m_drainArrived += bytes.size();
        return;
    }
    const qsizetype room = kReceiveBufferSize - m_input.size();
    m_input.append(bytes.first(std::min(room, bytes.size())));
}

ReadingCycle::Step ReadingCycle::tick(bool portOpen, bool messageOpen)
{
    Step step;
    m_timeout.count();
    updateCommIcon();
    // During start-up the tick only counts time-outs. While a message of the cycle is
    // open it only counts and animates: a step could raise the same message again.
    if (!m_initialized || messageOpen)
        return step;
    // The rest of a refused reply would be read as the next reply's header, and a new
    // request would only queue another reply behind it.
    if (m_draining && continueDrain())
        return step;

    switch (m_readState) {
    case 0:
        m_readState = checkLink(portOpen, step);
        break;
    case 1:
        if (!portOpen) {
            m_readState = 0;  // the port was lost: state 0 reports it and reopens
            break;
        }
        m_lamp = Lamp::Red;
        m_lampCaption = QString::fromLatin1(text::kReadingData);
        endTimeout(step);
        if (!beginTimeout(kRequestTimeout, step))
            return step;
        m_readState = initiateTransmission(step);
        break;
    case 2:
        m_readState = portOpen ? readHeader(step) : 0;
        break;
    case 3:
        if (!portOpen) {
            m_readState = 0;
            break;
        }
        m_activity = true;
        m_headerFailures = 0;
        m_readState = retrieveData(step);
        break;
    case 4:
        // The host stops Timer1, redraws from the display readings, starts it again.
        step.timer = TimerAction::Restart;
        step.display = true;
        m_lamp = Lamp::Green;
        m_lampCaption = QString::fromLatin1(text::kDisplayDataCaption);
        m_readState = 1;
        break;
    case 5:
        if (m_waitCount > 0)
            --m_waitCount;
        else
            m_readState = 1;
        break;
    default:
        m_readState = 0;
        break;
    }
    return step;
}

void ReadingCycle::chooseZoom(int zoomFactor)
{
    FilterReading& shown = m_receive[m_displayedFilter - 1];
    shown.ZoomFactor = int16_t(zoomFactor);
    shown.RequestWord = int16_t(kRequestWordBase + zoomFactor);
    m_zoomPending = true;
}

void ReadingCycle::setDisplayedFilter(int filter)
{
    m_displayedFilter = filter == 2 ? 2 : 1;
}

void ReadingCycle::updateCommIcon()
{
    if (m_activity)
        m_commPicture = (m_commPicture >= 1 && m_commPicture < kCommPictures) ? m_commPicture + 1 : 1;
    else
        m_commPicture = kNoCommPicture;
}

int ReadingCycle::checkLink(bool portOpen, Step& step)
{
    m_lamp = Lamp::Yellow;
    m_lampCaption = QString::fromLatin1(text::kRereadData);
    if (portOpen) {
        m_outageReported = false;
        return 1;
    }
    // A lost port (adapter unplugged, unit gone) is reported once per outage; every
    // tick tries to open it again.
    step.reopenPort = true;
    if (!m_outageReported) {
        step.messages.push_back(Message::CommunicationsError);
        m_outageReported = true;
    }
    return 0;
}

int ReadingCycle::initiateTransmission(Step& step)
{
    m_filterBeingRead = 1;
    m_input.clear();
    const FilterReading& shown = m_receive[m_displayedFilter - 1];
    step.send = QByteArray(text::kCmdReadCoefficients);
    step.send.append(char((shown.RequestWord >> 8) & 0xFF));
    step.send.append(char(shown.RequestWord & 0xFF));
    step.request = true;
    // The reading keeps the zoom its request carried, whatever the operator chooses
    // while it is in flight.
    m_requestZoom = shown.RequestWord & 0xFF;
    m_zoomPending = false;
    for (FilterReading& r : m_receive)
        r.Taps.fill(0);
    return 2;
}

int ReadingCycle::readHeader(Step& step)
{
    const int q = m_filterBeingRead;
    const qsizetype size = q == 1 ? kStage1HeaderSize : kStage2HeaderSize;
    if (m_input.size() < size)
        return m_timeout.timedOut() ? headerFailure(step) : 2;
    const QByteArray header = take(size);
    quint8 sum = 0;
    qsizetype at = 0;
    quint8 stageCount = 0;
    if (q == 1) {
        if (!header.contains(text::kCoefficientReplyTag))
            return headerFailure(step);
        stageCount = quint8(header.at(kStageCountAt));
        for (FilterReading& r : m_receive)
            r.StageCount = stageCount;
        sum = stageCount;
        at = kStageCountAt + 1;
    }
    FilterReading& r = beingRead();
    const quint8 word0 = quint8(header.at(at)), word1 = quint8(header.at(at + 1));
    const quint8 tapsHigh = quint8(header.at(at + 2)), tapsLow = quint8(header.at(at + 3));
    r.HeaderWord = int16_t(quint16(word0 * 256 + word1));
    r.TapCount = int16_t((tapsHigh & kTapCountMask) * 256 + tapsLow);
    sum = quint8(sum + word0 + word1 + tapsHigh + tapsLow);
    if (sum == quint8(header.at(at + 4))) {
        r.HeaderFlag = tapsHigh > 127;
        if (q == 1 && stageCount != 1 && stageCount != 2) {
            // Read as it stands, the cycle would wait for stages that never come.
            return refuseReply(step,
                               QStringLiteral("The unit announced %1 filter stages; a reading holds 1 or 2.")
                                   .arg(stageCount),
                               r.TapCount + 1);
        }
        endTimeout(step);
        if (!beginTimeout(ticksFor(r.TapCount, kTapsPerDataTick), step))
            return m_readState;
        return 3;
    }
    r.HeaderFlag = false;
    if (q == 2)
        take(1);
    m_waitCount = q == 1 ? kStage1ChecksumWait : kStage2ChecksumWait;
    return 5;
}

int ReadingCycle::retrieveData(Step& step)
{
    const int q = m_filterBeingRead;
    FilterReading& r = beingRead();
    const int count = r.TapCount;
    // The count comes from the line: more than a reading holds is a failure before
    // any tap is stored.
    if (count > kMaxTaps) {
        return refuseReply(step,
                           QStringLiteral("The unit announced %1 taps for filter %2; a filter holds at most %3.")
                               .arg(count)
                               .arg(q)
                               .arg(kMaxTaps),
                           qint64(count) + 1);
    }
    // The stage's bytes and its checksum byte: a complete block is never taken for a
    // failure because its last byte is still on the way.
    if (m_input.size() < count + 1)
        return m_timeout.timedOut() ? dataFailure(step) : 3;
    const QByteArray data = take(count);
    quint8 sum = 0;
    for (int i = 0; i < count; ++i) {
        const quint8 v = quint8(data.at(i));
        r.Taps[i] = v > 127 ? int(v) - 256 : int(v);
        sum = quint8(sum + v);
    }
    r.DataChecksum = quint8(take(1).at(0));
    if (sum == r.DataChecksum) {
        if (r.StageCount != q) {
            m_filterBeingRead = q == 1 ? 2 : 1;
            return 2;
        }
        copyToDisplay();
        m_input.clear();
        return 4;
    }
    // A bad block: fall back on the last good reading, which stays on display.
    const FilterReading& good = m_display[q - 1];
    r.StageCount = good.StageCount;
    r.HeaderWord = good.HeaderWord;
    r.TapCount = good.TapCount;
    m_lamp = Lamp::Yellow;
    m_lampCaption = QString::fromLatin1(text::kRereadDataAfterBadData);
    if (r.StageCount == q)
        return 1;
    m_waitCount = ticksFor(r.TapCount, kTapsPerRetryTick);
    return 5;
}

int ReadingCycle::headerFailure(Step& step)
{
    step.send += text::kHeaderFailureByte;
    if (m_headerFailures < kQuietHeaderFailures) {
        ++m_headerFailures;
        m_waitCount = kHeaderRetryWait;
        return 5;
    }
    step.messages.push_back(Message::CommunicationsError);
    m_activity = false;
    m_headerFailures = 0;
    return 0;
}

int ReadingCycle::dataFailure(Step& step, const QString& why)
{
    if (m_dataFailures < kQuietDataFailures) {
        ++m_dataFailures;
    } else {
        step.messages.push_back(Message::RetrieveDataError);
        step.details = why;  // the failure that raised the message, when the unit's reply said why
        m_dataFailures = 0;
    }
    return 0;
}

int ReadingCycle::refuseReply(Step& step, const QString& why, qint64 announcedBytes)
{
    m_refusal = why;
    m_timeout.end();  // the reply's time-out; Timer1 goes on ticking for the drain
    // What is waiting belongs to the refused reply; what the announcement still brings
    // is let through before the next request.
    m_drainLeft = announcedBytes - m_input.size();
    m_input.clear();
    m_drainArrived = 0;
    m_drainQuietTicks = 0;
    const qint64 lineMs = (std::max<qint64>(m_drainLeft, 0) + kMaxReplyBytes) * 1000 / kLineBytesPerSecond;
    m_drainTicksLeft = int((lineMs + kDrainSlackMs + m_tickMs - 1) / m_tickMs);
    m_draining = true;
    return dataFailure(step, why);
}

bool ReadingCycle::continueDrain()
{
    m_drainLeft -= m_drainArrived;
    m_drainQuietTicks = m_drainArrived > 0 ? 0 : m_drainQuietTicks + 1;
    m_drainArrived = 0;
    // All that was announced is in and the line stayed quiet for a tick, or the line
    // went quiet for good before that, or the time any reply could take is over.
    const int quietNeeded = m_drainLeft <= 0 ? 1 : std::max(1, (kDrainQuietMs + m_tickMs - 1) / m_tickMs);
    if (m_drainQuietTicks >= quietNeeded || --m_drainTicksLeft <= 0)
        m_draining = false;
    return m_draining;
}

void ReadingCycle::copyToDisplay()
{
    for (int f = 0; f < 2; ++f) {
        const FilterReading& from = m_receive[f];
        FilterReading& to = m_display[f];
        to.StageCount = from.StageCount;
        to.ZoomFactor = int16_t(m_requestZoom);  // both stages were scaled by the request's zoom
        to.HeaderWord = from.HeaderWord;
        to.TapCount = from.TapCount;
        to.Taps = from.Taps;
    }
    ++m_readingsCopied;
}

bool ReadingCycle::beginTimeout(int ticks, Step& step)
{
    if (!m_timeout.begin(int16_t(ticks))) {
        // A programming error: the timer stops before the fatal message, so no tick
        // runs while it is open.
        step.messages.push_back(Message::TimeoutReentered);
        step.fatal = true;
        step.timer = TimerAction::Stop;
        m_initialized = false;
        return false;
    }
    step.timer = TimerAction::Restart;
    return true;
}

void ReadingCycle::endTimeout(Step& step)
{
    m_timeout.end();
    step.timer = TimerAction::Stop;
}

QByteArray ReadingCycle::take(qsizetype count)
{
    const QByteArray head = m_input.left(count);
    m_input.remove(0, head.size());
    return head;
}

}  // namespace vx::tapscope
