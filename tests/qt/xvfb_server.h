#pragma once

#include <sys/types.h>

#include <string>

namespace tulvex::test {

// An Xvfb server of the test's own, on a display number the server picks
// among the free ones, reachable only through its local socket. Stopped
// when the object goes.
class XvfbServer {
public:
    XvfbServer();
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool installed() const { return m_installed; }
    bool running() const { return m_pid > 0; }
    // ":N" while running; otherwise empty, and problem() says why.
    const std::string& display() const { return m_display; }
    const std::string& problem() const { return m_problem; }

private:
    bool m_installed = false;
    pid_t m_pid = -1;
    std::string m_display;
    std::string m_problem;
};

}  // namespace tulvex::test
