/*
 * Starts the tool as a child process and collects its exit status and output. StartedTool opens
 * the child's streams before it forks, and RunTool starts one and waits for it at once;
 * TerminalTool gives the child a pseudo-terminal and gathers what it shows in m_screen. Both go
 * through Exec in the child and Finish afterwards. A child can be reaped only once, so m_reaped
 * records that, and the destructors kill and reap a tool that a test left running.
 */
#include "cli/tool_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "support/temp_folder.h"

namespace tulvex::test {

namespace fs = std::filesystem;

namespace {

// The pointers borrow the characters of program and args, so both must outlive the array. execv
// finds the end of the list by the null pointer.
std::vector<char*> Argv(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// mkstemp writes the unique name into pattern and creates the file, so the name is already taken
// when the file is opened again by path. The caller has to remove it.
fs::path TemporaryFile(const char* stem) {
    std::string pattern = (fs::temp_directory_path() / (std::string("tulvex-cli-") + stem + "-XXXXXX")).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) throw std::runtime_error("mkstemp failed");
    ::close(fd);
    return pattern;
}

// In the child: never returns.
[[noreturn]] void Exec(const std::string& program, std::vector<char*>& argv, const ToolSetup& setup) {
    if (!setup.cwd.empty() && ::chdir(setup.cwd.c_str()) != 0) ::_exit(127);
    for (const auto& entry : setup.environment) {
        // Cut at the first equals sign: "A=b=c" sets A to "b=c".
        const std::size_t equals = entry.find('=');
        ::setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
    }
    // The test runner may ignore Ctrl-C; the tool must see it as a user would.
    ::signal(SIGINT, SIG_DFL);
    // SIGPIPE as a shell leaves it (and the test runner may not): whether a
    // closed pipe kills the tool is for the tool to settle.
    ::signal(SIGPIPE, SIG_DFL);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
}

ToolRun Finish(int rawStatus) {
    ToolRun run;
    if (WIFEXITED(rawStatus)) run.status = WEXITSTATUS(rawStatus);
    if (WIFSIGNALED(rawStatus)) run.signal = WTERMSIG(rawStatus);
    return run;
}

}  // namespace

fs::path ToolBinary() { return TULVEX_UPGRADE_BINARY; }

ToolRun RunTool(const std::vector<std::string>& args, const ToolSetup& setup) {
    StartedTool tool(args, setup);
    return tool.wait();
}

StartedTool::StartedTool(const std::vector<std::string>& args, const ToolSetup& setup)
    : m_outFile(TemporaryFile("out")), m_errFile(TemporaryFile("err")) {
    fs::path inFile = "/dev/null";
    // Input comes from a file, so nobody has to feed a pipe while the tool runs. Its name can go
    // right after the fork, as the open descriptor keeps the bytes readable.
    if (setup.input) {
        inFile = TemporaryFile("in");
        WriteBytes(inFile, *setup.input);
    }
    const std::string program = ToolBinary().string();
    auto argv = Argv(program, args);
    // O_CLOEXEC keeps these descriptors out of the tool; the copies dup2 makes at 0, 1 and 2 lack
    // the flag and survive the exec.
    const int in = ::open(inFile.c_str(), O_RDONLY | O_CLOEXEC);
    int out = -1;
    switch (setup.output) {
    case ToolOutput::Captured: out = ::open(m_outFile.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC); break;
    case ToolOutput::DevFull: out = ::open("/dev/full", O_WRONLY | O_CLOEXEC); break;
    case ToolOutput::ClosedPipe: {
        int ends[2] = {-1, -1};
        if (::pipe2(ends, O_CLOEXEC) != 0) break;
        ::close(ends[0]);
        out = ends[1];
        break;
    }
    }
    const int err = ::open(m_errFile.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (in < 0 || out < 0 || err < 0) throw std::runtime_error("cannot open the tool's streams");
    m_pid = ::fork();
    if (m_pid == 0) {
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        Exec(program, argv, setup);
    }
    ::close(in);
    ::close(out);
    ::close(err);
    if (setup.input) fs::remove(inFile);
    if (m_pid < 0) throw std::runtime_error("fork failed");
}

StartedTool::~StartedTool() {
    if (!m_reaped && m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    std::error_code ec;
    fs::remove(m_outFile, ec);
    fs::remove(m_errFile, ec);
}

// Finding that the tool has ended also reaps it: the raw status stays in m_rawStatus, where wait()
// picks it up instead of waiting a second time.
bool StartedTool::running() {
    if (m_reaped) return false;
    const pid_t done = ::waitpid(m_pid, &m_rawStatus, WNOHANG);
    if (done == m_pid) m_reaped = true;
    return !m_reaped;
}

void StartedTool::sendSignal(int signal) {
    if (!m_reaped) ::kill(m_pid, signal);
}

std::string StartedTool::outputSoFar() const { return ReadBytes(m_outFile); }

ToolRun StartedTool::wait() {
    if (!m_reaped) {
        while (::waitpid(m_pid, &m_rawStatus, 0) < 0 && errno == EINTR) {
        }
        m_reaped = true;
    }
    ToolRun run = Finish(m_rawStatus);
    run.out = ReadBytes(m_outFile);
    run.err = ReadBytes(m_errFile);
    return run;
}

std::vector<std::string> HoldAtOperation(std::uint64_t operation, const fs::path& holdFile) {
    return {"TULVEX_HOLD_AT_OPERATION=" + std::to_string(operation), "TULVEX_HOLD_FILE=" + holdFile.string()};
}

bool WaitUntilHeld(StartedTool& tool, const fs::path& holdFile) {
    // A bound against a run that hangs, not a measurement.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!fs::exists(holdFile)) {
        // False after the deadline too, with the tool perhaps still running.
        if (!tool.running() || std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TerminalTool::TerminalTool(const std::vector<std::string>& args, const fs::path& cwd) {
    const std::string program = ToolBinary().string();
    auto argv = Argv(program, args);
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 120;
    m_pid = ::forkpty(&m_master, nullptr, nullptr, &size);
    if (m_pid == 0) Exec(program, argv, ToolSetup{cwd, std::nullopt, ToolOutput::Captured, {}});
    if (m_pid < 0) throw std::runtime_error("forkpty failed");
}

TerminalTool::~TerminalTool() {
    if (!m_reaped && m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    if (m_master >= 0) ::close(m_master);
}

// True means go on, not that something was read: a timeout without output returns true, an error
// or the end false. Callers keep the deadline themselves.
bool TerminalTool::readSome(std::chrono::milliseconds timeout) {
    pollfd fd{m_master, POLLIN, 0};
    const int ready = ::poll(&fd, 1, static_cast<int>(timeout.count()));
    if (ready <= 0) return ready == 0;
    char buffer[4096];
    const ssize_t n = ::read(m_master, buffer, sizeof buffer);
    if (n <= 0) return false;  // EIO once the tool has gone
    m_screen.append(buffer, static_cast<std::size_t>(n));
    return true;
}

bool TerminalTool::waitFor(const std::string& text, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (m_screen.find(text) == std::string::npos) {
        // Each read gets just the time left: 3 seconds into a timeout of 10, poll waits 7 at most.
        // The search covers the output since the start, so text shown before the call counts too.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !readSome(left)) return m_screen.find(text) != std::string::npos;
    }
    return true;
}

void TerminalTool::type(const std::string& keys) {
    if (::write(m_master, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
        throw std::runtime_error("cannot type on the terminal");
}

ToolRun TerminalTool::wait() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Empty the terminal before waiting for the exit: a tool with more to write than the terminal
    // buffers would block and not end. The 200 ms steps let the deadline be checked while the tool
    // is silent.
    while (std::chrono::steady_clock::now() < deadline && readSome(std::chrono::milliseconds(200))) {
    }
    int raw = 0;
    ::waitpid(m_pid, &raw, 0);
    m_reaped = true;
    ToolRun run = Finish(raw);
    run.out = m_screen;
    return run;
}

}  // namespace tulvex::test
