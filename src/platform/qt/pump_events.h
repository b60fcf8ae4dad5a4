#pragma once

#include <chrono>

#include "conversion/conversion_windows.h"

namespace tulvex::qt {

// The wizard's event pump: handles every pending event of all windows.
// PumpPoint::Other always does; PumpPoint::AfterLine returns at once while
// events were handled less than AfterLineInterval() ago.
void PumpEvents(PumpPoint point);

std::chrono::nanoseconds AfterLineInterval();
// For tests: 0 makes every pump real, a long interval lets only
// PumpPoint::Other through.
void SetAfterLineInterval(std::chrono::nanoseconds interval);

}  // namespace tulvex::qt
