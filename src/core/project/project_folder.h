#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tulvex {

// The name of every folder that holds backup copies.
inline constexpr const char* kBackupFolderName = "_Backup";

// Something a walk over folders passed over and names: a folder "_Backup"
// that holds project files or groups (backup copies, never projects), or a
// folder or file that it could not read.
struct PassedOver {
    enum class Reason { BackupFolder, Unreadable };
    std::string path;  // internal, as the walk met it
    bool folder = true;
    Reason reason = Reason::BackupFolder;
    int errorNumber = 0;           // Unreadable: the error met
    std::string errorDescription;  // its German description
};

struct FolderWalk {
    std::vector<std::string> projects;
    std::vector<PassedOver> passedOver;  // in path order
};

// The project files (".vbp") and project groups (".vbg") below `folder`
// (an internal path, with or without a final backslash), in any letter case
// and at any depth: internal paths in path order, each folder's names sorted
// as the member list sorts them. Folders named "_Backup" (in any case) and
// the folders of version control (".git", ".svn", ".hg", "CVS") are not
// entered, nor are links to folders (a link to a folder above would never
// end); a link to a project file counts. The tool's own temporary files are
// left out. Nothing is left out unsaid that might be a project: a folder
// that cannot be listed or searched, and a project file that is no ordinary
// file or a link to nothing reachable, are passed over and named, as is a
// "_Backup" folder that holds project files or groups. A folder that does
// not exist (or is none) holds nothing.
FolderWalk WalkProjectFolder(const std::string& folder);

// The projects of WalkProjectFolder alone.
std::vector<std::string> ProjectFilesBelow(const std::string& folder);

// Whether a name is "_Backup", the folder of the backup copies, in any letter case.
bool IsBackupFolderName(std::string_view name);

// The folder "_Backup" that a path (native, UTF-8; a file or a folder,
// relative to the current folder or absolute) is or lies in, as written or
// after its links are followed: the native path up to that folder; empty
// when there is none. What lies there are backup copies, never a project.
std::string BackupFolderAround(const std::string& nativePath);

// Whether `name` (one path component) holds the wildcards "*" or "?".
bool HasWildcards(const std::string& name);

// The paths an operand with wildcards in its components ("Quellen\*\*.vbg")
// names, matched in any letter case (name_case.h), as Windows programs
// expand their own operands: internal paths in list order, hidden names left
// out; none when nothing matches.
std::vector<std::string> ExpandWildcards(const std::string& pattern);

}  // namespace tulvex
