/*
 * Implements the FileSystem interface with Win32 calls. A path comes in as UTF-8, is turned into
 * the wide extended-length form, and goes to a system call whose failure is translated from a
 * Win32 code into a RunError number. The open methods hand out stream objects that own their
 * handle from then on, while the file system object itself keeps no state between calls. A safe
 * replacement runs createNew, write, sync, close and then replaceFile or moveToNewName, in that
 * order. Operations that touch the disk, identity excepted, pass a fault checkpoint at which tests
 * can inject a failure.
 */
#include "platform/file_system.h"

#include "platform/windows_api.h"

#include <string>
#include <string_view>
#include <vector>

#include "platform/fault_injection.h"
#include "platform/long_path.h"
#include "platform/run_error.h"
#include "platform/text.h"
#include "platform/wide_text.h"

namespace tulvex {

namespace {

// Several system codes fold into one error number, so callers can't tell a locked file from a
// write-protected disk: both arrive as PermissionDenied. A code without a case becomes DeviceIo,
// which is why methods that need another number for a certain code test for it before calling
// this. CreateTemporarySibling relies on FileAlreadyExists coming from here to try its next name.
int ErrorNumberFromWin32(DWORD code) {
    switch (code) {
    case ERROR_FILE_NOT_FOUND: return err::FileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_DRIVE: return err::PathNotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT: return err::PermissionDenied;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return err::DiskFull;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return err::FileAlreadyExists;
    case ERROR_INVALID_NAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BAD_PATHNAME: return err::BadFileNameOrNumber;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return err::OutOfMemory;
    default: return err::DeviceIo;
    }
}

// Must directly follow the failing call, because the next system call, even a CloseHandle, may
// overwrite the thread's last error. Where cleanup comes first, the methods below save the code
// and raise from that instead.
[[noreturn]] void RaiseLastError() { RaiseError(ErrorNumberFromWin32(::GetLastError())); }

// INVALID_FILE_ATTRIBUTES when the name does not exist.
DWORD AttributesOf(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()); }

// INVALID_FILE_ATTRIBUTES has all bits set, so without the first test a missing name would pass
// for a folder. The read-only test below needs the same guard.
bool IsFolder(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsReadOnlyFile(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

// Every path goes to the system in its extended-length form, so that a
// project deep in a folder tree, its copies and temporary names work however
// long their paths grow.
std::wstring Wide(const std::string& path) {
    // Methods that owe the caller another number for an empty path test for it before they get
    // here, as removeFolder does with PathNotFound.
    if (path.empty()) RaiseError(err::FileNotFound);
    return SystemPath(path);
}

// A search pattern: the folder in its extended-length form, the pattern's
// last part (the one with the wildcards) as it is.
std::wstring SearchPattern(const std::string& folder, const std::string& last) {
    // An empty folder means the current one; firstMatch passes it for a pattern without a slash.
    std::wstring pattern = SystemPath(folder.empty() ? std::string(".") : folder);
    // The folder may come with or without its closing backslash, and exactly one must stand before
    // the last part.
    if (pattern.back() != L'\\') pattern += L'\\';
    return pattern + Utf8ToWide(last);
}

// Owns the handle and closes it on destruction. The length is the size at opening and does not
// follow a file that grows or shrinks while it is read.
class Win32InputFile final : public InputFile {
public:
    Win32InputFile(HANDLE handle, std::uint64_t length) : m_handle(handle), m_length(length) {}
    ~Win32InputFile() override { ::CloseHandle(m_handle); }

    // May return fewer bytes than asked. At the end of the file ReadFile succeeds with a count of
    // 0, and the reading loops of the callers stop on that 0.
    std::size_t read(char* buffer, std::size_t size) override {
        fault::Checkpoint();
        DWORD got = 0;
        // ReadFile takes a 32-bit count. Without the cap, a size of 0x100000000 would be cut to 0
        // and the empty read would look like the end of the file.
        const DWORD want = static_cast<DWORD>(size > 0x40000000 ? 0x40000000 : size);
        if (!::ReadFile(m_handle, buffer, want, &got, nullptr)) RaiseLastError();
        return got;
    }
    std::uint64_t length() const override { return m_length; }

private:
    HANDLE m_handle;
    std::uint64_t m_length;
};

// INVALID_HANDLE_VALUE in m_handle marks a file already closed. The destructor closes silently, so
// a caller that has to know whether closing worked must call close() itself.
class Win32OutputFile final : public OutputFile {
public:
    explicit Win32OutputFile(HANDLE handle) : m_handle(handle) {}
    ~Win32OutputFile() override {
        if (m_handle != INVALID_HANDLE_VALUE) ::CloseHandle(m_handle);
    }

    void write(const char* data, std::size_t size) override {
        fault::Checkpoint();
        // Goes on until all bytes are taken, since one call writes at most the capped chunk:
        // 0x50000000 bytes go out as 0x40000000 and then 0x10000000. A size of 0 writes nothing.
        while (size > 0) {
            DWORD done = 0;
            const DWORD chunk = static_cast<DWORD>(size > 0x40000000 ? 0x40000000 : size);
            if (!::WriteFile(m_handle, data, chunk, &done, nullptr)) RaiseLastError();
            data += done;
            size -= done;
        }
    }
    // Has to come before close(), as it needs the open handle.
    void sync() override {
        fault::Checkpoint();
        if (::FlushFileBuffers(m_handle)) return;
        const DWORD code = ::GetLastError();
        // Some network servers and redirectors offer no flush and say so:
        // the data went to the server all the same, and a run on such a
        // share must not stop for it. Any other failure (the connection
        // lost, the disk full) stops the run.
        if (code == ERROR_INVALID_FUNCTION || code == ERROR_NOT_SUPPORTED) return;
        RaiseError(ErrorNumberFromWin32(code));
    }
    void close() override {
        if (m_handle == INVALID_HANDLE_VALUE) return;
        const HANDLE handle = m_handle;
        // Cleared before the handle is closed, so that when this method raises, the destructor
        // doesn't close the same handle again. It also makes a second close() do nothing.
        m_handle = INVALID_HANDLE_VALUE;
        const bool closed = ::CloseHandle(handle);
        // Fetched before the checkpoint, which might change the last error; the value counts only
        // when closing failed.
        const DWORD code = ::GetLastError();
        // An injected fault stands for a failing close: the handle is gone either way.
        fault::Checkpoint();
        if (!closed) RaiseError(ErrorNumberFromWin32(code));
    }

private:
    HANDLE m_handle;
};

class Win32FileSystem final : public FileSystem {
public:
    std::unique_ptr<InputFile> openRead(const std::string& path) override {
        fault::Checkpoint();
        const std::wstring name = Wide(path);
        // CreateFileW would refuse a folder with "access denied", which the table turns into
        // PermissionDenied. Testing first gives PathFileAccess instead.
        if (IsFolder(AttributesOf(name))) RaiseError(err::PathFileAccess);
        // Shares everything, so other programs can still write, rename or delete the file while it
        // is being read.
        const HANDLE handle =
            ::CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        if (handle == INVALID_HANDLE_VALUE) RaiseLastError();
        LARGE_INTEGER size{};
        if (!::GetFileSizeEx(handle, &size)) {
            // No stream object owns the handle yet, so it is closed by hand here, and the code is
            // saved before that call can replace it.
            const DWORD code = ::GetLastError();
            ::CloseHandle(handle);
            RaiseError(ErrorNumberFromWin32(code));
        }
        return std::make_unique<Win32InputFile>(handle, static_cast<std::uint64_t>(size.QuadPart));
    }

    std::unique_ptr<OutputFile> openWrite(const std::string& path) override {
        fault::Checkpoint();
        if (path.empty()) RaiseError(err::BadFileNameOrNumber);
        const std::wstring name = SystemPath(path);
        const DWORD attributes = AttributesOf(name);
        // A missing file passes both tests and is created below. An existing folder or read-only
        // file is refused before anything is emptied.
        if (IsFolder(attributes) || IsReadOnlyFile(attributes)) RaiseError(err::PathFileAccess);
        // A hidden or system file refuses CREATE_ALWAYS; emptying it in place keeps it.
        const DWORD disposition =
            attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))
                ? TRUNCATE_EXISTING
                : CREATE_ALWAYS;
        // Others may read the file while it is open, but not write, rename or delete it.
        const HANDLE handle = ::CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, disposition,
                                            FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) RaiseLastError();
        return std::make_unique<Win32OutputFile>(handle);
    }

