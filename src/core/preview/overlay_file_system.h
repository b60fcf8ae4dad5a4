#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/file_system.h"
#include "preview/stored_content.h"

namespace tulvex {

// A file system that changes nothing below it: reads, and every question
// about the files, fall through to the layer below (never to the disk
// itself) unless this layer holds the answer; writes, creations, renames,
// deletions and new folders are kept in memory, and every later operation
// (reads, lengths, first-match queries) sees them. A dry run walks the real
// conversion over it and then asks what it would have changed.
//
// Entries are keyed by the absolute, lexically normalised native path, so
// "Sub\..\A.frm" and "A.frm" are one file. Names are looked up as the real
// file system looks them up (exact name first, otherwise ignoring case,
// component by component), over the view that includes this layer's changes.
class OverlayFileSystem final : public FileSystem {
public:
    // A file written as a copy or a line rewrite of a file below that is at
    // least `rewriteFrom` bytes long is held as the lines it changed (see
    // StoredContent); anything else as bytes.
    static constexpr std::uint64_t kRewriteFrom = 16 * 1024;
    explicit OverlayFileSystem(FileSystem& below, std::uint64_t rewriteFrom = kRewriteFrom);
    ~OverlayFileSystem() override;
    OverlayFileSystem(const OverlayFileSystem&) = delete;
    OverlayFileSystem& operator=(const OverlayFileSystem&) = delete;

    std::unique_ptr<InputFile> openRead(const std::string& path) override;
    std::unique_ptr<OutputFile> openWrite(const std::string& path) override;
    std::unique_ptr<OutputFile> createNew(const std::string& path) override;
    std::string finalTarget(const std::string& path) override;
    void moveToNewName(const std::string& from, const std::string& to) override;
    std::vector<std::string> namesStartingWith(const std::string& folder, std::string_view prefix) override;
    std::uint64_t fileLength(const std::string& path) override;
    void removeFile(const std::string& path) override;
    void makeFolder(const std::string& path) override;
    std::string firstMatch(const std::string& pattern) override;
    void replaceFile(const std::string& from, const std::string& to) override;
    bool isReadOnly(const std::string& path) override;
    EntryKind entryKind(const std::string& path, Links links) override;
    std::vector<FolderEntry> folderEntries(const std::string& folder) override;
    void syncFolder(const std::string& folder) override;

    // A file whose content in the view differs from the one below.
    struct FileChange {
        std::filesystem::path path;                 // absolute and lexically normal
        std::shared_ptr<const std::string> before;  // null: the file did not exist
        std::shared_ptr<const std::string> after;   // null: the file was deleted
    };
    // Every changed file, in path order.
    std::vector<FileChange> changedFiles();

    // The same, with each side's content as the view holds it, to be read
    // (StoredContent::open) one file at a time: nothing is read into memory
    // whole, and a file written as a rewrite of the one below is told
    // changed or not without reading either.
    struct ContentChange {
        std::filesystem::path path;
        std::shared_ptr<StoredContent> before;  // null: the file did not exist
        std::shared_ptr<StoredContent> after;   // null: the file was deleted
    };
    std::vector<ContentChange> contentChanges();

    // A point in the view's history. The default one is its start.
    struct Mark {
        std::uint64_t number = 0;
    };
    // Marks the view as it is now. Over several projects each takes a mark
    // before its run, so that its changes are told from those before it.
    // Only the newest mark is kept: taking one lets go of the one before,
    // and of the names deleted since that the layer below does not have.
    Mark mark();
    // Every file whose content changed since `since`, in path order, with
    // its content at that mark as `before`. It costs the time of the names
    // changed since, not of everything the view holds. The start of the
    // view, or a mark older than the newest, gives changedFiles().
    std::vector<FileChange> changesSince(const Mark& since);
    std::vector<ContentChange> contentChangesSince(const Mark& since);
    // The path under which changedFiles() names the file that an internal
    // path names in the view (found ignoring case as the view finds it).
    std::filesystem::path changePath(const std::string& internal) const;
    // Folders made in the view that do not exist below, in path order.
    std::vector<std::filesystem::path> createdFolders() const;

private:
    struct Node {
        enum class Kind { File, Folder, Deleted };
        Kind kind = Kind::File;
        // Shared with the output file that writes it and with readers that
        // opened it, so a reader keeps the content it opened.
        std::shared_ptr<StoredContent> content;
        bool readOnly = false;
        // The native path as this layer first met it (the key may be folded).
        std::filesystem::path path;
        // What it was at the newest mark, kept from its first change after
        // that mark (m_changed lists those names) until the next mark.
        std::uint64_t markNumber = 0;
        bool existedAtMark = false;  // false: the layer below answered for it then
        Kind kindAtMark = Kind::File;
        std::shared_ptr<StoredContent> contentAtMark;
    };
    using Key = std::string;

    // The native path the internal path names in the view (not normalised).
    std::filesystem::path resolve(const std::string& internal) const;
    static Key KeyOf(const std::filesystem::path& native);
    Node* find(const std::filesystem::path& native);
    const Node* find(const std::filesystem::path& native) const;
    // What the layer below holds under the native path, taken as written.
    EntryKind kindBelow(const std::filesystem::path& native, Links links) const;
    bool existsBelow(const std::filesystem::path& native) const;
    bool isFolderBelow(const std::filesystem::path& native) const;
    bool isRegularBelow(const std::filesystem::path& native) const;
    bool exists(const std::filesystem::path& native) const;
    bool isFolder(const std::filesystem::path& native) const;
    std::string findIgnoringCase(const std::filesystem::path& folder, const std::string& name) const;
    // The names below in a folder by their folded form, listed once (the
    // layer below does not change under a dry run, and a run looks up every
    // new name it makes); null when the folder may not be read.
    using NamesByFold = std::unordered_map<std::string, std::vector<std::string>>;
    const NamesByFold* namesBelow(const std::filesystem::path& folder, const Key& folderKey) const;
    static std::string FoldIndex(const Key& folderKey, const std::string& name);
    // The entries of a folder of the view that `wanted` accepts.
    std::vector<FolderEntry> entriesIn(const std::filesystem::path& folder,
                                       const std::function<bool(const FolderEntry&)>& wanted) const;
    [[noreturn]] void raiseMissing(const std::filesystem::path& native) const;
    std::shared_ptr<StoredContent> belowContent(const std::filesystem::path& native);
    static FileChange Materialized(const ContentChange& change);
    void store(const std::filesystem::path& native, Node node);
    // An empty file under `native` in the view, open for writing.
    std::unique_ptr<OutputFile> storeEmptyFile(const std::filesystem::path& native);

    FileSystem& m_below;
    std::uint64_t m_rewriteFrom;
    // The file below that was last opened for reading: a file written next
    // is most likely its copy or its rewrite.
    std::filesystem::path m_lastRead;
    std::map<Key, Node> m_nodes;
    std::uint64_t m_mark = 0;
    std::vector<Key> m_changed;  // changed since the newest mark, each once
    // This layer's names by folder and folded name (FoldIndex), and what
    // namesBelow found.
    std::unordered_map<std::string, std::vector<Key>> m_ownByFold;
    mutable std::unordered_map<Key, std::optional<NamesByFold>> m_belowFolders;
    // What kindBelow answered, by native path and Links (a run asks about
    // the same few names many times); kept until the next mark, as the
    // folder listings are, so that a folder of many projects does not
    // gather the answers of all of them.
    mutable std::unordered_map<std::filesystem::path::string_type, std::array<std::optional<EntryKind>, 2>>
        m_kindsBelow;
};

}  // namespace tulvex
