#pragma once

#include <functional>

class QWidget;

namespace tulvex::test {

// Handles events until the condition holds or `timeoutMs` passes; returns the
// condition's last value.
bool ProcessEventsUntil(const std::function<bool()>& condition, int timeoutMs = 3000);

// Runs `answer` on the next modal window that the code under test opens, from
// inside that window's own event loop. A window that never comes, or one that
// `answer` leaves open, fails the test; the latter is closed after the
// timeout so that the test ends.
void WhenModalShows(const std::function<void(QWidget*)>& answer, int timeoutMs = 5000);

// Shows the window and waits until it is the active one (access keys and
// the focus chain work only there).
void ShowActive(QWidget& window);

}  // namespace tulvex::test
