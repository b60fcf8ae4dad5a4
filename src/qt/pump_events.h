#pragma once

#include <chrono>

#include "interfaces/pump_throttle.h"

namespace tulvex::qt {

// The wizard's event pump: handles every pending event of all windows, at
// most once per PumpInterval(); a pump within that time of the last real one
// returns at once. After a line the clock is looked at on every
// kLinesPerClockRead-th pump only.
void PumpEvents(PumpPoint point);
inline constexpr int kLinesPerClockRead = PumpThrottle::kLinesPerClockRead;

// Makes the next pump real whatever the time: for a window just shown.
void MakeNextPumpReal();

std::chrono::nanoseconds PumpInterval();
// For tests: 0 makes every pump real, a long interval lets only the first
// pump after MakeNextPumpReal() through.
void SetPumpInterval(std::chrono::nanoseconds interval);

}  // namespace tulvex::qt
