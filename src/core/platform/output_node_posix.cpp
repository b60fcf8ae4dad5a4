#include "platform/output_node.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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

}  // namespace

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
