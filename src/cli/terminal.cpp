#include "cli/terminal.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "conversion/abort_requested.h"
#include "platform/numbers.h"
#include "platform/run_error.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h, which it builds on.
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include "platform/wide_text.h"
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace tulvex::cli {

namespace {

// Read and written by the signal handler: lock-free atomics only.
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<std::int16_t>::is_always_lock_free);
std::atomic<int> g_mode{static_cast<int>(InterruptMode::ExitAtOnce)};
std::atomic<int> g_interrupted{0};

int FileNumber(Stream stream) { return stream == Stream::Out ? 1 : 2; }

// Only the main thread writes.
bool g_outputLost = false;

// 0 when all bytes were written, otherwise the errno of the failure.
int WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
#ifdef _WIN32
        const int n = _write(fd, bytes.data(), static_cast<unsigned>(bytes.size()));
#else
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
#endif
        if (n < 0) return errno != 0 ? errno : EIO;
        if (n == 0) return EIO;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

extern "C" void OnInterrupt(int signal) {
    // A second Ctrl-C while the run is still stopping ends the tool at once,
    // so that the user never waits on something that does not notice the
    // first. That is safe: every file is replaced whole by a rename, so
    // ending at any moment leaves each one old or new, at most with a
    // temporary file beside it.
    if (g_mode.load() == static_cast<int>(InterruptMode::ExitAtOnce) || g_interrupted.load() != 0) {
        // Ends a line the user may have been typing on, then leaves.
#ifdef _WIN32
        _exit(kInterruptedStatus);
#else
        [[maybe_unused]] const ssize_t ignored = ::write(2, "\n", 1);
        ::_exit(kInterruptedStatus);
#endif
    }
    g_interrupted.store(1);
    Module1::AbortRequested.store(-1);
#ifdef _WIN32
    // The C runtime resets the handler before calling it.
    std::signal(signal, OnInterrupt);
#else
    static_cast<void>(signal);
#endif
}

}  // namespace

std::vector<std::string> PrepareConsole(int argc, char** argv) {
    std::vector<std::string> args;
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    ::SetConsoleOutputCP(CP_UTF8);
    ::SetConsoleCP(CP_UTF8);
    // The progress line rewrites itself with the terminal's escape sequences.
    DWORD mode = 0;
    const HANDLE err = ::GetStdHandle(STD_ERROR_HANDLE);
    if (::GetConsoleMode(err, &mode)) ::SetConsoleMode(err, mode | 0x0004 /* virtual terminal processing */);
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    for (int i = 1; wide && i < count; ++i) args.push_back(WideToUtf8(wide[i]));
    if (wide) ::LocalFree(wide);
    static_cast<void>(argc);
    static_cast<void>(argv);
#else
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
#endif
    return args;
}

bool IsTerminal(Stream stream) {
#ifdef _WIN32
    return _isatty(FileNumber(stream)) != 0;
#else
    return ::isatty(FileNumber(stream)) != 0;
#endif
}

bool StdinIsTerminal() {
#ifdef _WIN32
    return _isatty(0) != 0;
#else
    return ::isatty(0) != 0;
#endif
}

int TerminalColumns() {
#ifdef _WIN32
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (::GetConsoleScreenBufferInfo(::GetStdHandle(STD_ERROR_HANDLE), &info))
        return info.srWindow.Right - info.srWindow.Left + 1;
#else
    winsize size{};
    if (::ioctl(2, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
#endif
    return 80;
}

void Write(Stream stream, std::string_view bytes) {
    if (stream == Stream::Out && g_outputLost) return;
    const int error = WriteAll(FileNumber(stream), bytes);
    if (error == 0 || stream != Stream::Out) return;
    g_outputLost = true;
    if (error == EPIPE) return;
    const int number = ErrorNumberFromErrno(error);
    Write(Stream::Err, "tulvex-upgrade: Die Ausgabe konnte nicht geschrieben werden (Fehler " +
                           Str(number) + ": " + ErrorDescription(number) + ")\n");
}

bool OutputLost() { return g_outputLost; }

std::string Shown(Stream stream, std::string_view text, KeepControls keep) {
    return IsTerminal(stream) ? EscapeControls(text, keep) : std::string(text);
}

ReadResult ReadLine(std::string& line) {
    line.clear();
    for (;;) {
        char c = 0;
#ifdef _WIN32
        const int n = _read(0, &c, 1);
#else
        const ssize_t n = ::read(0, &c, 1);
        if (n < 0 && errno == EINTR) continue;
#endif
        if (n <= 0) return line.empty() ? ReadResult::EndOfInput : ReadResult::Line;
        if (c == '\n') break;
        line.push_back(c);
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return ReadResult::Line;
}

void InstallInterruptHandler() {
#ifdef _WIN32
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
#else
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    // File operations that a signal interrupts carry on instead of failing.
    action.sa_flags = SA_RESTART;
    // A closed terminal and a polite kill stop the run as Ctrl-C does, so
    // that it removes its temporary files and lets go of the project.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
#endif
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

}  // namespace tulvex::cli
