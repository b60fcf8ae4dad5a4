#include "conversion/file_helpers.h"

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

void CreateFolder(std::string path) {
    if (!path.empty() && path.back() == '\\') path.pop_back();
    // A bare drive has no folder to make; on POSIX it would name nothing anyway.
    if (!path.empty() && path.back() == ':') return;
    try {
        MakeFolder(path);
    } catch (const RunError&) {
        // Existing folder, missing parent, invalid name: the caller goes on
        // either way and finds out when it writes into the folder.
        return;
    }
    // The new folder's name is on the disk before anything put into it is
    // relied upon: a power cut must not keep a member converted in another
    // folder and lose the folder that holds its copy and the run's record.
    Files().syncFolder(FolderOf(path));
}

bool FolderHasFiles(std::string path) {
    if (path.empty() || path.back() != '\\') path += '\\';
    try {
        return !FirstMatch(path + "*.*").empty();
    } catch (const RunError&) {
        return false;
    }
}

}  // namespace tulvex
