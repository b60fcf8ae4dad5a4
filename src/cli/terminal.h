#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/shown_text.h"

// What the console tool needs from the operating system: its arguments as
// UTF-8, the standard streams, whether they are terminals, a line typed by
// the user, and Ctrl-C.
namespace tulvex::cli {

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

// The text as it is to be written to the stream: control characters escaped
// when the stream is a terminal, the bytes unchanged otherwise (scripts read
// them).
std::string Shown(Stream stream, std::string_view text, KeepControls keep);

enum class ReadResult { Line, EndOfInput };
// One line from standard input, without its line end.
ReadResult ReadLine(std::string& line);

// Ctrl-C. Until the conversion run starts, and while a question waits for
// its answer, nothing on disk is being changed: Ctrl-C then ends the tool at
// once with status 3. While the run is changing files it only raises flags
// (Module1::AbortRequested among them) that the run tests at its pumps, so
// that no file is left half-written; a second Ctrl-C then ends the tool at
// once.
enum class InterruptMode { ExitAtOnce, RequestAbort };

inline constexpr int kInterruptedStatus = 3;

void InstallInterruptHandler();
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

}  // namespace tulvex::cli
