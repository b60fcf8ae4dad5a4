#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// Internal path texts use backslash separators and are joined by plain
// concatenation; they become native paths only at a file operation.
namespace tulvex {

// The native path that an internal path names. On POSIX backslashes become
// slashes, and a component that does not exist with its exact letter case is
// looked up ignoring case, of every letter as Windows ignores it (projects
// written on Windows name their files in any case; name_case.h): the exact
// name wins, among other matches the first in byte order. A
// drive-letter path or a network path names nothing here: error 76. A path
// holding a NUL would be cut short by the system: error 52 (POSIX).
std::filesystem::path NativePath(const std::string& internal);

// The native path of an internal one taken exactly as written, without the
// lookup ignoring case; the same errors as NativePath.
std::filesystem::path NativePathAsWritten(const std::string& internal);

// NativePath, and whether what is remembered of the folder already shows
// that the name does not exist there (false when that is not known).
struct NativeLookup {
    std::filesystem::path path;
    bool missing = false;
};
NativeLookup LookUpNativePath(const std::string& internal);

// NativePath of two paths at once (a rename's): when both lie in one folder
// whose remembered listing answers, the folder is looked at once.
std::pair<std::filesystem::path, std::filesystem::path> NativePaths(const std::string& first,
                                                                    const std::string& second);

// The walk behind NativePath over any view of the files (the dry run's
// in-memory one too): backslashes become slashes, each component that exists
// as written stays, any other becomes the entry that `findIgnoringCase`
// names in the folder resolved so far, if any. Drive-letter and network
// paths fail with error 76, a path holding a NUL with error 52.
// `lookUpRemembered`, when given, may answer for the whole (slash-separated)
// path at once from what is known of its folder (nullopt: it cannot, and the
// walk goes on as described).
std::filesystem::path ResolveIgnoringCase(
    const std::string& internal, const std::function<bool(const std::filesystem::path&)>& exists,
    const std::function<std::string(const std::filesystem::path& folder, const std::string& name)>& findIgnoringCase,
    const std::function<std::optional<std::string>(const std::string& exact)>& lookUpRemembered = {});

// The internal path text of a native path (a file dialog's answer, an argument).
std::string InternalPath(const std::string& native);

// The internal path of a project file the user named (an argument, a dialog's
// answer), made absolute against the current folder without resolving links
// (on POSIX "." and ".." stay as written), so that its entries mean the same
// however the project was named. Nothing when the internal form cannot carry
// the path: on POSIX a backslash is part of a name there, a separator here.
std::optional<std::string> AbsoluteInternalPath(const std::string& native);

// An internal path made absolute against the current folder in the same way;
// an empty text names the current folder itself (a folder text ends with a
// backslash). Error 52 when the current folder cannot be carried.
std::string AbsoluteInternal(const std::string& internal);

// A drive-letter path ("C:\x", "C:x") or a network path (two leading
// backslashes): on POSIX such a path names nothing (error 76).
bool IsDriveOrNetworkPath(std::string_view internal);

// Whether a member entry names its file by itself, rather than relative to
// the project folder. On Windows any colon or doubled backslash makes it so;
// on POSIX only a drive-letter or network path does, since there a colon is
// an ordinary character of a name and "a\\b" is "a\b" with an empty step.
bool IsAbsoluteEntry(std::string_view entry);

// Whether two internal paths name one existing file, found as NativePath
// finds it (ignoring letter case on POSIX) and through links: two spellings
// of one project. False when either names nothing.
bool SameFile(const std::string& a, const std::string& b);

// The part of a path up to and including its last backslash; "" without one.
std::string FolderOf(const std::string& internal);
// The part after the last backslash (all of it without one).
std::string NameOf(const std::string& internal);

}  // namespace tulvex
