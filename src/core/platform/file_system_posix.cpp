#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/fault_injection.h"
#include "platform/folder_names.h"
#include "platform/paths.h"
#include "platform/run_error.h"
#include "platform/text.h"

namespace tulvex {

namespace {

[[noreturn]] void RaiseErrno(int e) { RaiseError(ErrorNumberFromErrno(e)); }

bool IsReadOnlyMode(mode_t mode) { return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; }

// A change of owner the process may not make: not allowed (EPERM), an id
// that means nothing in its user namespace (EINVAL), or a file system that
// keeps no owners.
bool IsOwnershipRefusal(int e) { return e == EPERM || e == EINVAL || e == ENOTSUP || e == EOPNOTSUPP || e == ENOSYS; }

// Gives the file the owner and group of `model` as far as the process may.
// As GNU sed -i does: the group alone when the owner cannot be given, and
// neither when the process may not (a user who may write a file need not be
// allowed to hand a new one to its owner). 0, or the errno of a real failure.
int TakeOwnership(const std::filesystem::path& file, const struct stat& model) {
    if (::chown(file.c_str(), model.st_uid, model.st_gid) == 0) return 0;
    if (!IsOwnershipRefusal(errno)) return errno;
    if (::chown(file.c_str(), static_cast<uid_t>(-1), model.st_gid) == 0) return 0;
    return IsOwnershipRefusal(errno) ? 0 : errno;
}

// A name that is missing: 53 when its folder exists, 76 when the folder does not.
[[noreturn]] void RaiseMissing(const std::filesystem::path& native) {
    const auto parent = native.parent_path();
    struct stat st {};
    if (parent.empty() || (::stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) RaiseError(err::FileNotFound);
    RaiseError(err::PathNotFound);
}

// What stat() (lstat() without `followLinks`) says of a name the caller is
// about to use; a missing name raises 53 or 76, any other failure its own error.
struct stat StatOrRaise(const std::filesystem::path& native, bool followLinks = true) {
    struct stat st {};
    if ((followLinks ? ::stat(native.c_str(), &st) : ::lstat(native.c_str(), &st)) != 0) {
        if (errno == ENOENT) RaiseMissing(native);
        RaiseErrno(errno);
    }
    return st;
}

// The native path of an internal one taken as written; the current folder
// for an empty path, nothing for one that names nothing here.
std::optional<std::filesystem::path> NativeAsWritten(const std::string& internal) {
    if (internal.find('\0') != std::string::npos || IsDriveOrNetworkPath(internal)) return std::nullopt;
    if (internal.empty()) return std::filesystem::path(".");
    return NativePathAsWritten(internal);
}

EntryKind KindOf(mode_t mode) {
    if (S_ISREG(mode)) return EntryKind::File;
    if (S_ISDIR(mode)) return EntryKind::Folder;
    if (S_ISLNK(mode)) return EntryKind::Link;
    return EntryKind::Other;
}

class PosixInputFile final : public InputFile {
public:
    PosixInputFile(int fd, std::uint64_t length) : m_fd(fd), m_length(length) {}
    ~PosixInputFile() override { ::close(m_fd); }

    std::size_t read(char* buffer, std::size_t size) override {
        fault::Checkpoint();
        for (;;) {
            const ssize_t n = ::read(m_fd, buffer, size);
            if (n >= 0) return static_cast<std::size_t>(n);
            if (errno != EINTR) RaiseErrno(errno);
        }
    }
    std::uint64_t length() const override { return m_length; }

private:
    int m_fd;
    std::uint64_t m_length;
};

class PosixOutputFile final : public OutputFile {
public:
    explicit PosixOutputFile(int fd) : m_fd(fd) {}
    ~PosixOutputFile() override {
        if (m_fd >= 0) ::close(m_fd);
    }

    void write(const char* data, std::size_t size) override {
        fault::Checkpoint();
        while (size > 0) {
            const ssize_t n = ::write(m_fd, data, size);
            if (n < 0) {
                if (errno == EINTR) continue;
                RaiseErrno(errno);
            }
            data += n;
            size -= static_cast<std::size_t>(n);
        }
    }
    void sync() override {
        fault::Checkpoint();
        if (::fsync(m_fd) != 0) RaiseErrno(errno);
    }
    void close() override {
        if (m_fd < 0) return;
        const int fd = m_fd;
        m_fd = -1;
        const int rc = ::close(fd);
        const int e = errno;
        // An injected fault stands for a failing close: the descriptor is gone either way.
        fault::Checkpoint();
        if (rc != 0 && e != EINTR) RaiseErrno(e);
    }

private:
    int m_fd;
};

class PosixFileSystem final : public FileSystem {
public:
    std::unique_ptr<InputFile> openRead(const std::string& path) override {
        fault::Checkpoint();
        const auto native = NativePath(path);
        if (path.empty()) RaiseError(err::FileNotFound);
        // Only an ordinary file is read. Opening a pipe waits for a writer
        // that may never come (and a signal handler installed with SA_RESTART
        // only resumes the wait), opening a device may do things of its own:
        // the name is looked at first, and the open cannot wait, for the
        // moment in which the name may change.
        struct stat st = StatOrRaise(native);
        if (!S_ISREG(st.st_mode)) RaiseError(err::PathFileAccess);
        const int fd = ::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ENOENT) RaiseMissing(native);
            RaiseErrno(errno);
        }
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            RaiseError(err::PathFileAccess);
        }
        // O_NONBLOCK stays: reads of an ordinary file never wait, so it changes nothing for them.
        return std::make_unique<PosixInputFile>(fd, static_cast<std::uint64_t>(st.st_size));
    }

