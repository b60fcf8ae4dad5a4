#pragma once

#include <functional>

namespace tulvex::test {

// The one QApplication of a GUI test program, made on first use.
void EnsureQtApp();

// Handles events until the condition holds or the timeout (ms) passes;
// returns the condition's last value.
bool ProcessEventsUntil(const std::function<bool()>& condition, int timeoutMs = 2000);

// Handles events for the given time.
void ProcessEventsFor(int ms);

}  // namespace tulvex::test
