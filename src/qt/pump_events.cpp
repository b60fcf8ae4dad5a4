#include "qt/pump_events.h"

#include <QCoreApplication>

namespace tulvex::qt {
namespace {

// The rewriter pumps after every line it reads, and a member has tens of
// thousands of short lines: a real processEvents() costs a few microseconds
// each time, far more than the line itself, while the screen shows a change
// only every 16 ms or so. The run also pumps three times for every member,
// and there each real pump repaints the captions and bars that changed, which
// for a project of many small members costs more than converting them. So
// events are handled at most every few milliseconds, which keeps "Abbrechen"
// and the bars just as responsive. Even reading the steady clock (some 20 ns)
// is a good part of a short line's cost, so after a line it is read only on
// every few lines.
std::chrono::nanoseconds g_interval = std::chrono::milliseconds(4);
std::chrono::steady_clock::time_point g_lastPump{};
bool g_nextIsReal = true;
int g_linesSinceClock = 0;

}  // namespace

void PumpEvents(PumpPoint point) {
    if (!g_nextIsReal && g_interval > std::chrono::nanoseconds::zero()) {
        if (point == PumpPoint::AfterLine && ++g_linesSinceClock < kLinesPerClockRead) return;
        g_linesSinceClock = 0;
        if (std::chrono::steady_clock::now() - g_lastPump < g_interval) return;
    }
    g_linesSinceClock = 0;
    g_nextIsReal = false;
    QCoreApplication::processEvents();
    // Taken after the handlers ran, so time spent in them (the abort
    // question stays open as long as the user likes) does not count.
    g_lastPump = std::chrono::steady_clock::now();
}

void MakeNextPumpReal() { g_nextIsReal = true; }

std::chrono::nanoseconds PumpInterval() { return g_interval; }

void SetPumpInterval(std::chrono::nanoseconds interval) { g_interval = interval; }

}  // namespace tulvex::qt
