#pragma once

#include <string>

namespace tulvex {

// Where a run finds the file of a member entry.
struct MemberPath {
    std::string folder;  // empty or ending with a backslash
    std::string name;
    bool ownBackupFolder;  // false: the backup root serves
};

// Relative entries without a folder part live in the project folder; relative
// ones with a folder part below it (joined as written, "..\" included);
// drive-letter and network paths where they are.
MemberPath MemberPathOf(const std::string& entry, const std::string& projectFolder);

}  // namespace tulvex
