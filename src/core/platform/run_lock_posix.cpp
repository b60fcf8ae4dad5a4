#include "platform/run_lock.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>

#include "platform/name_case.h"
#include "platform/paths.h"
#include "platform/run_error.h"
#include "platform/run_lock_keys.h"

namespace tulvex {

namespace {

using lock_keys::Hex;
using lock_keys::TextKey;

}  // namespace

std::string lock_keys::DrawToken() {
    unsigned char bytes[16] = {};
    std::size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got < sizeof bytes) {
        // No random source at all: the process id and the clock still tell
        // this run from every other one that runs at the same time.
        const std::uint64_t a = static_cast<std::uint64_t>(::getpid());
        const std::uint64_t b = static_cast<std::uint64_t>(std::time(nullptr)) ^ reinterpret_cast<std::uintptr_t>(&got);
        return Hex(a) + Hex(b);
    }
    std::uint64_t a = 0;
    std::uint64_t b = 0;
    std::memcpy(&a, bytes, 8);
    std::memcpy(&b, bytes + 8, 8);
    return Hex(a) + Hex(b);
}

namespace {

// A socket bound to a name in the abstract namespace: the name exists exactly
// as long as the socket, which the kernel closes when the process ends.
// Returns -1 with errno EADDRINUSE when a live socket has the name.
int BindAbstract(const std::string& name) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t length = std::min(name.size(), sizeof address.sun_path - 1);
    std::memcpy(address.sun_path + 1, name.data(), length);
    const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), size) != 0) {
        const int e = errno;
        ::close(fd);
        errno = e;
        return -1;
    }
    return fd;
}

// Device and inode of the folder that really holds the project file, and
// the file's own name with its letter case folded as Windows folds it.
std::string ProjectKey(const std::string& projectPath) {
    std::filesystem::path native;
    try {
        native = NativePath(projectPath);
    } catch (const RunError&) {
        // A path that names nothing here (a drive letter): the run reports it
        // when it reads the project; its text stands in for the key.
        return TextKey(FoldedName(projectPath));
    }
    std::filesystem::path file = native;
    if (char* real = ::realpath(native.c_str(), nullptr)) {
        file = real;
        std::free(real);
    }
    std::filesystem::path folder = file.parent_path();
    if (folder.empty()) folder = ".";
    const std::string name = FoldedName(file.filename().string());
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) {
        // A folder that cannot be looked at: its name, as written, stands in.
        return TextKey(FoldedName(file.string()));
    }
    return Hex(static_cast<std::uint64_t>(st.st_dev)) + "-" + Hex(static_cast<std::uint64_t>(st.st_ino)) + "-" +
           TextKey(name);
}

// Device and inode of the project file itself (links followed); nothing
// while it cannot be looked at.
std::optional<std::string> FileKey(const std::string& projectPath) {
    try {
        struct stat st {};
        if (::stat(NativePath(projectPath).c_str(), &st) != 0) return std::nullopt;
        return Hex(static_cast<std::uint64_t>(st.st_dev)) + "-" + Hex(static_cast<std::uint64_t>(st.st_ino));
    } catch (const RunError&) {
        return std::nullopt;
    }
}

}  // namespace

std::unique_ptr<RunLock> RunLock::take(const std::string& token) {
    const int fd = BindAbstract("tulvex-run-" + token);
    if (fd < 0) return nullptr;
    return std::unique_ptr<RunLock>(new RunLock(fd));
}

RunLock::~RunLock() { ::close(static_cast<int>(m_handle)); }

bool RunHasEnded(const std::string& token) {
    if (token == RunToken()) return false;
    const int fd = BindAbstract("tulvex-run-" + token);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

std::unique_ptr<ProjectLock> ProjectLock::tryTake(const std::string& projectPath) {
    const int fd = BindAbstract("tulvex-project-" + ProjectKey(projectPath));
    if (fd < 0 && errno == EADDRINUSE) return nullptr;
    int fileFd = -1;
    if (const std::optional<std::string> file = FileKey(projectPath)) {
        fileFd = BindAbstract("tulvex-project-file-" + *file);
        if (fileFd < 0 && errno == EADDRINUSE) {
            if (fd >= 0) ::close(fd);
            return nullptr;
        }
    }
    // Any other failure (no sockets in this sandbox, say) must not stop the
    // user's work: the run goes on without the lock.
    return std::unique_ptr<ProjectLock>(new ProjectLock(fd, fileFd));
}

ProjectLock::~ProjectLock() {
    if (m_handle >= 0) ::close(static_cast<int>(m_handle));
    if (m_fileHandle >= 0) ::close(static_cast<int>(m_fileHandle));
}

}  // namespace tulvex
