#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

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

class FileSystem {
public:
    virtual ~FileSystem() = default;

    virtual std::unique_ptr<InputFile> openRead(const std::string& path) = 0;
    // Creates the file, or empties it when it exists. A read-only file, and a
    // name that is no ordinary file (a folder, a link, a pipe), is refused
    // with error 75.
    virtual std::unique_ptr<OutputFile> openWrite(const std::string& path) = 0;
    virtual std::uint64_t fileLength(const std::string& path) = 0;
    // Whether the path names an ordinary file. The default asks fileLength;
    // an implementation may answer without raising for a missing name.
    virtual bool isFile(const std::string& path);
    // Deleting a read-only file fails with error 75.
    virtual void removeFile(const std::string& path) = 0;
    // One level; an existing folder fails with 75, a missing parent with 76.
    virtual void makeFolder(const std::string& path) = 0;
    // Name of the first ordinary, visible file matching the pattern's last
    // component ("*" and "?"; "*.*" matches every name); "" when none.
    virtual std::string firstMatch(const std::string& pattern) = 0;
    // Puts `from` in place of `to` in one atomic step (both in one folder).
    // An existing `to` that is read-only is refused with 75; otherwise the
    // file keeps the permission bits that `to` had.
    virtual void replaceFile(const std::string& from, const std::string& to) = 0;
    virtual bool isReadOnly(const std::string& path) = 0;
    // Makes the folder's entries (creations, renames) durable.
    virtual void syncFolder(const std::string& folder) = 0;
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
