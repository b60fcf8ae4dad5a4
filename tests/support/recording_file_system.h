#pragma once

#include <string>
#include <vector>

#include "platform/forwarding_file_system.h"

namespace tulvex::test {

// Passes every operation on to the real file system and notes it first, as
// "<operation>:<path>" ("replaceFile:<from> -> <to>", "matchAccess:<path> <- <model>"), so that a test can see
// what was opened, deleted or renamed, and in which order. The questions
// finalTarget and namesStartingWith pass on unrecorded. Active while it lives.
class RecordingFileSystem final : public ForwardingFileSystem {
public:
    RecordingFileSystem() : m_scope(*this) {}

    const std::vector<std::string>& operations() const { return m_operations; }
    bool saw(const std::string& operation) const;
    // Position of the first such operation; -1 when it never came.
    int indexOf(const std::string& operation) const;

    std::unique_ptr<InputFile> openRead(const std::string& path) override;
    std::unique_ptr<OutputFile> openWrite(const std::string& path) override;
    std::unique_ptr<OutputFile> createNew(const std::string& path) override;
    void moveToNewName(const std::string& from, const std::string& to) override;
    std::uint64_t fileLength(const std::string& path) override;
    bool isFile(const std::string& path) override;
    void removeFile(const std::string& path) override;
    void makeFolder(const std::string& path) override;
    std::string firstMatch(const std::string& pattern) override;
    void replaceFile(const std::string& from, const std::string& to) override;
    void moveOver(const std::string& from, const std::string& to) override;
    void matchAccess(const std::string& path, const std::string& model) override;
    bool isReadOnly(const std::string& path) override;
    void syncFolder(const std::string& folder) override;

private:
    std::vector<std::string> m_operations;
    ScopedFileSystem m_scope;
};

}  // namespace tulvex::test
