#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The file operations everything else is built on. Paths are internal path
// texts (UTF-8, backslash separators); the implementation turns them into
// native paths. Every failure raises a RunError.
//
// The active file system can be swapped for a scope (a dry run works on an
// in-memory view, tests inject faults), so code above this layer never calls
// the operating system itself.
namespace tulvex {

class InputFile {
public:
    virtual ~InputFile() = default;
    // Reads up to `size` bytes; 0 once the end is reached.
    virtual std::size_t read(char* buffer, std::size_t size) = 0;
    virtual std::uint64_t length() const = 0;
};

class OutputFile {
public:
    virtual ~OutputFile() = default;
    virtual void write(const char* data, std::size_t size) = 0;
    // Makes everything written so far durable (fsync).
    virtual void sync() = 0;
    // Closes the file; a failure of the final close is raised here.
    virtual void close() = 0;
};

// What a name in a folder is.
enum class EntryKind { Missing, File, Folder, Link, Other };
// Whether a question about a name follows a symbolic link to what it names.
enum class Links { Kept, Followed };

struct FolderEntry {
    std::string name;
    // Left out of listings for the user: a name starting with "." on POSIX,
    // the hidden or system attribute on Windows.
    bool hidden = false;
};

// How the system tells files apart: device and inode on POSIX, the volume's
// serial number and the file index on Windows.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t index = 0;
    bool operator==(const FileIdentity&) const = default;
};
struct FileIdentityHash {
    std::size_t operator()(const FileIdentity& id) const noexcept {
        return static_cast<std::size_t>(id.index * 0x9E3779B97F4A7C15ull ^ id.device);
    }
};

class FileSystem {
public:
    virtual ~FileSystem() = default;

    // Only an ordinary file is opened, and the open never waits: a folder, a
    // pipe or a device is refused with error 75.
    virtual std::unique_ptr<InputFile> openRead(const std::string& path) = 0;
    // Creates the file, or empties it when it exists. A read-only file, and a
    // name that is no ordinary file (a folder, a link, a pipe), is refused
    // with error 75.
    virtual std::unique_ptr<OutputFile> openWrite(const std::string& path) = 0;
    // A folder has no length (53); a pipe or a device is refused with 75.
    // Creates a new file and never opens an existing name, whatever it is:
    // error 58 when the name exists. So a file made here is this run's own.
    // The default, for layers that pass operations on, checks first.
    virtual std::unique_ptr<OutputFile> createNew(const std::string& path);
    // The file a symbolic link (or a chain of them) finally names, as a path
    // in its own folder; the path itself when it names no link. A file is
    // replaced there, so that the link stays a link. The default knows no links.
    virtual std::string finalTarget(const std::string& path);
    virtual std::uint64_t fileLength(const std::string& path) = 0;
    // Whether the path names an ordinary file. The default asks fileLength;
    // an implementation may answer without raising for a missing name.
    virtual bool isFile(const std::string& path);
    // Deleting a read-only file fails with error 75.
    virtual void removeFile(const std::string& path) = 0;
    // One level; an existing folder fails with 75, a missing parent with 76.
    // Where files have owners, the new folder gets the owner and group of the
    // folder it is made in, as far as the process may hand it over.
    virtual void makeFolder(const std::string& path) = 0;
    // Removes a folder, only while it is empty (the check and the removal are
    // one step): one that holds anything is refused with 75, a missing one
    // with 76, and a link is no folder (75). The default removes nothing and
    // refuses with 75, for layers that keep no folders of their own.
    virtual void removeFolder(const std::string& path);
    // Name of the first ordinary, visible file matching the pattern's last
    // component ("*" and "?"; "*.*" matches every name); "" when none.
    virtual std::string firstMatch(const std::string& pattern) = 0;
    // The names of the ordinary files in `folder` (empty or ending with a
    // backslash) that begin with `prefix`, hidden ones included; links are
    // left out. The default lists nothing.
    virtual std::vector<std::string> namesStartingWith(const std::string& folder, std::string_view prefix);
    // Gives `from` the name `to` (both in one folder) only while no file has
    // that name, in one atomic step: error 58 when `to` exists. The default
    // checks first.
    virtual void moveToNewName(const std::string& from, const std::string& to);
    // Puts `from` in place of `to` in one atomic step (both in one folder).
    // An existing `to` that is read-only is refused with 75; otherwise the
    // file keeps the owner, group and permission bits that `to` had (owner
    // and group as far as the process may hand the file over; a change it
    // may not make is skipped).
    virtual void replaceFile(const std::string& from, const std::string& to) = 0;
    // As replaceFile, but `from` keeps its own owner, group and permission
    // bits. The default is replaceFile, for file systems that keep none.
    virtual void moveOver(const std::string& from, const std::string& to);
    // Gives `path`, a file this process has just made, the owner and group of
    // `model` (as far as the process may) and `model`'s permission bits with
    // the owner's write bit added: a copy is never more readable than its
    // original, and never read-only, so that a later run can replace it. The
    // default does nothing, for file systems without owners and modes.
    virtual void matchAccess(const std::string& path, const std::string& model);
    virtual bool isReadOnly(const std::string& path) = 0;
    // What `path` names, taken exactly as written (no lookup ignoring case):
    // with Links::Kept a link is Link (a dangling one too), with
    // Links::Followed it is what the link names, Missing when that does not
    // exist. A layer above (the dry run's) asks this for names it has
    // already looked up in its own view of the files.
    virtual EntryKind entryKind(const std::string& path, Links links) = 0;
    // Every name in `folder` (empty for the current folder), taken exactly as
    // written, except "." and ".."; nothing when it is no folder. A folder
    // that is there but may not be read raises its error (70).
    virtual std::vector<FolderEntry> folderEntries(const std::string& folder) = 0;
    // Makes the folder's entries (creations, renames) durable. A folder the
    // process may not open (one it may write to but not read) is skipped.
    virtual void syncFolder(const std::string& folder) = 0;
    // The identity of the file `path` names (found as a run finds it, a link
    // followed): two names lead to one file exactly when their identities are
    // equal. Nothing when it names nothing; the default knows no identities.
    virtual std::optional<FileIdentity> identity(const std::string& path);
};

// The file system in use: the real one unless a scope has put another in place.
FileSystem& Files();
FileSystem& RealFiles();

class ScopedFileSystem {
public:
    explicit ScopedFileSystem(FileSystem& files);
    ~ScopedFileSystem();
    ScopedFileSystem(const ScopedFileSystem&) = delete;
    ScopedFileSystem& operator=(const ScopedFileSystem&) = delete;

private:
    FileSystem* m_previous;
};

}  // namespace tulvex
