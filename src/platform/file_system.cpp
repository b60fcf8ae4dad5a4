/*
 * Keeps one pointer to the active file system; ScopedFileSystem swaps it and later restores the
 * previous one, so scopes must nest.
 */
#include "platform/file_system.h"

namespace tulvex {

namespace {

FileSystem*& Active() {
    static FileSystem* active = &RealFiles();
    return active;
}

}  // namespace

FileSystem& Files() { return *Active(); }

ScopedFileSystem::ScopedFileSystem(FileSystem& files) : m_previous(Active()) { Active() = &files; }

ScopedFileSystem::~ScopedFileSystem() { Active() = m_previous; }

}  // namespace tulvex
