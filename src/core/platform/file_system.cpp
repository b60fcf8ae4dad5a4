#include "platform/file_system.h"

#include "platform/run_error.h"

namespace tulvex {

namespace {

FileSystem*& Active() {
    static FileSystem* active = &RealFiles();
    return active;
}

}  // namespace

bool FileSystem::isFile(const std::string& path) {
    try {
        fileLength(path);
        return true;
    } catch (const RunError&) {
        return false;
    }
}

FileSystem& Files() { return *Active(); }

ScopedFileSystem::ScopedFileSystem(FileSystem& files) : m_previous(Active()) { Active() = &files; }

ScopedFileSystem::~ScopedFileSystem() { Active() = m_previous; }

}  // namespace tulvex
