/*
 * Gathers the reply to one command and judges it. feed() appends input and latches a refusal,
 * finished() tells the caller when to stop reading, and outcome() ranks a refusal above a time-out
 * and a time-out above the phrase match. No clock is kept here: the caller says whether time has
 * run out.
 */
#include "ReadWindow.h"

namespace vx {
namespace {

char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

qsizetype indexOfIgnoringCase(QByteArrayView haystack, QByteArrayView needle, qsizetype from)
{
    if (needle.isEmpty())
        return from <= haystack.size() ? from : -1;
    for (qsizetype i = from; i + needle.size() <= haystack.size(); ++i) {
        qsizetype k = 0;
        while (k < needle.size() && lowerAscii(haystack[i + k]) == lowerAscii(needle[k]))
            ++k;
        if (k == needle.size())
            return i;
    }
    return -1;
}

void ReadWindow::feed(QByteArrayView input)
{
    if (input.isEmpty())
        return;
    m_received.append(input);
    // Searches the whole buffer, so a refusal split across two reads is still found.
    if (containsIgnoringCase(m_received, kBad))
        m_bad = true;
}

bool ReadWindow::finished(bool timeoutExpired) const
{
    const int kBadLength = 3;
    return (m_responseSize >= kBadLength && m_received.size() >= m_responseSize) || timeoutExpired
           || m_bad;
}

ReadOutcome ReadWindow::outcome(bool timeoutExpired) const
{
    if (m_bad)
        return ReadOutcome::BadResponse;
    // With size 0 a time-out is the normal end, so the text is still judged.
    if (timeoutExpired && m_responseSize > 0)
        return ReadOutcome::Timeout;
    if (m_expected.isEmpty())
        return ReadOutcome::Success;
    if (containsIgnoringCase(m_received, m_expected))
        return ReadOutcome::Success;
    return ReadOutcome::IncorrectResponse;
}

}  // namespace vx
