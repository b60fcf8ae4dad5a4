#pragma once

#include <string>
#include <string_view>
#include <vector>

// What the console tool needs from the operating system: its arguments as
// UTF-8, the standard streams, whether they are terminals, a line typed by
// the user, and Ctrl-C.
namespace tulvex {

enum class Stream { Out, Err };

// Makes the standard streams carry UTF-8 bytes unchanged (no line-end or
// code-page translation) and returns the arguments after the program name.
std::vector<std::string> PrepareConsole(int argc, char** argv);

bool IsTerminal(Stream stream);
bool StdinIsTerminal();
// The width of the terminal behind standard error, 80 when unknown.
int TerminalColumns();

// Writes the bytes whole (retrying short writes). Output that standard
// output cannot take (a full disk, an I/O error) is lost for scripts that
// read it, so the first failure there is reported on standard error and
// everything later for standard output is dropped; a reader that has gone
// away (a closed pipe, as behind "| head") is not worth a message. Errors on
// standard error are ignored, as there is nowhere left to report them.
void Write(Stream stream, std::string_view bytes);
// True once output for standard output was lost: the tool then ends with 1.
bool OutputLost();

enum class ReadResult { Line, EndOfInput };
// One line from standard input, without its line end.
ReadResult ReadLine(std::string& line);

// Ctrl-C (and on POSIX SIGTERM and SIGHUP, a polite kill and a closed
// terminal). Until the conversion run starts, and while a question waits for
// its answer, nothing on disk is being changed: Ctrl-C then ends the tool at
// once with status 3. While the run is changing files it only raises a flag
// (and calls the hook given to InstallInterruptHandler) that the run tests at
// its pumps, so that no file is left half-written; a second Ctrl-C then ends
// the tool at once.
enum class InterruptMode { ExitAtOnce, RequestAbort };

inline constexpr int kInterruptedStatus = 3;

// Called inside the signal handler at the first Ctrl-C in RequestAbort mode:
// it may only store to lock-free atomics.
using InterruptHook = void (*)();

void InstallInterruptHandler(InterruptHook onAbortRequest);
void SetInterruptMode(InterruptMode mode);
// True once Ctrl-C was pressed in RequestAbort mode.
bool InterruptRequested();

// Switches to ExitAtOnce for a scope (a question waiting for its answer); if
// Ctrl-C was already pressed, ends the tool at once.
class ExitAtOnceScope {
public:
    ExitAtOnceScope();
    ~ExitAtOnceScope();
    ExitAtOnceScope(const ExitAtOnceScope&) = delete;
    ExitAtOnceScope& operator=(const ExitAtOnceScope&) = delete;

private:
    InterruptMode m_previous;
};

}  // namespace tulvex
