#include "conversion/file_helpers.h"

#include "conversion/run_record.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/run_error.h"

namespace tulvex {

bool FileExists(std::string path) {
    try {
        return Files().isFile(path);
    } catch (const RunError&) {
        return false;
    }
}

bool CreateFolder(std::string path) {
    if (!path.empty() && path.back() == '\\') path.pop_back();
    // A bare drive has no folder to make; on POSIX it would name nothing anyway.
    if (!path.empty() && path.back() == ':') return false;
    try {
        MakeFolder(path);
    } catch (const RunError&) {
        // Existing folder, missing parent, invalid name: the caller goes on
        // either way and finds out when it writes into the folder.
        return false;
    }
    // The new folder's name is on the disk before anything put into it is
    // relied upon: a power cut must not keep a member converted in another
    // folder and lose the folder that holds its copy and the run's record.
    Files().syncFolder(FolderOf(path));
    return true;
}

bool FolderHasFiles(std::string path) {
    if (path.empty() || path.back() != '\\') path += '\\';
    try {
        const std::string first = FirstMatch(path + "*.*");
        if (first.empty()) return false;
        if (!RunRecord::IsRecordName(first)) return true;
        // The runs' record is the tool's own and no backup; it is hidden on
        // POSIX, but not on Windows, where it may come first.
        for (const auto& entry : Files().folderEntries(path)) {
            if (!entry.hidden && !RunRecord::IsRecordName(entry.name) &&
                Files().entryKind(path + entry.name, Links::Followed) == EntryKind::File)
                return true;
        }
        return false;
    } catch (const RunError&) {
        return false;
    }
}

}  // namespace tulvex
