#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Runs the built tulvex-upgrade as a separate process, the way scripts and
// users run it: with pipes, with files, or on a pseudo-terminal.
namespace tulvex::test {

// The program under test, as built.
std::filesystem::path ToolBinary();

struct ToolRun {
    int status = -1;  // exit status; -1 when ended by a signal
    int signal = 0;   // the signal that ended it, if any
    std::string out;  // standard output
    std::string err;  // standard error
};

// Where standard output goes.
enum class ToolOutput {
    Captured,    // a file, read back into ToolRun::out
    DevFull,     // /dev/full: every write fails with "no space left"
    ClosedPipe,  // a pipe nobody reads any more; SIGPIPE left at its default, as a shell does
};

struct ToolSetup {
    std::filesystem::path cwd;         // empty: the test's own
    std::optional<std::string> input;  // standard input's bytes; none: /dev/null
    ToolOutput output = ToolOutput::Captured;
    std::vector<std::string> environment = {};  // "NAME=value" entries added to the test's own
};

// Runs the tool to its end; standard input, output and error are not terminals.
ToolRun RunTool(const std::vector<std::string>& args, const ToolSetup& setup = {});

// The tool started in the background, output going to files.
class StartedTool {
public:
    StartedTool(const std::vector<std::string>& args, const ToolSetup& setup = {});
    ~StartedTool();
    StartedTool(const StartedTool&) = delete;
    StartedTool& operator=(const StartedTool&) = delete;

    pid_t pid() const { return m_pid; }
    bool running();
    void sendSignal(int signal);
    // What it has written to standard output so far (with ToolOutput::Captured).
    std::string outputSoFar() const;
    ToolRun wait();

private:
    pid_t m_pid = -1;
    bool m_reaped = false;
    int m_rawStatus = 0;
    std::filesystem::path m_outFile;
    std::filesystem::path m_errFile;
};

// The environment that stops the tool before its file operation `operation`
// (counted from 1) until `holdFile`, which it creates there, is removed.
std::vector<std::string> HoldAtOperation(std::uint64_t operation, const std::filesystem::path& holdFile);

// Waits until a tool started with HoldAtOperation stands at its hold; false
// when it ended without getting there.
bool WaitUntilHeld(StartedTool& tool, const std::filesystem::path& holdFile);

// The tool on a pseudo-terminal: standard input, output and error are all the
// terminal, as in an interactive shell. Typing "\x03" is Ctrl-C.
class TerminalTool {
public:
    TerminalTool(const std::vector<std::string>& args, const std::filesystem::path& cwd);
    ~TerminalTool();
    TerminalTool(const TerminalTool&) = delete;
    TerminalTool& operator=(const TerminalTool&) = delete;

    // Reads until the screen output holds `text`; false on timeout or end.
    bool waitFor(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    void type(const std::string& keys);
    // Reads to the end of the output and returns the exit status (out holds
    // everything the terminal showed).
    ToolRun wait();
    const std::string& screen() const { return m_screen; }

private:
    bool readSome(std::chrono::milliseconds timeout);

    pid_t m_pid = -1;
    int m_master = -1;
    bool m_reaped = false;
    std::string m_screen;
};

}  // namespace tulvex::test
