#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace tulvex::test {

// Every file and folder below a root, by path relative to it (forward
// slashes); files map to their bytes, folders to kFolderMark. The record of
// the runs in a "_Backup" folder is left out.
using Tree = std::map<std::string, std::string>;
inline const std::string kFolderMark = "<folder>";

Tree Snapshot(const std::filesystem::path& root);

// A readable account of how two trees differ ("" when they are equal).
std::string TreeDifference(const Tree& expected, const Tree& actual);

// True for the copy a run makes of a file: a file directly inside a
// "_Backup" folder (any letter case) whose name, ignoring case, the folder
// holding that "_Backup" folder also has in the tree. Any other file in a
// folder of that name is the project's own.
bool IsBackupCopy(const std::string& relative, const Tree& tree);

// The tree without any "_Backup" folder (any letter case) and what it holds.
Tree WithoutBackups(const Tree& tree);

}  // namespace tulvex::test
