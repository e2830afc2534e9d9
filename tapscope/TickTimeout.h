#pragma once
// The time-out counted in ticks of the 500 ms timer: nTimeout ticks left, TimedOut
// once they ran out. A time-out of n ticks expires at the (n+1)-th tick after it began.

#include <cstdint>

namespace vx::tapscope {

class TickTimeout {
public:
    // SetBeginTimeout: false when a time-out is still running (a programming error the
    // caller reports as fatal); the timer's interval restarts.
    bool begin(int16_t ticks)
    {
        if (m_nTimeout != 0)
            return false;
        m_timedOut = false;
        m_nTimeout = ticks;
        return true;
    }
    // SetEndTimeout.
    void end() { m_nTimeout = 0; }
    // First thing of every tick.
    void count()
    {
        if (m_nTimeout > 0) {
            --m_nTimeout;
            m_timedOut = false;
        } else {
            m_nTimeout = 0;
            m_timedOut = true;
        }
    }
    bool timedOut() const { return m_timedOut; }
    int16_t ticksLeft() const { return m_nTimeout; }

private:
    int16_t m_nTimeout = 0;
    bool m_timedOut = false;
};

}  // namespace vx::tapscope
