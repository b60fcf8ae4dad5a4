#pragma once

#include <cstddef>

// The calls of the terminal layer that differ between the systems, for the
// shared part in terminal.cpp; each system has its own body
// (terminal_posix.cpp, terminal_win32.cpp).
namespace tulvex::terminal_system {

// One write to the file number; the count written, or -1 with errno set. An
// interrupted call is retried.
long WriteSome(int fileNumber, const char* data, std::size_t size);

// One byte from standard input: 1, 0 at its end, -1 on an error. An
// interrupted call is retried.
int ReadByte(char& byte);

// Makes `handler` take the interrupting signals.
void InstallHandler(void (*handler)(int));
// Called first thing in the handler: where the C runtime resets the handler
// before calling it, it is put back.
void KeepHandler(int signal, void (*handler)(int));
// Ends the process from inside the signal handler with `status`, after ending
// a line the user may have been typing on where that is safe.
[[noreturn]] void ExitFromHandler(int status);

}  // namespace tulvex::terminal_system
