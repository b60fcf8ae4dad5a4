#pragma once

#include <chrono>

#include "conversion/conversion_windows.h"

namespace tulvex::qt {

// The wizard's event pump: handles every pending event of all windows.
// PumpPoint::Other always does; PumpPoint::AfterLine returns at once while
// events were handled less than AfterLineInterval() ago.
// The clock is looked at on every kLinesPerClockRead-th of those pumps only.
void PumpEvents(PumpPoint point);
inline constexpr int kLinesPerClockRead = 32;

std::chrono::nanoseconds AfterLineInterval();
// For tests: 0 makes every pump real, a long interval lets only
// PumpPoint::Other through.
void SetAfterLineInterval(std::chrono::nanoseconds interval);

}  // namespace tulvex::qt
