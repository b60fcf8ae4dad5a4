#include "qt/termination_signals.h"

#ifndef _WIN32

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

#include <QCoreApplication>
#include <QSocketNotifier>

#include "conversion/abort_requested.h"

namespace tulvex {
namespace {

// The handler may touch nothing but lock-free atomics and write(): it wakes
// the event loop through a pipe, and the rest happens there, on the
// user-interface thread.
static_assert(std::atomic<int>::is_always_lock_free);
std::atomic<int> g_pending{0};
int g_wakeRead = -1;
int g_wakeWrite = -1;

extern "C" void OnTerminationSignal(int) {
    const int savedErrno = errno;
    // Stops a run at once, even while no events are handled: the rewriter
    // tests the flag after every line.
    Module1::AbortRequested.store(-1);
    g_pending.store(1);
    const char wake = 1;
    // A full pipe already holds a wake-up.
    [[maybe_unused]] const ssize_t written = ::write(g_wakeWrite, &wake, 1);
    errno = savedErrno;
}

void EndOnTermination() {
    char drained[64];
    while (::read(g_wakeRead, drained, sizeof drained) > 0) {
    }
    if (g_pending.exchange(0) == 0) return;
    // A run resets the flag before its first member, so a signal that came
    // while it was preparing is set again here, at the run's first pump.
    Module1::SetAbortRequested(true);
    // Leaves every event loop: an open message box or dialog returns as
    // after Esc, and any box shown from now on returns at once. A run goes
    // on until its next test of the flag (its pumps handle events without an
    // event loop of their own), and the application's loop returns once the
    // run has returned to it. quit() would ask the windows first, and the
    // main window refuses to close while a run is going on.
    QCoreApplication::exit(0);
}

bool MakeWakePipe() {
    int ends[2];
    if (::pipe(ends) != 0) return false;
    for (const int end : ends) {
        ::fcntl(end, F_SETFD, FD_CLOEXEC);
        ::fcntl(end, F_SETFL, ::fcntl(end, F_GETFL) | O_NONBLOCK);
    }
    g_wakeRead = ends[0];
    g_wakeWrite = ends[1];
    return true;
}

}  // namespace

void InstallTerminationHandler() {
    static bool installed = false;
    if (installed || QCoreApplication::instance() == nullptr) return;
    // Without the pipe the signals keep their default action and end the
    // program at once, which leaves every file whole as well.
    if (!MakeWakePipe()) return;
    installed = true;

    auto* notifier = new QSocketNotifier(g_wakeRead, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] { EndOnTermination(); });

    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    // File operations that a signal interrupts carry on instead of failing.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
}

}  // namespace tulvex

#else

namespace tulvex {

void InstallTerminationHandler() {}

}  // namespace tulvex

#endif