    std::unique_ptr<OutputFile> createNew(const std::string& path) override {
        fault::Checkpoint();
        if (path.empty()) RaiseError(err::BadFileNameOrNumber);
        const std::wstring name = SystemPath(path);
        // CREATE_NEW checks for the name and creates the file in one step, so of two processes
        // asking for the same name only one gets it. Deleting is not shared, so the file must be
        // closed before it can be renamed into place.
        const HANDLE handle = ::CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                            FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            // An existing folder of that name answers "access denied".
            if (::GetLastError() == ERROR_ACCESS_DENIED && AttributesOf(name) != INVALID_FILE_ATTRIBUTES)
                RaiseError(err::FileAlreadyExists);
            RaiseLastError();
        }
        return std::make_unique<Win32OutputFile>(handle);
    }

    // Copying is not allowed as a fallback, so a move to another volume fails instead of turning
    // into a copy and a delete. Source and target belong on the same volume.
    void moveToNewName(const std::string& from, const std::string& to) override {
        fault::Checkpoint();
        // Without MOVEFILE_REPLACE_EXISTING the move is refused when the name exists.
        if (!::MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_WRITE_THROUGH)) RaiseLastError();
    }

    // Gives the path back unchanged when it is no link, is missing or can't be resolved, leaving
    // it to the caller's next operation to report the trouble. Only the last part of the path is
    // looked at: a plain file reached through a linked folder keeps the path it was given.
    // ReplaceFileContent uses the result to put its temporary file beside the real file.
    std::string finalTarget(const std::string& path) override {
        fault::Checkpoint();
        if (path.empty()) return path;
        const std::wstring name = SystemPath(path);
        const DWORD attributes = AttributesOf(name);
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return path;
        // Opening follows the link, because FILE_FLAG_OPEN_REPARSE_POINT is not given. Access 0 is
        // enough to ask for the name, and the backup flag lets a folder be opened too.
        const HANDLE handle = ::CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (handle == INVALID_HANDLE_VALUE) return path;
        std::wstring target(32768, L'\0');
        const DWORD n = ::GetFinalPathNameByHandleW(handle, target.data(), 32768, FILE_NAME_NORMALIZED);
        ::CloseHandle(handle);
        // On success n is the length without the closing null. If the buffer is too small, n is
        // the size needed instead and the buffer holds no usable name.
        if (n == 0 || n >= 32768) return path;
        target.resize(n);
        // The system answers with the extended-length prefix, which is taken off so the result
        // looks like an ordinary path.
        return WithoutExtendedPrefix(WideToUtf8(target));
    }

    std::vector<std::string> namesStartingWith(const std::string& folder, std::string_view prefix) override {
        fault::Checkpoint();
        std::vector<std::string> names;
        const std::wstring pattern = SearchPattern(folder, std::string(prefix) + "*");
        WIN32_FIND_DATAW data{};
        const HANDLE find = ::FindFirstFileW(pattern.c_str(), &data);
        // No match and a folder that can't be searched both give an empty list; folderEntries is
        // stricter about the latter.
        if (find == INVALID_HANDLE_VALUE) return names;
        do {
            // In a do-while loop, continue jumps to the condition, so the search still moves on to
            // the next entry. Folders and links are left out, which keeps RemoveLeftovers from
            // trying to delete them.
            if (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) continue;
            std::string name = WideToUtf8(data.cFileName);
            // The short (8.3) name may match where the long one does not.
            if (std::string_view(name).starts_with(prefix)) names.push_back(std::move(name));
        } while (::FindNextFileW(find, &data));
        ::FindClose(find);
        return names;
    }

    std::uint64_t fileLength(const std::string& path) override {
        fault::Checkpoint();
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (!::GetFileAttributesExW(Wide(path).c_str(), GetFileExInfoStandard, &data)) RaiseLastError();
        // A folder counts as a missing file here, as it does in removeFile.
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RaiseError(err::FileNotFound);
        // Widened before the shift, since shifting a 32-bit value by 32 is undefined. A high part
        // of 1 and a low part of 5 give 4294967301.
        return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    }

    // Answers itself, as the POSIX body does: the default asks fileLength
    // and takes any failure for "no file", an injected one too, so a failing
    // look would pass for a missing file instead of stopping the caller.
    bool isFile(const std::string& path) override {
        fault::Checkpoint();
        if (path.empty()) return false;
        const DWORD attributes = AttributesOf(SystemPath(path));
        return attributes != INVALID_FILE_ATTRIBUTES && !IsFolder(attributes);
    }

    // Two paths name the same file when both the volume number and the index agree. An empty
    // result means "not known" and must not be read as "different". Links are followed, so a link
    // and its target share one identity.
    std::optional<FileIdentity> identity(const std::string& path) override {
        if (path.empty()) return std::nullopt;
        // No access asked: the file's information only, folders included.
        const HANDLE handle =
            ::CreateFileW(SystemPath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
        BY_HANDLE_FILE_INFORMATION info{};
        const bool known = ::GetFileInformationByHandle(handle, &info) != 0;
        ::CloseHandle(handle);
        // Some network servers give every file the index 0: then the index
        // tells no two files apart.
        if (!known || (info.nFileIndexHigh == 0 && info.nFileIndexLow == 0)) return std::nullopt;
        // The index comes in two 32-bit halves: high 1 and low 2 make 0x100000002.
        return FileIdentity{info.dwVolumeSerialNumber,
                            (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    }

    void removeFile(const std::string& path) override {
        fault::Checkpoint();
        const std::wstring name = Wide(path);
        const DWORD attributes = AttributesOf(name);
        if (attributes == INVALID_FILE_ATTRIBUTES) RaiseLastError();
        if (IsFolder(attributes)) RaiseError(err::FileNotFound);
        // DeleteFileW would refuse a read-only file with "access denied", hence PermissionDenied;
        // the test makes it PathFileAccess.
        if (IsReadOnlyFile(attributes)) RaiseError(err::PathFileAccess);
        if (!::DeleteFileW(name.c_str())) RaiseLastError();
    }

    void removeFolder(const std::string& path) override {
        fault::Checkpoint();
        if (path.empty()) RaiseError(err::PathNotFound);
        // Removes only an empty folder; a link to a folder is left alone.
        const std::wstring name = Wide(path);
        const DWORD attributes = AttributesOf(name);
        if (attributes == INVALID_FILE_ATTRIBUTES) RaiseLastError();
        // RemoveDirectoryW on a linked folder would remove the link itself, so links are turned
        // away together with plain files.
        if (!IsFolder(attributes) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) RaiseError(err::PathFileAccess);
        if (!::RemoveDirectoryW(name.c_str())) {
            const DWORD code = ::GetLastError();
            // The table has no case for this code, so it would otherwise come out as DeviceIo.
            if (code == ERROR_DIR_NOT_EMPTY) RaiseError(err::PathFileAccess);
            RaiseError(ErrorNumberFromWin32(code));
        }
    }

    void makeFolder(const std::string& path) override {
        fault::Checkpoint();
        if (path.empty()) RaiseError(err::PathNotFound);
        // Creates one level only: a missing parent folder fails with PathNotFound.
        if (!::CreateDirectoryW(SystemPath(path).c_str(), nullptr)) {
            const DWORD code = ::GetLastError();
            // Handled apart from the table, which would make it FileAlreadyExists. It covers an
            // existing file of that name as well as a folder.
            if (code == ERROR_ALREADY_EXISTS) RaiseError(err::PathFileAccess);
            RaiseError(ErrorNumberFromWin32(code));
        }
    }

    // Returns the bare name without its folder, or an empty string when nothing fits. The first
    // match is the first in the file system's own order, which need not be alphabetical.
    std::string firstMatch(const std::string& pattern) override {
        fault::Checkpoint();
        if (pattern.empty()) return {};
        WIN32_FIND_DATAW data{};
        const std::size_t slash = pattern.find_last_of("\\/");
        // Keeps the slash with the folder, so the rest is exactly the last part: "src\*.txt"
        // splits into "src\" and "*.txt", and "*.txt" into an empty folder and itself.
        const std::string folder = slash == std::string::npos ? std::string() : pattern.substr(0, slash + 1);
        const std::wstring search = SearchPattern(folder, pattern.substr(folder.size()));
        const HANDLE find = ::FindFirstFileW(search.c_str(), &data);
        if (find == INVALID_HANDLE_VALUE) return {};
        std::string result;
        do {
            const DWORD skip = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
            if ((data.dwFileAttributes & skip) == 0) {
                result = WideToUtf8(data.cFileName);
                // Leaves the loop rather than the method, so that the search handle is still
                // closed.
                break;
            }
        } while (::FindNextFileW(find, &data));
        ::FindClose(find);
        return result;
    }

    void replaceFile(const std::string& from, const std::string& to) override {
        fault::Checkpoint();
        const std::wstring source = Wide(from);
        const std::wstring target = Wide(to);
        // Read before the move, because afterwards the name carries the new file's attributes.
        // They are put back at the end, when a target existed.
        const DWORD attributes = AttributesOf(target);
        if (IsFolder(attributes) || IsReadOnlyFile(attributes)) RaiseError(err::PathFileAccess);
        // Another program (a virus scanner, an editor) may hold the target open for a moment.
        for (int attempt = 0;; ++attempt) {
            if (::MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
                break;
            const DWORD code = ::GetLastError();
            // Only codes that a passing lock can cause are retried; others raise at once. Attempts
            // run from 0 to 20, which makes 21 tries with 20 pauses of 50 ms, about one second in
            // all. On failure the source stays where it is, and removing it is up to the caller.
            if ((code != ERROR_SHARING_VIOLATION && code != ERROR_ACCESS_DENIED && code != ERROR_LOCK_VIOLATION) ||
                attempt == 20)
                RaiseError(ErrorNumberFromWin32(code));
            ::Sleep(50);
        }
        if (attributes != INVALID_FILE_ATTRIBUTES) ::SetFileAttributesW(target.c_str(), attributes);
    }

    bool isReadOnly(const std::string& path) override {
        fault::Checkpoint();
        return !path.empty() && IsReadOnlyFile(AttributesOf(SystemPath(path)));
    }

    EntryKind entryKind(const std::string& path, Links links) override {
        fault::Checkpoint();
        if (path.empty()) return EntryKind::Missing;
        const DWORD attributes = AttributesOf(SystemPath(path));
        if (attributes == INVALID_FILE_ATTRIBUTES) return EntryKind::Missing;
        // Tested before the folder bit, since a link to a folder carries both. With links not
        // kept, such an entry is reported as a folder.
        if (links == Links::Kept && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return EntryKind::Link;
        return IsFolder(attributes) ? EntryKind::Folder : EntryKind::File;
    }

    std::vector<FolderEntry> folderEntries(const std::string& folder) override {
        fault::Checkpoint();
        std::vector<FolderEntry> entries;
        const std::wstring pattern = SearchPattern(folder, "*");
        WIN32_FIND_DATAW data{};
        const HANDLE find = ::FindFirstFileW(pattern.c_str(), &data);
        if (find == INVALID_HANDLE_VALUE) {
            // A folder that is there but may not be read is no empty folder.
            if (::GetLastError() == ERROR_ACCESS_DENIED) RaiseLastError();
            // Other failures, a missing folder among them, count as having no entries.
            return entries;
        }
        do {
            const std::wstring_view name(data.cFileName);
            // The system lists the folder itself and its parent too; a caller walking down the
            // tree would never finish if these came through.
            if (name == L"." || name == L"..") continue;
            // System entries count as hidden too. They are still listed, and the caller decides
            // what to do with the flag.
            const bool hidden = (data.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
            entries.push_back({WideToUtf8(data.cFileName), hidden});
        } while (::FindNextFileW(find, &data));
        ::FindClose(find);
        return entries;
    }

    void syncFolder(const std::string&) override {
        // Renames are written through (MOVEFILE_WRITE_THROUGH); Windows has no
        // separate flush of a folder's entries.
        fault::Checkpoint();
    }
};

}  // namespace

// The one instance is made on the first call, which C++ guarantees to be thread-safe, and the
// reference stays valid until the program ends.
FileSystem& RealFiles() {
    static Win32FileSystem real;
    return real;
}

}  // namespace tulvex
