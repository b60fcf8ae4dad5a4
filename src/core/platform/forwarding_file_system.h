/*
 * Each operation calls RealFiles() anew and hands back its result, so this class holds no state of
 * its own. No method here calls a sibling: a layer that overrides one operation sees only the
 * calls made to that one, and the others go straight to the real file system. Since the target is
 * RealFiles() and not whatever was in place before, one layer does not pass calls on to another.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace tulvex {

// Passes every operation on to the real file system. Layers derive
// from it and override only the operations they watch or change (the console
// tool notes the files a run replaces, tests inject faults); put it in
// place with a ScopedFileSystem.
class ForwardingFileSystem : public FileSystem {
public:
    // The caller owns the returned file, and reads through it do not come back to this object. A
    // layer that must watch single reads has to wrap the file it returns; the same goes for
    // openWrite and createNew.
    std::unique_ptr<InputFile> openRead(const std::string& path) override { return RealFiles().openRead(path); }
    std::unique_ptr<OutputFile> openWrite(const std::string& path) override { return RealFiles().openWrite(path); }
    std::unique_ptr<OutputFile> createNew(const std::string& path) override { return RealFiles().createNew(path); }
    std::string finalTarget(const std::string& path) override { return RealFiles().finalTarget(path); }
    std::uint64_t fileLength(const std::string& path) override { return RealFiles().fileLength(path); }
    bool isFile(const std::string& path) override { return RealFiles().isFile(path); }
    void removeFile(const std::string& path) override { RealFiles().removeFile(path); }
    void makeFolder(const std::string& path) override { RealFiles().makeFolder(path); }
    void removeFolder(const std::string& path) override { RealFiles().removeFolder(path); }
    std::string firstMatch(const std::string& pattern) override { return RealFiles().firstMatch(pattern); }
    std::vector<std::string> namesStartingWith(const std::string& folder, std::string_view prefix) override {
        return RealFiles().namesStartingWith(folder, prefix);
    }
    // A layer that tracks every rename has to override this, replaceFile and moveOver, since none
    // of them runs through another here.
    void moveToNewName(const std::string& from, const std::string& to) override { RealFiles().moveToNewName(from, to); }
    void replaceFile(const std::string& from, const std::string& to) override { RealFiles().replaceFile(from, to); }
    void moveOver(const std::string& from, const std::string& to) override { RealFiles().moveOver(from, to); }
    void matchAccess(const std::string& path, const std::string& model) override {
        RealFiles().matchAccess(path, model);
    }
    bool isReadOnly(const std::string& path) override { return RealFiles().isReadOnly(path); }
    EntryKind entryKind(const std::string& path, Links links) override { return RealFiles().entryKind(path, links); }
    std::vector<FolderEntry> folderEntries(const std::string& folder) override {
        return RealFiles().folderEntries(folder);
    }
    void syncFolder(const std::string& folder) override { RealFiles().syncFolder(folder); }
};

}  // namespace tulvex
