#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace tulvex::test {

// Every file and folder below a root, by path relative to it (forward
// slashes); files map to their bytes, folders to kFolderMark.
using Tree = std::map<std::string, std::string>;
inline const std::string kFolderMark = "<folder>";

Tree Snapshot(const std::filesystem::path& root);

// A readable account of how two trees differ ("" when they are equal).
std::string TreeDifference(const Tree& expected, const Tree& actual);

// True for a file directly inside a "_Backup" folder (any letter case).
bool IsBackupCopy(const std::string& relative);

}  // namespace tulvex::test
