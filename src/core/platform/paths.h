#pragma once

#include <filesystem>
#include <functional>
#include <optional>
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

// NativePath, and whether what is remembered of the folder already shows
// that the name does not exist there (false when that is not known).
struct NativeLookup {
    std::filesystem::path path;
    bool missing = false;
};
NativeLookup LookUpNativePath(const std::string& internal);

// The file layer reports the names it creates and removes, so that the
// folder listings that lookups ignoring case keep stay current.
void NoteNameAdded(const std::filesystem::path& native);
void NoteNameRemoved(const std::filesystem::path& native);
// A rename: one look at the folder when both names are in the same one.
void NoteNameMoved(const std::filesystem::path& from, const std::filesystem::path& to);

// The walk behind NativePath over any view of the files (the dry run's
// in-memory one too): backslashes become slashes, each component that exists
// as written stays, any other becomes the entry that `findIgnoringCase`
// names in the folder resolved so far, if any. Drive-letter and network
// paths fail with error 76. `lookUpRemembered`, when given, may answer for
// the whole (slash-separated) path at once from what is known of its folder
// (nullopt: it cannot, and the walk goes on as described).
std::filesystem::path ResolveIgnoringCase(
    const std::string& internal, const std::function<bool(const std::filesystem::path&)>& exists,
    const std::function<std::string(const std::filesystem::path& folder, const std::string& name)>& findIgnoringCase,
    const std::function<std::optional<std::string>(const std::string& exact)>& lookUpRemembered = {});

// The internal path text of a native path (a file dialog's answer, an argument).
std::string InternalPath(const std::string& native);

// The part of a path up to and including its last backslash; "" without one.
std::string FolderOf(const std::string& internal);
// The part after the last backslash (all of it without one).
std::string NameOf(const std::string& internal);

}  // namespace tulvex
