#include "platform/terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/terminal_system.h"

namespace tulvex {

std::vector<std::string> PrepareConsole(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return args;
}

bool IsTerminal(Stream stream) { return ::isatty(stream == Stream::Out ? 1 : 2) != 0; }

bool StdinIsTerminal() { return ::isatty(0) != 0; }

int TerminalColumns() {
    winsize size{};
    if (::ioctl(2, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

namespace terminal_system {

long WriteSome(int fileNumber, const char* data, std::size_t size) {
    for (;;) {
        const ssize_t n = ::write(fileNumber, data, size);
        if (n >= 0 || errno != EINTR) return static_cast<long>(n);
    }
}

int ReadByte(char& byte) {
    for (;;) {
        const ssize_t n = ::read(0, &byte, 1);
        if (n >= 0 || errno != EINTR) return static_cast<int>(n);
    }
}

void InstallHandler(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // File operations that a signal interrupts carry on instead of failing.
    action.sa_flags = SA_RESTART;
    // A closed terminal and a polite kill stop the run as Ctrl-C does, so
    // that it removes its temporary files and lets go of the project.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
    // A reader that went away (as behind "| head") makes a write fail with
    // EPIPE, which the tool reports through its exit status, instead of
    // killing the process between two file operations of a run.
    ::signal(SIGPIPE, SIG_IGN);
}

// sigaction keeps the handler in place.
void KeepHandler(int, void (*)(int)) {}

void ExitFromHandler(int status) {
    [[maybe_unused]] const ssize_t ignored = ::write(2, "\n", 1);
    ::_exit(status);
}

}  // namespace terminal_system

}  // namespace tulvex
