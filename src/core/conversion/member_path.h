#pragma once

#include <string>

#include "project/project_folder.h"

namespace tulvex {

// Where a member entry's file lies and where its backup copy goes. The run
// and the restore both use it, so a restore looks exactly where a run wrote.
struct MemberPath {
    std::string folder;  // empty or ending with a backslash
    std::string name;
    bool ownBackupFolder;  // false: the backup root serves

    std::string file() const { return folder + name; }
    // The folder of the copy, given the project's backup root.
    std::string backupFolder(const std::string& backupRoot) const {
        return ownBackupFolder ? folder + kBackupFolderName + "\\" : backupRoot;
    }
};

// Relative entries without a folder part live in the project folder; relative
// ones with a folder part below it (joined as written, "..\" included);
// drive-letter and network paths where they are. A slash separates as a
// backslash does (the paths it gives have backslashes only).
MemberPath MemberPathOf(const std::string& entry, const std::string& projectFolder);

// The backup root of a project folder (ending with a backslash).
std::string BackupRootOf(const std::string& projectFolder);

}  // namespace tulvex
