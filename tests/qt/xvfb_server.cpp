/*
 * Starts an Xvfb process for a test and stops it again. The constructor looks for the program in
 * PATH, forks and executes it with a pipe inherited, then waits up to 20 seconds for the display
 * number on that pipe. Each failure returns early with m_problem set; m_pid is left positive only
 * when the number arrived, and the destructor goes by it.
 */
#include "xvfb_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace tulvex::test {
namespace {

// An empty PATH entry is skipped; the result is empty when no folder has an executable of that
// name.
std::string FindInPath(std::string_view name) {
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "/usr/bin:/bin";
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        const std::string_view folder = rest.substr(0, colon);
        const std::filesystem::path candidate = std::filesystem::path(folder) / name;
        if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate.string();
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return {};
}

}  // namespace

XvfbServer::XvfbServer() {
    const std::string xvfb = FindInPath("Xvfb");
    if (xvfb.empty()) {
        m_problem = "Xvfb is not installed (Debian package xvfb)";
        return;
    }
    m_installed = true;
    int ready[2];
    if (::pipe(ready) != 0) {
        m_problem = "no pipe for Xvfb";
        return;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        m_problem = "Xvfb could not be started";
        ::close(ready[0]);
        ::close(ready[1]);
        return;
    }
    if (pid == 0) {
        ::close(ready[0]);
        // Xvfb writes the display number it took to this descriptor once it
        // accepts connections.
        const std::string fd = std::to_string(ready[1]);
        const int devNull = ::open("/dev/null", O_RDWR);
        ::dup2(devNull, 0);
        ::dup2(devNull, 1);
        ::dup2(devNull, 2);
        ::execl(xvfb.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "1024x768x24",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(ready[1]);
    // The parent's write end is closed by now, so a child that exits early ends the read at once
    // instead of running out the deadline.
    m_pid = pid;

    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (number.empty() || number.back() != '\n') {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{ready[0], POLLIN, 0};
        // A negative timeout would make poll wait forever, so the remaining time is tested first.
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        char c;
        if (::read(ready[0], &c, 1) != 1) break;
        number += c;
    }
    ::close(ready[0]);
    if (number.empty() || number.back() != '\n') {
        m_problem = "Xvfb did not come up";
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
        return;
    }
    // The answer 99 with its line end becomes the display ":99".
    number.pop_back();
    m_display = ":" + number;
}

XvfbServer::~XvfbServer() {
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGTERM);
    ::waitpid(m_pid, nullptr, 0);
}

}  // namespace tulvex::test
