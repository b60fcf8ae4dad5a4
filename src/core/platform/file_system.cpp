/*
 * Keeps the one pointer behind Files() and the base class defaults, which work through the
 * implementation's own fileLength, openWrite and replaceFile. A ScopedFileSystem redirects the
 * pointer while it lives. Nested scopes must end in reverse order, since each puts back the
 * pointer it found.
 */
#include "platform/file_system.h"

#include "platform/run_error.h"

namespace tulvex {

namespace {

FileSystem*& Active() {
    // Set on first use, so Files() also works during static initialization.
    static FileSystem* active = &RealFiles();
    return active;
}

}  // namespace

bool FileSystem::isFile(const std::string& path) {
    // Any RunError means no: a folder (53) and a pipe (75) both give false.
    try {
        fileLength(path);
        return true;
    } catch (const RunError&) {
        return false;
    }
}

void FileSystem::moveOver(const std::string& from, const std::string& to) { replaceFile(from, to); }

void FileSystem::matchAccess(const std::string&, const std::string&) {}
void FileSystem::removeFolder(const std::string&) { RaiseError(err::PathFileAccess); }
std::unique_ptr<OutputFile> FileSystem::createNew(const std::string& path) {
    if (isFile(path)) RaiseError(err::FileAlreadyExists);
    return openWrite(path);
}

void FileSystem::moveToNewName(const std::string& from, const std::string& to) {
    if (isFile(to)) RaiseError(err::FileAlreadyExists);
    replaceFile(from, to);
}

std::string FileSystem::finalTarget(const std::string& path) { return path; }
std::optional<FileIdentity> FileSystem::identity(const std::string&) { return std::nullopt; }

std::vector<std::string> FileSystem::namesStartingWith(const std::string&, std::string_view) { return {}; }

FileSystem& Files() { return *Active(); }

// Borrows `files`, which must outlive the scope.
ScopedFileSystem::ScopedFileSystem(FileSystem& files) : m_previous(Active()) { Active() = &files; }

ScopedFileSystem::~ScopedFileSystem() { Active() = m_previous; }

}  // namespace tulvex
