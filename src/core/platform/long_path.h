#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

// Windows refuses a path of MAX_PATH (260) characters or more, unless the
// program and the machine both opted in to long paths, and unless the path
// comes in its extended-length form: "\\?\" before a drive path, "\\?\UNC\"
// in place of the two backslashes that start a network path. A project deep
// in a folder tree passes that limit soon, its "_Backup" copies and temporary
// names sooner still, so the Windows file layer hands every path to the
// system in that form.
//
// The system takes an extended-length path as it is: it no longer makes "."
// and ".." steps, slashes and doubled separators into the path they stand
// for, nor drops the dots and spaces that end the last name. So the path is
// first made into what the system would have made of it; in that form it
// then names the same file at any length.
namespace tulvex {

// The extended-length form of an absolute Windows path (UTF-8, "C:\..." or
// "\\server\share\..."): separators made backslashes and runs of them one,
// "." steps dropped, each ".." taking away the name before it (never the
// drive or the share), dots and spaces at the end of the last name dropped
// (not where the path ends with a separator, as the system does). Nothing
// for a path that is not absolute ("x", "\x", "C:x") or names no share
// ("\\server"). A path already in the system's own forms ("\\?\...",
// "\\.\...") is returned as it is.
std::optional<std::string> ExtendedLengthPath(std::string_view absolute);

// A path without its extended-length prefix, as a user writes it:
// "\\?\C:\x" is "C:\x", "\\?\UNC\server\share\x" is "\\server\share\x";
// any other path is returned as it is.
std::string WithoutExtendedPrefix(std::string_view path);

// An absolute path as the system works it out (its separators, "." and
// "..", the end of its last name), in the plain form a user writes; a path
// in the extended-length form loses its prefix. Any other path comes back as
// it is.
std::string WorkedOutPath(std::string_view path);

// std::filesystem::absolute(path).lexically_normal() (the path itself made
// lexically normal where it cannot be made absolute; `ec` says why), except
// that a Windows network path ("\\server\share\...") stays one: the standard
// library of GCC 12 knows no server in a path, puts the path on the current
// drive and makes its two backslashes one.
std::filesystem::path AbsoluteNormalPath(const std::filesystem::path& path, std::error_code& ec);

#ifdef _WIN32
// The wide path the Windows file layer hands to the system for a path of the
// layer (UTF-8): made absolute against the current folder (of its drive, for
// "C:x"), then in its extended-length form. Error 52 for a path holding a
// NUL, which the system would cut short.
std::wstring SystemPath(const std::string& path);
#endif

}  // namespace tulvex
