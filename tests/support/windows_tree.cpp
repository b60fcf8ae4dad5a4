/*
 * Walks folder trees by recursion over the file layer's listings, descending where entryKind with
 * Links::Kept reports a folder: once to gather the files' bytes, once to delete from the leaves
 * up.
 */
#include "support/windows_tree.h"

#ifdef _WIN32

#include "platform/windows_api.h"

#include "platform/file_system.h"
#include "platform/files.h"
#include "platform/long_path.h"
#include "platform/run_error.h"

namespace tulvex::test {

namespace {

// `below` is empty or ends with a backslash, so names can be appended directly: the folder part
// "sub\" and the entry a.txt give the key sub\a.txt. Folders get no entry of their own, so an
// empty one leaves no trace in the map.
void Collect(const std::string& folder, const std::string& below, std::map<std::string, std::string>& files) {
    for (const FolderEntry& entry : RealFiles().folderEntries(folder + below)) {
        const std::string relative = below + entry.name;
        if (RealFiles().entryKind(folder + relative, Links::Kept) == EntryKind::Folder) {
            Collect(folder, relative + "\\", files);
        } else {
            files[relative] = ReadWholeFile(folder + relative);
        }
    }
}

}  // namespace

std::map<std::string, std::string> FilesBelow(const std::string& folder) {
    std::map<std::string, std::string> files;
    Collect(folder, "", files);
    return files;
}

void RemoveFolderTree(const std::string& folder) {
    // The recursive call below passes a path without the closing backslash.
    const std::string inside = folder.ends_with('\\') ? folder : folder + "\\";
    for (const FolderEntry& entry : RealFiles().folderEntries(inside)) {
        const std::string path = inside + entry.name;
        if (RealFiles().entryKind(path, Links::Kept) == EntryKind::Folder) {
            RemoveFolderTree(path);
        } else {
            ::SetFileAttributesW(SystemPath(path).c_str(), FILE_ATTRIBUTE_NORMAL);
            ::DeleteFileW(SystemPath(path).c_str());
        }
    }
    ::RemoveDirectoryW(SystemPath(inside).c_str());
}

// An exception leaving a destructor would end the test program, so a RunError stops here.
FolderTreeRemover::~FolderTreeRemover() {
    try {
        RemoveFolderTree(m_folder);
    } catch (const RunError&) {
        // What cannot be removed stays in the temporary folder.
    }
}

}  // namespace tulvex::test

#endif
