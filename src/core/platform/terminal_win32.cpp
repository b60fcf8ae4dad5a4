#include "platform/terminal.h"

#include "platform/windows_api.h"

// After windows.h, which they build on.
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "platform/terminal_system.h"
#include "platform/wide_text.h"

namespace tulvex {

std::vector<std::string> PrepareConsole(int, char**) {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    ::SetConsoleOutputCP(CP_UTF8);
    ::SetConsoleCP(CP_UTF8);
    // The progress line rewrites itself with the terminal's escape sequences.
    DWORD mode = 0;
    const HANDLE err = ::GetStdHandle(STD_ERROR_HANDLE);
    if (::GetConsoleMode(err, &mode)) ::SetConsoleMode(err, mode | 0x0004 /* virtual terminal processing */);
    // The narrow arguments are in the ANSI code page; the wide ones carry every name.
    std::vector<std::string> args;
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    for (int i = 1; wide && i < count; ++i) args.push_back(WideToUtf8(wide[i]));
    if (wide) ::LocalFree(wide);
    return args;
}

bool IsTerminal(Stream stream) { return _isatty(stream == Stream::Out ? 1 : 2) != 0; }

bool StdinIsTerminal() { return _isatty(0) != 0; }

int TerminalColumns() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (::GetConsoleScreenBufferInfo(::GetStdHandle(STD_ERROR_HANDLE), &info))
        return info.srWindow.Right - info.srWindow.Left + 1;
    return 80;
}

namespace terminal_system {

long WriteSome(int fileNumber, const char* data, std::size_t size) {
    return _write(fileNumber, data, static_cast<unsigned>(size));
}

int ReadByte(char& byte) { return _read(0, &byte, 1); }

void InstallHandler(void (*handler)(int)) {
    std::signal(SIGINT, handler);
    std::signal(SIGTERM, handler);
}

// The C runtime resets the handler before calling it.
void KeepHandler(int signal, void (*handler)(int)) { std::signal(signal, handler); }

void ExitFromHandler(int status) { _exit(status); }

}  // namespace terminal_system

}  // namespace tulvex
