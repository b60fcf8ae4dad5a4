#include "platform/output_node.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>

#include "platform/paths.h"
#include "platform/run_error.h"

namespace tulvex {

namespace {

OutputNodeKind KindOf(mode_t mode) {
    if (S_ISREG(mode)) return OutputNodeKind::File;
    if (S_ISDIR(mode)) return OutputNodeKind::Folder;
    if (S_ISCHR(mode)) return OutputNodeKind::Device;
    if (S_ISFIFO(mode)) return OutputNodeKind::Pipe;
    return OutputNodeKind::Other;
}

class PosixPassThrough final : public PassThroughOutput {
public:
    explicit PosixPassThrough(int fd) : m_fd(fd) {}
    ~PosixPassThrough() override {
        if (m_fd >= 0) ::close(m_fd);
    }

    void write(std::string_view bytes) override {
        while (!bytes.empty()) {
            const ssize_t n = ::write(m_fd, bytes.data(), bytes.size());
            if (n < 0) {
                if (errno == EINTR) continue;
                RaiseError(ErrorNumberFromErrno(errno));
            }
            if (n == 0) RaiseError(err::DeviceIo);
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    }

    void close() override {
        const int fd = m_fd;
        m_fd = -1;
        if (fd >= 0 && ::close(fd) != 0 && errno != EINTR) RaiseError(ErrorNumberFromErrno(errno));
    }

private:
    int m_fd;
};

// Whether a folder (with every link in it resolved) is the one in which the
// system lists this process's descriptors: /proc/<id>/fd, or a thread's
// /proc/<id>/task/<thread>/fd.
bool IsOwnDescriptorFolder(const std::string& folder) {
    const std::string own = "/proc/" + std::to_string(::getpid());
    if (folder == own + "/fd") return true;
    const std::string tasks = own + "/task/";
    if (!folder.starts_with(tasks) || !folder.ends_with("/fd")) return false;
    const std::string thread = folder.substr(tasks.size(), folder.size() - tasks.size() - 3);
    return !thread.empty() && thread.find_first_not_of("0123456789") == std::string::npos;
}

// A descriptor's number as its name in that folder gives it.
std::optional<int> DescriptorNumber(const std::string& name) {
    if (name.empty() || name.size() > 9 || name.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::atoi(name.c_str());
}

}  // namespace

std::optional<int> OwnDescriptorOf(const std::string& internal) {
    std::filesystem::path path;
    try {
        path = NativePath(internal);
    } catch (const RunError&) {
        return std::nullopt;
    }
    if (internal.empty()) return std::nullopt;
    // One link at a time, as the system follows them, for as many as it does.
    for (int hop = 0; hop < 40; ++hop) {
        const std::filesystem::path parent = path.parent_path().empty() ? "." : path.parent_path();
        char* folder = ::realpath(parent.c_str(), nullptr);
        if (!folder) return std::nullopt;
        const bool descriptors = IsOwnDescriptorFolder(folder);
        std::free(folder);
        if (descriptors) return DescriptorNumber(path.filename().string());
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return std::nullopt;
        char target[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
        if (n <= 0 || static_cast<std::size_t>(n) >= sizeof target) return std::nullopt;
        const std::filesystem::path next(std::string(target, static_cast<std::size_t>(n)));
        path = next.is_absolute() ? next : parent / next;
    }
    return std::nullopt;
}

OutputNodeKind OutputNodeKindOf(const std::string& internal) {
    std::string native;
    try {
        native = NativePath(internal).native();
    } catch (const RunError&) {
        return OutputNodeKind::Missing;
    }
    struct stat st {};
    if (internal.empty() || ::stat(native.c_str(), &st) != 0) return OutputNodeKind::Missing;
    return KindOf(st.st_mode);
}

std::unique_ptr<PassThroughOutput> PassThroughOutput::Open(const std::string& internal, bool& noReader) {
    noReader = false;
    if (const std::optional<int> own = OwnDescriptorOf(internal)) {
        // A second descriptor for the same open file: it shares the position
        // and the way of writing (appending or not), and closing it leaves
        // the first one open.
        const int fd = ::fcntl(*own, F_DUPFD_CLOEXEC, 3);
        if (fd < 0) RaiseError(errno == EBADF ? err::BadFileNameOrNumber : ErrorNumberFromErrno(errno));
        auto output = std::make_unique<PosixPassThrough>(fd);
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) RaiseError(err::BadFileNameOrNumber);
        return output;
    }
    const std::string native = NativePath(internal).native();
    // No O_CREAT and no O_TRUNC: the node is used as it is. O_NONBLOCK only
    // for the open, which would otherwise wait for a pipe's reader.
    const int fd = ::open(native.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENXIO) {
            noReader = true;
            return nullptr;
        }
        RaiseError(ErrorNumberFromErrno(errno));
    }
    auto output = std::make_unique<PosixPassThrough>(fd);
    // What was opened, not what the name was a moment before: an ordinary
    // file put there meanwhile is not written into.
    struct stat st {};
    if (::fstat(fd, &st) != 0) RaiseError(ErrorNumberFromErrno(errno));
    const OutputNodeKind kind = KindOf(st.st_mode);
    if (kind != OutputNodeKind::Device && kind != OutputNodeKind::Pipe) RaiseError(err::PathFileAccess);
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) RaiseError(ErrorNumberFromErrno(errno));
    return output;
}

}  // namespace tulvex
