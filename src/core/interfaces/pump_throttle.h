#pragma once

#include <chrono>

#include "interfaces/pump_point.h"

namespace tulvex {

// When a wizard's event pump really handles events. The rewriter pumps after
// every line it reads, and a member has tens of thousands of short lines: a
// real round of the toolkit's events costs a few microseconds each time, far
// more than the line itself, while the screen shows a change only every 16 ms
// or so. The run also pumps three times for every member, and there each real
// pump repaints the captions and bars that changed, which for a project of
// many small members costs more than converting them. So events are handled
// at most once per interval, which keeps "Abbrechen" and the bars just as
// responsive. Even reading the steady clock (some 20 ns) is a good part of a
// short line's cost, so after a line it is read only on every
// kLinesPerClockRead-th pump.
class PumpThrottle {
public:
    static constexpr int kLinesPerClockRead = 32;

    // Whether this pump handles events. When it does, the caller handles them
    // and then calls pumped().
    bool shouldPump(PumpPoint point) {
        if (!m_nextIsReal && m_interval > std::chrono::nanoseconds::zero()) {
            if (point == PumpPoint::AfterLine && ++m_linesSinceClock < kLinesPerClockRead) return false;
            m_linesSinceClock = 0;
            if (std::chrono::steady_clock::now() - m_lastPump < m_interval) return false;
        }
        m_linesSinceClock = 0;
        m_nextIsReal = false;
        return true;
    }

    // Taken after the handlers ran, so time spent in them (the abort question
    // stays open as long as the user likes) does not count.
    void pumped() { m_lastPump = std::chrono::steady_clock::now(); }

    // Makes the next pump real whatever the time: for a window just shown.
    void makeNextReal() { m_nextIsReal = true; }

    std::chrono::nanoseconds interval() const { return m_interval; }
    // For tests: 0 makes every pump real, a long interval lets only the first
    // pump after makeNextReal() through.
    void setInterval(std::chrono::nanoseconds interval) { m_interval = interval; }

private:
    std::chrono::nanoseconds m_interval = std::chrono::milliseconds(4);
    std::chrono::steady_clock::time_point m_lastPump{};
    bool m_nextIsReal = true;
    int m_linesSinceClock = 0;
};

}  // namespace tulvex