    std::unique_ptr<OutputFile> openWrite(const std::string& path) override {
        fault::Checkpoint();
        const auto native = NativePath(path);
        if (path.empty()) RaiseError(err::BadFileNameOrNumber);
        // Most often the file is new: made exclusively, it needs no check.
        // An existing one is looked at first, since emptying it is for good.
        // Only an ordinary file is written: the files written here are
        // temporary ones that are then renamed over a source, and through a
        // link or into a pipe or device that would write elsewhere, hang, or
        // put the link itself in the source's place.
        int fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST) {
            struct stat st {};
            if (::lstat(native.c_str(), &st) == 0 && (!S_ISREG(st.st_mode) || IsReadOnlyMode(st.st_mode)))
                RaiseError(err::PathFileAccess);
            fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
        }
        if (fd < 0) {
            if (errno == ENOENT) RaiseError(err::PathNotFound);
            RaiseErrno(errno);
        }
        NoteNameAdded(native);
        return std::make_unique<PosixOutputFile>(fd);
    }

    std::unique_ptr<OutputFile> createNew(const std::string& path) override {
        fault::Checkpoint();
        const auto native = NativePath(path);
        if (path.empty()) RaiseError(err::BadFileNameOrNumber);
        // Readable by the owner alone until it takes the access of the file it
        // replaces or copies: a member's rewritten text is never more readable
        // than the member, not even while it is being written.
        const int fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) RaiseError(err::FileAlreadyExists);
            if (errno == ENOENT) RaiseError(err::PathNotFound);
            RaiseErrno(errno);
        }
        NoteNameAdded(native);
        noteMadeHere(native);
        return std::make_unique<PosixOutputFile>(fd);
    }

    std::string finalTarget(const std::string& path) override {
        fault::Checkpoint();
        if (path.empty()) return path;
        const auto native = NativePath(path);
        struct stat st {};
        if (::lstat(native.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        // A dangling link stays as it is, for the caller's own error.
        char* real = ::realpath(native.c_str(), nullptr);
        if (!real) return path;
        const std::string target = InternalPath(real);
        std::free(real);
        return target;
    }

    std::uint64_t fileLength(const std::string& path) override {
        fault::Checkpoint();
        const auto native = NativePath(path);
        if (path.empty()) RaiseError(err::FileNotFound);
        const struct stat st = StatOrRaise(native);
        if (S_ISDIR(st.st_mode)) RaiseError(err::FileNotFound);
        // A pipe or a device has no length to read up to.
        if (!S_ISREG(st.st_mode)) RaiseError(err::PathFileAccess);
        return static_cast<std::uint64_t>(st.st_size);
    }

    bool isFile(const std::string& path) override {
        fault::Checkpoint();
        const auto found = LookUpNativePath(path);
        struct stat st {};
        return !path.empty() && !found.missing && ::stat(found.path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    }

    std::optional<FileIdentity> identity(const std::string& path) override {
        if (path.empty()) return std::nullopt;
        const auto found = LookUpNativePath(path);
        struct stat st {};
        if (found.missing || ::stat(found.path.c_str(), &st) != 0) return std::nullopt;
        return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    }

    void removeFile(const std::string& path) override {
        fault::Checkpoint();
        const auto native = NativePath(path);
        if (path.empty()) RaiseError(err::FileNotFound);
        const struct stat st = StatOrRaise(native, false);
        if (S_ISDIR(st.st_mode)) RaiseError(err::FileNotFound);
        if (!S_ISLNK(st.st_mode) && IsReadOnlyMode(st.st_mode)) RaiseError(err::PathFileAccess);
        if (::unlink(native.c_str()) != 0) RaiseErrno(errno);
        m_madeHere.erase(native.native());
        NoteNameRemoved(native);
    }

    void removeFolder(const std::string& path) override {
        fault::Checkpoint();
        const auto native = NativePath(path);
        if (path.empty()) RaiseError(err::PathNotFound);
        // rmdir() removes only an empty folder, and never what a link names.
        if (::rmdir(native.c_str()) != 0) {
            if (errno == ENOENT) RaiseError(err::PathNotFound);
            if (errno == ENOTEMPTY || errno == EEXIST || errno == ENOTDIR || errno == EBUSY)
                RaiseError(err::PathFileAccess);
            RaiseErrno(errno);
        }
        NoteNameRemoved(native);
    }

    void makeFolder(const std::string& path) override {
        fault::Checkpoint();
        const auto native = NativePath(path);
        if (path.empty()) RaiseError(err::PathNotFound);
        if (::mkdir(native.c_str(), 0777) != 0) {
            if (errno == EEXIST) RaiseError(err::PathFileAccess);
            if (errno == ENOENT) RaiseError(err::PathNotFound);
            RaiseErrno(errno);
        }
        NoteNameAdded(native);
        // A run as root (a build script) must not leave the user a folder of
        // root's among their sources: it belongs to whoever owns the folder it
        // is in. Best effort: the folder exists either way, and a copy that
        // cannot go into it reports the trouble.
        const auto parent = native.parent_path();
        struct stat st {};
        // A folder made in one of this user's own folders is the user's
        // already, with the group the parent hands on or the user's own.
        if (::stat(parent.empty() ? "." : parent.c_str(), &st) == 0 &&
            !(st.st_uid == m_user && ((st.st_mode & S_ISGID) != 0 || st.st_gid == m_group)))
            static_cast<void>(TakeOwnership(native, st));
    }

    std::string firstMatch(const std::string& pattern) override {
        fault::Checkpoint();
        const std::string folder = FolderOf(pattern);
        const std::string mask = NameOf(pattern);
        const auto nativeFolder = folder.empty() ? std::filesystem::path(".") : NativePath(folder);
        // The names in byte order from the folder's remembered listing: a
        // "_Backup" shared by many projects is not read and sorted for each.
        std::string found;
        ForEachRememberedName(nativeFolder, {}, [&](const std::string& name) {
            if (name[0] == '.') return true;  // hidden, and "." and ".."
            if (!MatchesMask(name.c_str(), mask == "*.*" ? "*" : mask.c_str())) return true;
            struct stat st {};
            if (::stat((nativeFolder / name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) found = name;
            return found.empty();
        });
        return found;
    }

    std::vector<std::string> namesStartingWith(const std::string& folder, std::string_view prefix) override {
        fault::Checkpoint();
        const auto nativeFolder = folder.empty() ? std::filesystem::path(".") : NativePath(folder);
        std::vector<std::string> names;
        // From the folder's remembered listing: the leftover sweep of each of
        // many projects in one folder costs the names it finds, not the folder.
        ForEachRememberedName(nativeFolder, prefix, [&](const std::string& name) {
            struct stat st {};
            if (::lstat((nativeFolder / name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) names.push_back(name);
            return true;
        });
        return names;
    }

    void moveToNewName(const std::string& from, const std::string& to) override {
        fault::Checkpoint();
        const auto nativeFrom = NativePath(from);
        const auto nativeTo = NativePath(to);
        int rc = ::renameat2(AT_FDCWD, nativeFrom.c_str(), AT_FDCWD, nativeTo.c_str(), RENAME_NOREPLACE);
        if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
            // A file system without that kind of rename: a second name, which
            // is refused just as atomically when one exists, then the old goes.
            rc = ::link(nativeFrom.c_str(), nativeTo.c_str());
            if (rc == 0) ::unlink(nativeFrom.c_str());
        }
        if (rc != 0) {
            if (errno == EEXIST) RaiseError(err::FileAlreadyExists);
            if (errno == ENOENT) RaiseMissing(nativeFrom);
            RaiseErrno(errno);
        }
        m_madeHere.erase(nativeFrom.native());
        NoteNameMoved(nativeFrom, nativeTo);
    }

    void replaceFile(const std::string& from, const std::string& to) override { renameOver(from, to, true); }

    void moveOver(const std::string& from, const std::string& to) override { renameOver(from, to, false); }

    void matchAccess(const std::string& path, const std::string& model) override {
        fault::Checkpoint();
        const struct stat st = StatOrRaise(NativePath(model));
        const auto native = NativePath(path);
        if (!hasOwnerOf(native, st))
            if (const int e = TakeOwnership(native, st)) RaiseErrno(e);
        if (::chmod(native.c_str(), (st.st_mode & 0777) | S_IWUSR) != 0) RaiseErrno(errno);
    }

    bool isReadOnly(const std::string& path) override {
        fault::Checkpoint();
        struct stat st {};
        return ::stat(NativePath(path).c_str(), &st) == 0 && IsReadOnlyMode(st.st_mode);
    }

    EntryKind entryKind(const std::string& path, Links links) override {
        fault::Checkpoint();
        const auto native = NativeAsWritten(path);
        struct stat st {};
        if (!native || path.empty()) return EntryKind::Missing;
        const int rc = links == Links::Kept ? ::lstat(native->c_str(), &st) : ::stat(native->c_str(), &st);
        return rc == 0 ? KindOf(st.st_mode) : EntryKind::Missing;
    }

    std::vector<FolderEntry> folderEntries(const std::string& folder) override {
        fault::Checkpoint();
        std::vector<FolderEntry> entries;
        const auto native = NativeAsWritten(folder);
        DIR* dir = native ? ::opendir(native->c_str()) : nullptr;
        if (!dir) {
            // A folder that is there but may not be read is no empty folder.
            if (native && errno != ENOENT && errno != ENOTDIR) RaiseErrno(errno);
            return entries;
        }
        while (const dirent* entry = ::readdir(dir)) {
            const std::string_view name(entry->d_name);
            if (name == "." || name == "..") continue;
            entries.push_back({std::string(name), name.starts_with('.')});
        }
        ::closedir(dir);
        return entries;
    }

    void syncFolder(const std::string& folder) override {
        fault::Checkpoint();
        const auto native = folder.empty() ? std::filesystem::path(".") : NativePath(folder);
        const int fd = ::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            // A folder the user may write to but not read (mode 0300) cannot
            // be opened to be flushed. Its files were flushed before they were
            // renamed into it; only the renames may be lost to a power cut,
            // and that is no reason to report a finished run as failed.
            if (errno == EACCES || errno == EPERM) return;
            RaiseErrno(errno);
        }
        const int rc = ::fsync(fd);
        const int e = errno;
        ::close(fd);
        if (rc != 0 && e != EINVAL) RaiseErrno(e);
    }

private:
    // `keepTargetAccess`: the file takes over the owner, group and permission
    // bits of the one it replaces, as an edit in place would keep them; the
    // owner and group go first, since handing a file over may clear its
    // set-id bits. Otherwise it keeps its own.
    void renameOver(const std::string& from, const std::string& to, bool keepTargetAccess) {
        fault::Checkpoint();
        const auto [nativeFrom, nativeTo] = NativePaths(from, to);
        struct stat st {};
        if (::stat(nativeTo.c_str(), &st) == 0) {
            if (S_ISDIR(st.st_mode) || IsReadOnlyMode(st.st_mode)) RaiseError(err::PathFileAccess);
            if (keepTargetAccess) {
                if (!hasOwnerOf(nativeFrom, st))
                    if (const int e = TakeOwnership(nativeFrom, st)) RaiseErrno(e);
                if (::chmod(nativeFrom.c_str(), st.st_mode & 07777) != 0) RaiseErrno(errno);
            }
        }
        if (::rename(nativeFrom.c_str(), nativeTo.c_str()) != 0) {
            if (errno == ENOENT) RaiseMissing(nativeFrom);
            RaiseErrno(errno);
        }
        m_madeHere.erase(nativeFrom.native());
        NoteNameMoved(nativeFrom, nativeTo);
    }

    // The owner and group of the files createNew made, as far as they are
    // known for certain without asking the system again: the process's user,
    // and the group the folder's last look says a new file gets. A file
    // keeps its entry until it is renamed; a handful are in use at a time.
    struct Owner {
        uid_t user;
        gid_t group;
    };
    void noteMadeHere(const std::filesystem::path& native) {
        const auto group = GroupOfNewFilesIn(native.parent_path().native());
        if (!group) return;
        if (m_madeHere.size() >= kMaxMadeHere) m_madeHere.clear();
        m_madeHere[native.native()] = {m_user, *group};
    }
    // Whether a file this process made already has the owner and group of
    // `model`, so that handing it over would change nothing.
    bool hasOwnerOf(const std::filesystem::path& native, const struct stat& model) const {
        const auto it = m_madeHere.find(native.native());
        return it != m_madeHere.end() && it->second.user == model.st_uid && it->second.group == model.st_gid;
    }
    static constexpr std::size_t kMaxMadeHere = 64;
    std::unordered_map<std::string, Owner> m_madeHere;
    // The tool never changes its user.
    const uid_t m_user = ::geteuid();
    const gid_t m_group = ::getegid();
};

}  // namespace

FileSystem& RealFiles() {
    static PosixFileSystem real;
    return real;
}

}  // namespace tulvex
