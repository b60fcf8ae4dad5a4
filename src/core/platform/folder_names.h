#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>

// The folder listings behind the POSIX lookups ignoring case (NativePath):
// the names of the folders that lookups went through, remembered so that a
// run over a folder of a thousand members does not read the folder again for
// every name that does not exist as written (each temporary file is one).
// Paths here are native and slash-separated.
namespace tulvex {

// The entry of `folder` equal to `name` ignoring letter case (name_case.h),
// first in byte order; empty when there is none.
std::string FindNameIgnoringCase(const std::filesystem::path& folder, const std::string& name);

// Calls `visit` with the names in `folder` that start with `prefix` (all
// names for an empty one, "." and ".." too), in byte order, until it returns
// false. Answered from the folder's remembered listing while it is current,
// so that a folder shared by many projects of one invocation is read once,
// not once per project. False when the folder cannot be read.
bool ForEachRememberedName(const std::filesystem::path& folder, std::string_view prefix,
                           const std::function<bool(const std::string&)>& visit);

// The native path `exact` names as its folder's remembered listing has it,
// when the folder has a listing that is still current: the exact name, or its
// first match ignoring case, or, when the folder holds neither, `exact`
// itself, and then `missing` is set. Nothing when no current listing answers.
std::optional<std::string> LookUpRememberedName(const std::string& exact, bool& missing);

// The same, for a name in a folder whose listing a lookup of this very file
// operation has just found current: answered without looking at the folder
// again (a rename resolves both its names in one folder with one look).
std::optional<std::string> LookUpNameInCheckedFolder(const std::string& exact, bool& missing);

// The group a file made in `folder` (native, slash-separated) gets, as far as
// the folder's last look tells it for certain: the folder's own group when it
// hands its group on (set-group-id), the process's group when the folder has
// that group too (so that either rule of the file system gives it). Nothing
// when it is not known.
std::optional<gid_t> GroupOfNewFilesIn(const std::string& folder);

// The file layer reports the names it creates and removes, so that the
// remembered listings stay current.
void NoteNameAdded(const std::filesystem::path& native);
void NoteNameRemoved(const std::filesystem::path& native);
// A rename: one look at the folder when both names are in the same one.
void NoteNameMoved(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace tulvex
