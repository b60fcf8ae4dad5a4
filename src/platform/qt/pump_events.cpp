#include "platform/qt/pump_events.h"

#include <QCoreApplication>

namespace tulvex::qt {
namespace {

// The rewriter pumps after every line it reads, and a member has tens of
// thousands of short lines: a real processEvents() costs a few microseconds
// each time, far more than the line itself, while the screen shows a change
// only every 16 ms or so. Handling events at most every few milliseconds in
// that pump keeps "Abbrechen" and the bars just as responsive. Even reading
// the steady clock (some 20 ns) is a good part of a short line's cost, so it
// is read only on every few lines. Every other pump stays real.
std::chrono::nanoseconds g_afterLineInterval = std::chrono::milliseconds(4);
std::chrono::steady_clock::time_point g_lastPump{};
int g_linesSinceClock = 0;

}  // namespace

void PumpEvents(PumpPoint point) {
    if (point == PumpPoint::AfterLine && g_afterLineInterval > std::chrono::nanoseconds::zero()) {
        if (++g_linesSinceClock < kLinesPerClockRead) return;
        g_linesSinceClock = 0;
        if (std::chrono::steady_clock::now() - g_lastPump < g_afterLineInterval) return;
    }
    g_linesSinceClock = 0;
    QCoreApplication::processEvents();
    // Taken after the handlers ran, so time spent in them (the abort
    // question stays open as long as the user likes) does not count.
    g_lastPump = std::chrono::steady_clock::now();
}

std::chrono::nanoseconds AfterLineInterval() { return g_afterLineInterval; }

void SetAfterLineInterval(std::chrono::nanoseconds interval) { g_afterLineInterval = interval; }

}  // namespace tulvex::qt
