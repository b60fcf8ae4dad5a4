#include "platform/terminal.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/numbers.h"
#include "platform/run_error.h"
#include "platform/terminal_system.h"

namespace tulvex {

namespace {

// Read and written by the signal handler: lock-free atomics only.
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<InterruptHook>::is_always_lock_free);
std::atomic<int> g_mode{static_cast<int>(InterruptMode::ExitAtOnce)};
std::atomic<int> g_interrupted{0};
std::atomic<InterruptHook> g_onAbortRequest{nullptr};

int FileNumber(Stream stream) { return stream == Stream::Out ? 1 : 2; }

// Only the main thread writes.
bool g_outputLost = false;

// 0 when all bytes were written, otherwise the errno of the failure.
int WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const long n = terminal_system::WriteSome(fd, bytes.data(), bytes.size());
        if (n < 0) return errno != 0 ? errno : EIO;
        if (n == 0) return EIO;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

extern "C" void OnInterrupt(int signal) {
    terminal_system::KeepHandler(signal, OnInterrupt);
    // A second Ctrl-C while the run is still stopping ends the tool at once,
    // so that the user never waits on something that does not notice the
    // first. That is safe: every file is replaced whole by a rename, so
    // ending at any moment leaves each one old or new, at most with a
    // temporary file beside it.
    if (g_mode.load() == static_cast<int>(InterruptMode::ExitAtOnce) || g_interrupted.load() != 0)
        terminal_system::ExitFromHandler(kInterruptedStatus);
    g_interrupted.store(1);
    if (const InterruptHook hook = g_onAbortRequest.load()) hook();
}

}  // namespace

void Write(Stream stream, std::string_view bytes) {
    if (stream == Stream::Out && g_outputLost) return;
    const int error = WriteAll(FileNumber(stream), bytes);
    if (error == 0 || stream != Stream::Out) return;
    g_outputLost = true;
    if (error == EPIPE) return;
    const int number = ErrorNumberFromErrno(error);
    Write(Stream::Err, "tulvex-upgrade: Die Ausgabe konnte nicht geschrieben werden (Fehler " + Str(number) + ": " +
                           ErrorDescription(number) + ")\n");
}

bool OutputLost() { return g_outputLost; }

ReadResult ReadLine(std::string& line) {
    line.clear();
    for (;;) {
        char c = 0;
        if (terminal_system::ReadByte(c) <= 0) return line.empty() ? ReadResult::EndOfInput : ReadResult::Line;
        if (c == '\n') break;
        line.push_back(c);
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return ReadResult::Line;
}

void InstallInterruptHandler(InterruptHook onAbortRequest) {
    g_onAbortRequest.store(onAbortRequest);
    terminal_system::InstallHandler(OnInterrupt);
}

void SetInterruptMode(InterruptMode mode) {
    g_mode.store(static_cast<int>(mode));
    if (mode == InterruptMode::ExitAtOnce && g_interrupted.load()) {
        Write(Stream::Err, "\n");
        std::fflush(stdout);
        std::_Exit(kInterruptedStatus);
    }
}

bool InterruptRequested() { return g_interrupted.load(std::memory_order_relaxed) != 0; }

ExitAtOnceScope::ExitAtOnceScope() : m_previous(static_cast<InterruptMode>(g_mode.load())) {
    SetInterruptMode(InterruptMode::ExitAtOnce);
}

ExitAtOnceScope::~ExitAtOnceScope() { SetInterruptMode(m_previous); }

}  // namespace tulvex
