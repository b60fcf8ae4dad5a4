/*
 * Lets pending Qt events through only when a throttle shared by the whole process agrees, and
 * tells that throttle after each real pump.
 */
#include "qt/pump_events.h"

#include <QCoreApplication>

#include "interfaces/pump_throttle.h"

namespace tulvex::qt {
namespace {

PumpThrottle g_throttle;

}  // namespace

void PumpEvents(PumpPoint point) {
    if (!g_throttle.shouldPump(point)) return;
    QCoreApplication::processEvents();
    g_throttle.pumped();
}

void MakeNextPumpReal() { g_throttle.makeNextReal(); }

std::chrono::nanoseconds PumpInterval() { return g_throttle.interval(); }

void SetPumpInterval(std::chrono::nanoseconds interval) { g_throttle.setInterval(interval); }

}  // namespace tulvex::qt
