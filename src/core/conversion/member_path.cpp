#include "conversion/member_path.h"

#include <algorithm>

#include "platform/paths.h"
#include "platform/text.h"

namespace tulvex {

MemberPath MemberPathOf(const std::string& written, const std::string& projectFolder) {
    // Windows takes a slash for a backslash in every path, so VB6 finds an
    // entry "Sub/b.frm" in the folder "Sub" like "Sub\b.frm": every mode
    // splits it there, and its copy goes into that folder's own "_Backup".
    std::string entry = written;
    std::replace(entry.begin(), entry.end(), '/', '\\');
    const std::size_t lastBackslash = InStrRev(entry, "\\");
    if (IsAbsoluteEntry(entry)) return {entry.substr(0, lastBackslash), entry.substr(lastBackslash), true};
    if (lastBackslash == 0) return {projectFolder, entry, false};
    return {projectFolder + entry.substr(0, lastBackslash), entry.substr(lastBackslash), true};
}

std::string BackupRootOf(const std::string& projectFolder) { return projectFolder + kBackupFolderName + "\\"; }

}  // namespace tulvex
