#pragma once
// The reply side of one command exchange, as a state machine over received bytes.
//
// The text received in one read window is searched for an expected phrase; "!BD"
// anywhere in it (any letter case) means the unit refused what it got. A window
// ends early once `responseSize` (at least 3) characters are in, or at once on "!BD";
// otherwise it lasts until its time-out.

#include "common/UnitProtocolTexts.h"

#include <QByteArray>
#include <QByteArrayView>

namespace vx {

using protocol::kBad;

enum class ReadOutcome { Success, BadResponse, Timeout, IncorrectResponse };

// Case-insensitive (ASCII) search; -1 when absent.
qsizetype indexOfIgnoringCase(QByteArrayView haystack, QByteArrayView needle, qsizetype from = 0);
inline bool containsIgnoringCase(QByteArrayView haystack, QByteArrayView needle)
{
    return indexOfIgnoringCase(haystack, needle) >= 0;
}

class ReadWindow {
public:
    ReadWindow(QByteArray expected, int responseSize)
        : m_expected(std::move(expected)), m_responseSize(responseSize) {}

    // Appends one read's worth of input.
    void feed(QByteArrayView input);
    // True when the window should stop reading.
    bool finished(bool timeoutExpired) const;
    // Outcome once finished.
    ReadOutcome outcome(bool timeoutExpired) const;

    bool bad() const { return m_bad; }
    const QByteArray& received() const { return m_received; }

private:
    QByteArray m_expected;
    int m_responseSize;
    QByteArray m_received;
    bool m_bad = false;
};

}  // namespace vx
