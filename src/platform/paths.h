#pragma once

#include <filesystem>
#include <string>

// Internal path texts use backslash separators and are joined by plain
// concatenation; they become native paths only at a file operation.
namespace tulvex {

// The native path that an internal path names. On POSIX backslashes become
// slashes, and a component that does not exist with its exact letter case is
// looked up ignoring case (projects written on Windows name their files in any
// case): the exact name wins, among other matches the first in byte order. A
// drive-letter path or a network path names nothing here: error 76.
std::filesystem::path NativePath(const std::string& internal);

// The file layer reports the names it creates and removes, so that the
// folder listings that lookups ignoring case keep stay current.
void NoteNameAdded(const std::filesystem::path& native);
void NoteNameRemoved(const std::filesystem::path& native);

// The internal path text of a native path (a file dialog's answer, an argument).
std::string InternalPath(const std::string& native);

// The part of a path up to and including its last backslash; "" without one.
std::string FolderOf(const std::string& internal);
// The part after the last backslash (all of it without one).
std::string NameOf(const std::string& internal);

}  // namespace tulvex
