#pragma once

// The files below a folder at any length of path on Windows: the standard
// library's folder walk (through the C runtime) stops at the system's old
// limit of 260 characters, so these go through the file layer and the
// extended-length form.
#ifdef _WIN32

#include <map>
#include <string>
#include <utility>

namespace tulvex::test {

// Every file below `folder` (an internal path ending with a backslash) and
// its bytes, by its path relative to the folder (backslashes).
std::map<std::string, std::string> FilesBelow(const std::string& folder);

// Removes `folder` (an internal path) and everything below it.
void RemoveFolderTree(const std::string& folder);

// Removes the folder when it goes, at the end of a test that made it.
class FolderTreeRemover {
public:
    explicit FolderTreeRemover(std::string folder) : m_folder(std::move(folder)) {}
    ~FolderTreeRemover();
    FolderTreeRemover(const FolderTreeRemover&) = delete;
    FolderTreeRemover& operator=(const FolderTreeRemover&) = delete;

private:
    std::string m_folder;
};

}  // namespace tulvex::test

#endif
