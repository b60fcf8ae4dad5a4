#pragma once

// A file system in memory that knows what a disk may hold after a power cut.
//
// The model (the usual one for Linux ext4 and xfs with their default mount
// options, and for NTFS, as the crash-consistency studies of file systems
// and applications and the crash tests of databases such as SQLite use it):
//  - a file's data is durable from the flush of that file on; what was
//    written after the last flush (all of it, for a file never flushed) is
//    lost, so the file holds its last flushed bytes (none, for a new one);
//  - a name made, changed or removed in a folder (creation, rename, deletion,
//    a new folder) is durable from the flush of that folder on; before that,
//    any prefix of the folder's pending name changes may have reached the
//    disk, in order, each naming whatever data of its file is durable; the
//    folders are independent of one another, and a rename between folders is
//    a removal in one and an addition in the other;
//  - on Windows a write-through rename (and a flush of the renamed file) is
//    durable at once; the Windows file layer does both, which this POSIX
//    model does not replay.
// Paths are internal (backslashes) and absolute, taken exactly as written
// ("." and ".." are resolved, letter case is not ignored); there are no
// links, owners or read-only files.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace tulvex::test {

// What a disk shows: every file below the root by its path relative to the
// root (backslashes), with its bytes; folders end with a backslash and have
// no bytes.
using Tree = std::map<std::string, std::string>;

class CrashModelFileSystem final : public FileSystem {
public:
    // `root` is the absolute internal folder (ending with a backslash) under
    // which `tree` lies, all of it durable.
    CrashModelFileSystem(std::string root, const Tree& tree);
    ~CrashModelFileSystem() override;

    // Called after every operation that changes something (a write, a
    // flush, a creation, a rename, a deletion, a new folder, a folder's flush).
    void onChange(std::function<void()> observer) { m_observer = std::move(observer); }
    // What the program sees now.
    Tree liveTree() const;
    // Every state the disk may hold if the power failed now.
    void forEachCrashState(const std::function<void(const Tree&)>& visit) const;
    std::uint64_t changes() const { return m_changes; }

    // For checks that a removed flush is noticed: the file layer's flushes of
    // file data or of folders are taken and do nothing.
    bool ignoreFileFlushes = false;
    bool ignoreFolderFlushes = false;
    // ... and the flushes of these folders alone (absolute internal paths,
    // ending with a backslash).
    std::set<std::string> ignoredFolderFlushes;

    std::unique_ptr<InputFile> openRead(const std::string& path) override;
    std::unique_ptr<OutputFile> openWrite(const std::string& path) override;
    std::unique_ptr<OutputFile> createNew(const std::string& path) override;
    std::uint64_t fileLength(const std::string& path) override;
    bool isFile(const std::string& path) override;
    void removeFile(const std::string& path) override;
    void makeFolder(const std::string& path) override;
    void removeFolder(const std::string& path) override;
    std::string firstMatch(const std::string& pattern) override;
    std::vector<std::string> namesStartingWith(const std::string& folder, std::string_view prefix) override;
    void moveToNewName(const std::string& from, const std::string& to) override;
    void replaceFile(const std::string& from, const std::string& to) override;
    void moveOver(const std::string& from, const std::string& to) override;
    bool isReadOnly(const std::string& path) override;
    EntryKind entryKind(const std::string& path, Links links) override;
    std::vector<FolderEntry> folderEntries(const std::string& folder) override;
    void syncFolder(const std::string& folder) override;

    struct Node;
    // A set of name changes in one folder that reach the disk together.
    struct NameChange {
        std::vector<std::pair<std::string, int>> edits;  // name -> node, -1 removes the name
    };

private:
    friend class ModelOutput;
    int find(const std::string& path) const;
    // The folder node and the last name of a path; -1 when the folder is missing.
    std::pair<int, std::string> parentOf(const std::string& path) const;
    int newNode(bool folder);
    void change(int folder, NameChange names);
    void changed();
    void renameOver(const std::string& from, const std::string& to, bool mustBeNew);
    void collect(int node, const std::string& prefix, const std::vector<std::map<std::string, int>>& entries,
                 bool durable, Tree& out) const;

    std::string m_root;
    std::vector<std::shared_ptr<Node>> m_nodes;
    std::function<void()> m_observer;
    std::uint64_t m_changes = 0;
};

}  // namespace tulvex::test
