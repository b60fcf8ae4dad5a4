/*
 * Starts the upgrade tool as a child process, waits for its end and returns its exit status or
 * signal with its captured output. The argument and environment texts are built first, and pointer
 * lists are laid over them for posix_spawn. Both output streams go to temporary files, which are
 * read once the child has ended and removed when the call returns or throws.
 */
#include "faults/tool_runner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <stdexcept>

#include "support/temp_folder.h"

extern char** environ;

namespace tulvex::test {

namespace fs = std::filesystem;

namespace {

constexpr const char* kKillSwitch = "TULVEX_KILL_AT_OPERATION";

std::string NameOf(const std::string& assignment) { return assignment.substr(0, assignment.find('=')); }

std::vector<std::string> Environment(const std::vector<std::string>& extra) {
    std::vector<std::string> result;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        const std::string name = NameOf(entry);
        // The kill switch is dropped even when the caller gives no replacement. With A=1 inherited
        // and A=2 in extra, the child gets A=2 alone.
        bool replaced = name == kKillSwitch;
        for (const auto& x : extra) replaced = replaced || NameOf(x) == name;
        if (!replaced) result.push_back(entry);
    }
    result.insert(result.end(), extra.begin(), extra.end());
    return result;
}

// The pointers lead into the strings' own buffers, so texts must stay alive and unchanged until
// the spawn; the closing null ends the list.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (auto& t : texts) pointers.push_back(t.data());
    pointers.push_back(nullptr);
    return pointers;
}

// A file for one of the child's output streams, removed when the run is read.
class CaptureFile {
public:
    CaptureFile() {
        std::string pattern = (fs::temp_directory_path() / "tulvex-faults-XXXXXX").string();
        // mkstemp writes the chosen name over the X's in place, so pattern names the created file
        // afterwards.
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0) throw std::runtime_error("mkstemp failed");
        ::close(fd);
        m_path = pattern;
    }
    ~CaptureFile() {
        std::error_code ec;
        fs::remove(m_path, ec);
    }
    CaptureFile(const CaptureFile&) = delete;
    CaptureFile& operator=(const CaptureFile&) = delete;
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

}  // namespace

ToolExit RunUpgradeTool(const std::vector<std::string>& args, const std::vector<std::string>& environment) {
    std::vector<std::string> argvTexts{TULVEX_UPGRADE_BINARY};
    argvTexts.insert(argvTexts.end(), args.begin(), args.end());
    std::vector<std::string> envTexts = Environment(environment);
    auto argv = Pointers(argvTexts);
    auto envp = Pointers(envTexts);

    CaptureFile out;
    CaptureFile err;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // A file, unlike a pipe, needs no reader, so much output cannot block the child while the
    // parent sits in waitpid.
    posix_spawn_file_actions_addopen(&actions, 1, out.path().c_str(), O_WRONLY | O_TRUNC, 0);
    posix_spawn_file_actions_addopen(&actions, 2, err.path().c_str(), O_WRONLY | O_TRUNC, 0);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + argvTexts[0]);

    int raw = 0;
    while (::waitpid(pid, &raw, 0) < 0) {
        if (errno != EINTR) throw std::runtime_error("waitpid failed");
    }
    ToolExit result;
    // Exit code 3 gives status 3 and signal 0; SIGKILL gives status -1 and signal 9.
    if (WIFEXITED(raw)) result.status = WEXITSTATUS(raw);
    if (WIFSIGNALED(raw)) result.signal = WTERMSIG(raw);
    result.out = ReadBytes(out.path());
    result.err = ReadBytes(err.path());
    return result;
}

}  // namespace tulvex::test
