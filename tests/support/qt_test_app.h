#pragma once

#include <functional>

class QWidget;

namespace tulvex::test {

// The one QApplication of a GUI test program exists before the first test
// starts; this makes sure of it for code that runs earlier.
void EnsureQtApp();

// Handles events until the condition holds or `timeoutMs` passes; returns
// whether the condition became true (its last value), for the caller to
// assert on.
bool ProcessEventsUntil(const std::function<bool()>& condition, int timeoutMs = 3000);

// Handles events for the given time (ms).
void ProcessEventsFor(int ms);

// Runs `answer` on the next modal window that the code under test opens, from
// inside that window's own event loop. A window that never comes, or one that
// `answer` leaves open, fails the test; the latter is closed after the
// timeout so that the test ends.
void WhenModalShows(const std::function<void(QWidget*)>& answer, int timeoutMs = 5000);

// Shows the window and waits until it is the active one (access keys and
// the focus chain work only there).
void ShowActive(QWidget& window);

}  // namespace tulvex::test
