/*
 * Shows a file system as it would look after a run of changes, keeping them as nodes in m_nodes
 * instead of passing them to the layer below. A lookup resolves the path, asks find() for a node,
 * and turns to the layer below only when there is none; a Deleted node hides a name that still
 * exists there. Operations that change something do their checks first and then go through
 * store(), which also records the state at the newest mark. From those records and the layer
 * below, the change lists are computed. Answers from below are cached until mark() drops them.
 */
#include "preview/overlay_file_system.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "platform/long_path.h"
#include "platform/name_case.h"
#include "platform/paths.h"
#include "platform/run_error.h"
#include "platform/text.h"

namespace tulvex {

namespace fs = std::filesystem;

namespace {

// The internal path text of a native path, for handing it to the layer below.
std::string InternalOf(const fs::path& native) {
    const std::u8string text = native.u8string();
    return InternalPath(std::string(text.begin(), text.end()));
}

// The char8_t bytes that u8string() gives are copied unchanged into a plain string.
std::string NameText(const fs::path& name) {
    const std::u8string text = name.u8string();
    return std::string(text.begin(), text.end());
}

// Names of this layer's own that the first-match query leaves out, as the
// real file systems do for theirs.
bool IsHiddenName(const std::string& name) { return name.empty() || name[0] == '.'; }

// Shares the content with the node in m_nodes, so what is written shows through the view at once,
// and the writer stays valid when the node is replaced or deleted.
class ContentOutputFile final : public OutputFile {
public:
    explicit ContentOutputFile(std::shared_ptr<StoredContent> content) : m_content(std::move(content)) {}

    void write(const char* data, std::size_t size) override { m_content->append(data, size); }
    void sync() override {}
    void close() override { m_content->seal(); }

private:
    std::shared_ptr<StoredContent> m_content;
};

// Whether two contents hold the same bytes, read block by block.
bool SameBytes(StoredContent& a, StoredContent& b) {
    // Different sizes settle the matter without reading anything.
    if (a.size() != b.size()) return false;
    const auto first = a.open();
    const auto second = b.open();
    std::string blockA(64 * 1024, '\0');
    std::string blockB(64 * 1024, '\0');
    for (;;) {
        const std::size_t n = first->read(blockA.data(), blockA.size());
        std::size_t m = 0;
        // A read may give less than asked for, so the second content is read until it has as many
        // bytes as the first gave. If the first gives 65536 and the second 40000, the next round
        // asks for 25536 more.
        while (m < n) {
            const std::size_t got = second->read(blockB.data() + m, n - m);
            if (got == 0) return false;
            m += got;
        }
        // The first content is at its end; the two are equal only if the second has no further
        // byte either.
        if (n == 0) return second->read(blockB.data(), 1) == 0;
        if (std::memcmp(blockA.data(), blockB.data(), n) != 0) return false;
    }
}

// Whether `after` holds what `before` held; `key` names the file, whose
// content below a rewrite may be known to equal or not.
bool SameContent(const std::shared_ptr<StoredContent>& before, const std::shared_ptr<StoredContent>& after,
                 const std::string& key) {
    // Two missing sides are equal, as for a file made and removed again. One missing side is a
    // creation or a deletion.
    if (!before || !after) return !before && !after;
    if (before == after) return true;
    // What a rewrite knows is relative to the file below, so it counts only when `before` is that
    // very file. If neither answer is known, the bytes are compared.
    if (before->isBelowFile(key)) {
        if (after->isCopyOfBelow(key)) return true;
        if (after->differsFromBelow(key)) return false;
    }
    return SameBytes(*before, *after);
}

}  // namespace

// The layer below must outlive this object. `rewriteFrom` is the length from which openRead
// remembers a file as a likely source of the next one written.
OverlayFileSystem::OverlayFileSystem(FileSystem& below, std::uint64_t rewriteFrom)
    : m_below(below), m_rewriteFrom(rewriteFrom) {}

OverlayFileSystem::~OverlayFileSystem() = default;

// Different spellings of one path must give one key, as nodes are found by it alone. Trailing
// slashes go, so "/w/a/" and "/w/a" agree, while "/" and "C:/" keep theirs because they name
// roots.
OverlayFileSystem::Key OverlayFileSystem::KeyOf(const fs::path& native) {
    std::error_code ec;
    std::string key = NameText(AbsoluteNormalPath(native, ec).generic_u8string());
    while (key.size() > 1 && key.back() == '/' && key[key.size() - 2] != ':') key.pop_back();
#ifdef _WIN32
    // Names differ only in letter case there, as the real file system sees them.
    key = FoldedName(key);
#endif
    return key;
}

// Remembers the answer for each path as spelled, in one slot for links kept and one for links
// followed. Until mark() clears the cache, a change made below in the meantime may go unseen. If
// the question raises an error, the slot stays empty and is asked again.
EntryKind OverlayFileSystem::kindBelow(const fs::path& native, Links links) const {
    std::optional<EntryKind>& known = m_kindsBelow[native.native()][links == Links::Kept ? 0 : 1];
    if (!known) known = m_below.entryKind(InternalOf(native), links);
    return *known;
}

// Links are kept here, so a link whose target is gone still counts as an existing name.
bool OverlayFileSystem::existsBelow(const fs::path& native) const {
    return kindBelow(native, Links::Kept) != EntryKind::Missing;
}

// Links are followed here, so a link to a folder counts as a folder.
bool OverlayFileSystem::isFolderBelow(const fs::path& native) const {
    return kindBelow(native, Links::Followed) == EntryKind::Folder;
}

bool OverlayFileSystem::isRegularBelow(const fs::path& native) const {
    return kindBelow(native, Links::Followed) == EntryKind::File;
}

// Null means that this layer holds nothing about the name and the layer below decides. A deleted
// name gives a node, not null, so callers must look at its kind.
OverlayFileSystem::Node* OverlayFileSystem::find(const fs::path& native) {
    const auto it = m_nodes.find(KeyOf(native));
    return it == m_nodes.end() ? nullptr : &it->second;
}

const OverlayFileSystem::Node* OverlayFileSystem::find(const fs::path& native) const {
    const auto it = m_nodes.find(KeyOf(native));
    return it == m_nodes.end() ? nullptr : &it->second;
}

bool OverlayFileSystem::exists(const fs::path& native) const {
    if (const Node* node = find(native)) return node->kind != Node::Kind::Deleted;
    return existsBelow(native);
}

bool OverlayFileSystem::isFolder(const fs::path& native) const {
    if (native.empty()) return true;  // the current folder
    // Any node settles the question: a file or a deleted name here is no folder, whatever lies
    // below.
    if (const Node* node = find(native)) return node->kind == Node::Kind::Folder;
    return isFolderBelow(native);
}

std::vector<FolderEntry> OverlayFileSystem::entriesIn(const fs::path& folder,
                                                      const std::function<bool(const FolderEntry&)>& wanted) const {
    // The empty path stands for the current folder and is spelled "." so that names can be joined
    // to it and a key made from it.
    const fs::path listed = folder.empty() ? fs::path(".") : folder;
    std::vector<FolderEntry> entries;
    // The names below that this layer has not deleted; each look at this
    // layer costs a key, so only the wanted ones are looked up.
    for (auto& entry : m_below.folderEntries(InternalOf(listed))) {
        if (!wanted(entry)) continue;
        const Node* node = find(listed / fs::path(std::u8string(entry.name.begin(), entry.name.end())));
        if (node && node->kind == Node::Kind::Deleted) continue;
        entries.push_back(std::move(entry));
    }
    // Names this layer added: its entries directly inside the folder.
    const Key prefix = KeyOf(listed) + (KeyOf(listed).ends_with('/') ? "" : "/");
    // The keys are sorted, so all those below the folder stand together from the prefix on. They
    // include deeper ones: for "/w/", the key "/w/a/b" leaves "a/b", whose slash shows that it is
    // not directly inside.
    for (auto it = m_nodes.lower_bound(prefix); it != m_nodes.end() && it->first.starts_with(prefix); ++it) {
        const std::string rest = it->first.substr(prefix.size());
        // The rest is empty when the root is listed and has a node itself, because its key equals
        // the prefix.
        if (rest.empty() || rest.find('/') != std::string::npos || it->second.kind == Node::Kind::Deleted) continue;
        FolderEntry entry;
        entry.name = NameText(it->second.path.filename());
        entry.hidden = IsHiddenName(entry.name);
        // A name that also exists below was handled by the loop above; adding it here would list
        // it twice.
        if (wanted(entry) && !existsBelow(it->second.path)) entries.push_back(std::move(entry));
    }
    return entries;
}

// The line feed separates the folder's key from the folded name. findIgnoringCase puts the same
// form together by hand, so the two must change together.
std::string OverlayFileSystem::FoldIndex(const Key& folderKey, const std::string& name) {
    return folderKey + '\n' + FoldedName(name);
}

// Reads a folder below once and groups its names by their folded form. Null means that it could
// not be read; that answer is kept too, until mark() clears it.
const OverlayFileSystem::NamesByFold* OverlayFileSystem::namesBelow(const fs::path& folder,
                                                                    const Key& folderKey) const {
    auto [it, added] = m_belowFolders.try_emplace(folderKey);
    if (added) {
        try {
            // The map is filled on the side and assigned when complete, so an error halfway leaves
            // no partial list behind.
            NamesByFold names;
            for (auto& entry : m_below.folderEntries(InternalOf(folder))) {
                std::string folded = FoldedName(entry.name);
                names[std::move(folded)].push_back(std::move(entry.name));
            }
            it->second = std::move(names);
        } catch (const RunError&) {
            // As on the disk: a folder that may not be read (only searched)
            // finds its names as written.
        }
    }
    return it->second ? &*it->second : nullptr;
}

// Finds the spelling under which the view holds a name, or "" when there is none. A folder whose
// names below could not be listed also gives "".
std::string OverlayFileSystem::findIgnoringCase(const fs::path& folder, const std::string& name) const {
    const fs::path listed = folder.empty() ? fs::path(".") : folder;
    const Key folderKey = KeyOf(listed);
    const NamesByFold* below = namesBelow(listed, folderKey);
    if (!below) return {};
    const std::string wanted = FoldedName(name);
    std::optional<std::string> best;
    // Of several names that differ only in case, the smallest in byte order wins, so the result
    // does not hang on the order of listing: "README" comes before "Readme", as "E" sorts before
    // "e".
    const auto consider = [&best](const std::string& found) {
        if (!best || found < *best) best = found;
    };
    // The names below that this layer has not deleted, then the ones it added.
    if (const auto it = below->find(wanted); it != below->end()) {
        for (const std::string& entry : it->second) {
            const Node* node = find(listed / fs::path(std::u8string(entry.begin(), entry.end())));
            if (!node || node->kind != Node::Kind::Deleted) consider(entry);
        }
    }
    if (const auto it = m_ownByFold.find(folderKey + '\n' + wanted); it != m_ownByFold.end()) {
        // A key stays in this index when its name is deleted, hence the test of the kind. at()
        // relies on index and nodes being kept in step: store() adds to both and mark() removes
        // from both.
        for (const Key& key : it->second) {
            const Node& node = m_nodes.at(key);
            if (node.kind != Node::Kind::Deleted && !existsBelow(node.path)) consider(NameText(node.path.filename()));
        }
    }
    return best ? *best : std::string();
}

// The case-insensitive search is given this view's own lookups, so it passes over names deleted
// here and finds those added here.
fs::path OverlayFileSystem::resolve(const std::string& internal) const {
#ifdef _WIN32
    return NativePath(internal);
#else
    return ResolveIgnoringCase(
        internal, [this](const fs::path& p) { return exists(p); },
        [this](const fs::path& folder, const std::string& name) { return findIgnoringCase(folder, name); });
#endif
}

// Raises in either case and does not return, which the switch statements that end in it rely on. A
// file missing from an existing folder is FileNotFound; if the folder itself is missing, it is
// PathNotFound.
void OverlayFileSystem::raiseMissing(const fs::path& native) const {
    const fs::path parent = native.parent_path();
    if (parent.empty() || isFolder(parent)) RaiseError(err::FileNotFound);
    RaiseError(err::PathNotFound);
}

// Every change to the view goes through here. It checks nothing itself: the callers have already
// made sure that the name may be written, removed or created.
void OverlayFileSystem::store(const fs::path& native, Node node) {
    const Key key = KeyOf(native);
    const auto it = m_nodes.find(key);
    // The first name a file was met under stays its name, as a rename over an
    // existing file keeps the directory entry's spelling on a folding system.
    node.path = it != m_nodes.end() ? it->second.path : fs::path(std::u8string(key.begin(), key.end()));
    // Its first change since the newest mark keeps what it was at the mark.
    if (it != m_nodes.end() && it->second.markNumber == m_mark) {
        // For a second change since the mark, the saved state is carried over. If a file held A at
        // the mark and then got B and C, storing C must still keep A, not B.
        node.existedAtMark = it->second.existedAtMark;
        node.kindAtMark = it->second.kindAtMark;
        node.contentAtMark = std::move(it->second.contentAtMark);
    } else {
        // This tells whether the layer had a node at the mark, not whether the file existed. When
        // false, contentChangesSince takes the earlier state from the layer below.
        node.existedAtMark = it != m_nodes.end();
        if (node.existedAtMark) {
            node.kindAtMark = it->second.kind;
            node.contentAtMark = it->second.content;
        }
        // Reached once per key between two marks, because the number set below sends later changes
        // into the other branch. So m_changed holds no duplicates.
        m_changed.push_back(key);
    }
    node.markNumber = m_mark;
#ifdef _WIN32
    // The key is folded on Windows, so a new node takes its spelling from the path as given.
    if (it == m_nodes.end()) {
        std::error_code ec;
        node.path = AbsoluteNormalPath(native, ec);
    }
#endif
    // This must come before the node is moved into the map, as it still reads node.path. Only a
    // new key is added, so that the index lists each one once.
    if (it == m_nodes.end())
        m_ownByFold[FoldIndex(KeyOf(node.path.parent_path()), NameText(node.path.filename()))].push_back(key);
    m_nodes[key] = std::move(node);
}

std::shared_ptr<StoredContent> OverlayFileSystem::belowContent(const fs::path& native) {
    return StoredContent::Below(m_below, InternalOf(native), KeyOf(native));
}

// A node's content comes from this layer, even while a file of that name below holds something
// else.
std::unique_ptr<InputFile> OverlayFileSystem::openRead(const std::string& path) {
    const fs::path native = resolve(path);
    if (path.empty()) RaiseError(err::FileNotFound);
    if (const Node* node = find(native)) {
        switch (node->kind) {
        case Node::Kind::File: return node->content->open();
        case Node::Kind::Folder: RaiseError(err::PathFileAccess);
        case Node::Kind::Deleted: raiseMissing(native);
        }
    }
    if (!existsBelow(native)) raiseMissing(native);
    auto file = m_below.openRead(InternalOf(native));
    // Only the latest file read from below is remembered, and reading a shorter one forgets it.
    // storeEmptyFile uses it as the guess for what is about to be copied or rewritten.
    m_lastRead = file->length() >= m_rewriteFrom ? native : fs::path();
    return file;
}

std::unique_ptr<OutputFile> OverlayFileSystem::openWrite(const std::string& path) {
    const fs::path native = resolve(path);
    if (path.empty()) RaiseError(err::BadFileNameOrNumber);
    // A node decides whether the name exists, and without one the layer below does. A deleted name
    // takes the other branch and needs only its folder.
    if (const Node* node = find(native); node ? node->kind != Node::Kind::Deleted : existsBelow(native)) {
        if (isFolder(native)) RaiseError(err::PathFileAccess);
        if (node ? node->readOnly : m_below.isReadOnly(InternalOf(native))) RaiseError(err::PathFileAccess);
        // As on the disk: a name below that is no ordinary file (a link, a pipe) is not written.
        if (!node && kindBelow(native, Links::Kept) != EntryKind::File) RaiseError(err::PathFileAccess);
    } else if (!isFolder(native.parent_path())) {
        RaiseError(err::PathNotFound);
    }

    // Opening for writing empties the file at once, as the real one does.
    return storeEmptyFile(native);
}

// Refuses every name the view holds. A name deleted here is free again, even if the file still
// exists below.
std::unique_ptr<OutputFile> OverlayFileSystem::createNew(const std::string& path) {
    const fs::path native = resolve(path);
    if (path.empty()) RaiseError(err::BadFileNameOrNumber);
    const Node* node = find(native);
    // A dangling link below is a name too, as the disk sees it.
    if (node ? node->kind != Node::Kind::Deleted : existsBelow(native)) RaiseError(err::FileAlreadyExists);
    if (!isFolder(native.parent_path())) RaiseError(err::PathNotFound);
    return storeEmptyFile(native);
}

std::unique_ptr<OutputFile> OverlayFileSystem::storeEmptyFile(const fs::path& native) {
    Node fresh;
    fresh.kind = Node::Kind::File;
    // Written right after a file below was opened for reading, the file is
    // most likely its copy or its rewrite (checked as it is written). Only
    // a file the view has left as it is below can serve.
    if (!m_lastRead.empty() && !find(m_lastRead)) {
        try {
            fresh.content = StoredContent::RewriteOf(m_below, InternalOf(m_lastRead), KeyOf(m_lastRead));
        } catch (const RunError&) {
            // Gone meanwhile: plain bytes then.
        }
    }
    // Reached without content when no large file was read before, when that file has a node by
    // now, or when it could not be used.
    if (!fresh.content) fresh.content = std::make_shared<StoredContent>();
    // A second share is taken for the writer, since the node is moved away in the next step.
    auto content = fresh.content;
    // Storing comes after the look for m_lastRead above: when a file is rewritten under its own
    // name, its new node would make that test fail.
    store(native, std::move(fresh));
    return std::make_unique<ContentOutputFile>(std::move(content));
}

// Unlike entriesIn, this drops every name below that has a node, whatever its kind; the second
// loop brings back those that are files. A file changed here is thus listed once, and a deleted
// one not at all.
std::vector<std::string> OverlayFileSystem::namesStartingWith(const std::string& folder, std::string_view prefix) {
    const fs::path listed = folder.empty() ? fs::path(".") : resolve(folder);
    std::vector<std::string> names;
    // Names below that this layer has not touched, then its own files.
    for (auto& name : m_below.namesStartingWith(folder, prefix))
        if (!find(listed / fs::path(std::u8string(name.begin(), name.end())))) names.push_back(std::move(name));
    const Key inside = KeyOf(listed) + (KeyOf(listed).ends_with('/') ? "" : "/");
    for (auto it = m_nodes.lower_bound(inside); it != m_nodes.end() && it->first.starts_with(inside); ++it) {
        const std::string rest = it->first.substr(inside.size());
        if (rest.empty() || rest.find('/') != std::string::npos || it->second.kind != Node::Kind::File) continue;
        std::string name = NameText(it->second.path.filename());
        if (std::string_view(name).starts_with(prefix)) names.push_back(std::move(name));
    }
    return names;
}

// The target is checked first, so an existing target is reported even when the source is missing,
// and moving a file to its own name is refused.
void OverlayFileSystem::moveToNewName(const std::string& from, const std::string& to) {
    if (exists(resolve(to))) RaiseError(err::FileAlreadyExists);
    replaceFile(from, to);
}

// Any node ends the search here, a deleted one included, so that a link below is not followed once
// this layer has replaced or removed it.
std::string OverlayFileSystem::finalTarget(const std::string& path) {
    // This layer makes no links: a name it holds is itself.
    if (path.empty() || find(resolve(path))) return path;
    return m_below.finalTarget(path);
}

// A folder is reported as FileNotFound here, while openRead answers PathFileAccess for one.
std::uint64_t OverlayFileSystem::fileLength(const std::string& path) {
    const fs::path native = resolve(path);
    if (path.empty()) RaiseError(err::FileNotFound);
    if (const Node* node = find(native)) {
        switch (node->kind) {
        case Node::Kind::File: return node->content->size();
        case Node::Kind::Folder: RaiseError(err::FileNotFound);
        case Node::Kind::Deleted: raiseMissing(native);
        }
    }
    if (!existsBelow(native)) raiseMissing(native);
    return m_below.fileLength(InternalOf(native));
}

void OverlayFileSystem::removeFile(const std::string& path) {
    const fs::path native = resolve(path);
    if (path.empty()) RaiseError(err::FileNotFound);
    if (Node* node = find(native)) {
        switch (node->kind) {
        case Node::Kind::File:
            if (node->readOnly) RaiseError(err::PathFileAccess);
            break;
        case Node::Kind::Folder: RaiseError(err::FileNotFound);
        case Node::Kind::Deleted: raiseMissing(native);
        }
    } else {
        // Links are kept, because removing a link removes the link and not its target. For the
        // same reason the read-only test below leaves links out.
        const EntryKind kind = kindBelow(native, Links::Kept);
        if (kind == EntryKind::Missing) raiseMissing(native);
        if (kind == EntryKind::Folder) RaiseError(err::FileNotFound);
        if (kind != EntryKind::Link && m_below.isReadOnly(InternalOf(native))) RaiseError(err::PathFileAccess);
    }
    // A Deleted node is stored even for a file that existed only in this layer; the next mark()
    // drops such leftovers.
    Node gone;
    gone.kind = Node::Kind::Deleted;
    store(native, std::move(gone));
}

// Makes one level only: the parent must be there already, and any existing name, file or folder,
// is refused.
void OverlayFileSystem::makeFolder(const std::string& path) {
    const fs::path native = resolve(path);
    if (path.empty()) RaiseError(err::PathNotFound);
    if (exists(native)) RaiseError(err::PathFileAccess);
    if (!isFolder(native.parent_path())) RaiseError(err::PathNotFound);
    Node folder;
    folder.kind = Node::Kind::Folder;
    store(native, std::move(folder));
}

// Returns the name alone, without its folder. No match, a missing folder and an unreadable one all
// give "".
std::string OverlayFileSystem::firstMatch(const std::string& pattern) {
    const std::string folder = FolderOf(pattern);
    const std::string mask = NameOf(pattern);
    const fs::path nativeFolder = folder.empty() ? fs::path() : resolve(folder);
    if (!isFolder(nativeFolder)) return {};
    std::vector<std::string> names;
    // Taken literally, "*.*" would demand a dot and miss a name such as "Makefile"; here it stands
    // for all names.
    const char* wanted = mask == "*.*" ? "*" : mask.c_str();
    std::vector<FolderEntry> matches;
    try {
        matches = entriesIn(
            nativeFolder, [wanted](const FolderEntry& e) { return !e.hidden && MatchesMask(e.name.c_str(), wanted); });
    } catch (const RunError&) {
        return {};  // as the disk answers for a folder that may not be read
    }
    for (auto& entry : matches) names.push_back(std::move(entry.name));
    // Sorting makes the first match independent of the order in which the layers list their names.
    std::sort(names.begin(), names.end());
    const fs::path base = nativeFolder.empty() ? fs::path(".") : nativeFolder;
    for (const auto& name : names) {
        const fs::path native = base / fs::path(std::u8string(name.begin(), name.end()));
        const Node* node = find(native);
        // Folders can match the mask but are passed over. The kind is asked in sorted order, so
        // the questions stop at the first file.
        if (node ? node->kind == Node::Kind::File : isRegularBelow(native)) return name;
    }
    return {};
}

void OverlayFileSystem::replaceFile(const std::string& from, const std::string& to) {
    const fs::path nativeFrom = resolve(from);
    const fs::path nativeTo = resolve(to);
    const Node* target = find(nativeTo);
    const bool targetExists = exists(nativeTo);
    if (targetExists) {
        if (isFolder(nativeTo)) RaiseError(err::PathFileAccess);
        if (target ? target->readOnly : m_below.isReadOnly(InternalOf(nativeTo))) RaiseError(err::PathFileAccess);
    }
    // Both names are one file, so nothing moves. Going on would store the file and then mark the
    // same key as deleted, losing it.
    if (KeyOf(nativeFrom) == KeyOf(nativeTo)) {
        if (!exists(nativeFrom)) raiseMissing(nativeFrom);
        return;
    }

    Node moved;
    moved.kind = Node::Kind::File;
    if (const Node* source = find(nativeFrom)) {
        if (source->kind == Node::Kind::Deleted) raiseMissing(nativeFrom);
        if (source->kind == Node::Kind::Folder) RaiseError(err::PathFileAccess);
        // The content is shared, not copied, so a move costs the same for any size.
        moved.content = source->content;
        moved.readOnly = source->readOnly;
    } else {
        if (!existsBelow(nativeFrom)) raiseMissing(nativeFrom);
        moved.content = belowContent(nativeFrom);
        moved.readOnly = m_below.isReadOnly(InternalOf(nativeFrom));
    }
    // The file takes over the permission bits of the one it replaces.
    if (targetExists) moved.readOnly = false;
    // The checks that can refuse the move all come before this first store, so a refused move
    // leaves the view as it was.
    store(nativeTo, std::move(moved));
    Node gone;
    gone.kind = Node::Kind::Deleted;
    store(nativeFrom, std::move(gone));
}

// A deleted name or a folder held here is never read-only, whatever the layer below says of that
// name.
bool OverlayFileSystem::isReadOnly(const std::string& path) {
    const fs::path native = resolve(path);
    if (const Node* node = find(native)) return node->kind == Node::Kind::File && node->readOnly;
    return m_below.isReadOnly(InternalOf(native));
}

// Takes the name as written, without the case-insensitive search of resolve(). `links` matters
// only for names below, because the nodes of this layer are no links.
EntryKind OverlayFileSystem::entryKind(const std::string& path, Links links) {
    if (path.empty()) return EntryKind::Missing;
    const fs::path native = NativePathAsWritten(path);
    if (const Node* node = find(native)) {
        switch (node->kind) {
        case Node::Kind::File: return EntryKind::File;
        case Node::Kind::Folder: return EntryKind::Folder;
        case Node::Kind::Deleted: return EntryKind::Missing;
        }
    }
    return kindBelow(native, links);
}

// A missing folder, or a file named as one, gives an empty list. Hidden names are included, unlike
// in firstMatch.
std::vector<FolderEntry> OverlayFileSystem::folderEntries(const std::string& folder) {
    const fs::path native = folder.empty() ? fs::path() : NativePathAsWritten(folder);
    if (!isFolder(native)) return {};
    return entriesIn(native, [](const FolderEntry&) { return true; });
}

void OverlayFileSystem::syncFolder([[maybe_unused]] const std::string& folder) {
#ifdef _WIN32
    // Nothing to flush or to check there: renames are written through.
#else
    const fs::path native = folder.empty() ? fs::path() : resolve(folder);
    // The changes are not on the disk, so there is nothing to flush; only the errors of the real
    // call are kept.
    if (isFolder(native)) return;
    // What opening a missing folder, or a file as a folder, raises.
    const fs::path named = native.has_filename() ? native : native.parent_path();
    // A name with a trailing slash has no file name part, so "a/b/" is asked about as "a/b". If
    // something other than a folder is there, it is PathNotFound, otherwise FileNotFound.
    RaiseError(exists(named) ? err::PathNotFound : err::FileNotFound);
#endif
}

// Reads both sides into memory as a whole. A null pointer means that the file did not exist on
// that side, which differs from an empty file.
OverlayFileSystem::FileChange OverlayFileSystem::Materialized(const ContentChange& change) {
    FileChange out;
    out.path = change.path;
    if (change.before) out.before = std::make_shared<const std::string>(change.before->bytes());
    if (change.after) out.after = std::make_shared<const std::string>(change.after->bytes());
    return out;
}

std::vector<OverlayFileSystem::FileChange> OverlayFileSystem::changedFiles() {
    std::vector<FileChange> changes;
    for (const auto& change : contentChanges()) changes.push_back(Materialized(change));
    return changes;
}

// Compares each node with the layer below, in key order. Folders are left out; createdFolders
// reports the new ones.
std::vector<OverlayFileSystem::ContentChange> OverlayFileSystem::contentChanges() {
    std::vector<ContentChange> changes;
    for (const auto& [key, node] : m_nodes) {
        if (node.kind == Node::Kind::Folder) continue;
        const fs::path& native = node.path;
        ContentChange change;
        change.path = native;
        if (isRegularBelow(native)) change.before = belowContent(native);
        if (node.kind == Node::Kind::File) change.after = node.content;
        // Drops files that ended up as they were: one written back with equal bytes, or one
        // created here and deleted again, where both sides are missing.
        if (SameContent(change.before, change.after, key)) continue;
        changes.push_back(std::move(change));
    }
    return changes;
}

// Starts a new interval for contentChangesSince. Only the newest mark keeps its earlier states, so
// taking one gives up those of the mark before.
OverlayFileSystem::Mark OverlayFileSystem::mark() {
    for (const Key& key : m_changed) {
        const auto it = m_nodes.find(key);
        if (it == m_nodes.end()) continue;
        // What the names were at the mark before is no longer asked for; a
        // name deleted here that the layer below does not have either (a
        // temporary file of the run) is as if this layer never had it.
        it->second.contentAtMark.reset();
        if (it->second.kind == Node::Kind::Deleted && !existsBelow(it->second.path)) {
            const auto named =
                m_ownByFold.find(FoldIndex(KeyOf(it->second.path.parent_path()), NameText(it->second.path.filename())));
            if (named != m_ownByFold.end()) {
                // The index entry must go with its node, or findIgnoringCase would look up a key
                // that no longer exists.
                std::erase(named->second, key);
                if (named->second.empty()) m_ownByFold.erase(named);
            }
            m_nodes.erase(it);
        }
    }
    m_changed.clear();
    // From here on the layer below is asked anew, so changes made there since the last mark come
    // into sight.
    m_kindsBelow.clear();
    m_belowFolders.clear();
    // The higher number makes the saved state of every remaining node out of date, so its next
    // change records a fresh one in store().
    return {++m_mark};
}

std::vector<OverlayFileSystem::FileChange> OverlayFileSystem::changesSince(const Mark& since) {
    std::vector<FileChange> changes;
    for (const auto& change : contentChangesSince(since)) changes.push_back(Materialized(change));
    return changes;
}

std::vector<OverlayFileSystem::ContentChange> OverlayFileSystem::contentChangesSince(const Mark& since) {
    // States are kept for the newest mark only. For an older mark, or number 0, the answer is the
    // full difference from the layer below.
    if (since.number == 0 || since.number != m_mark) return contentChanges();
    // Sorted by key, so that the changes come in the same order as from contentChanges.
    std::vector<Key> keys = m_changed;
    std::sort(keys.begin(), keys.end());
    std::vector<ContentChange> changes;
    for (const Key& key : keys) {
        // at() finds each key, because nodes are erased only in mark(), which empties m_changed as
        // well.
        const Node& node = m_nodes.at(key);
        if (node.kind == Node::Kind::Folder) continue;
        ContentChange change;
        change.path = node.path;
        // Without a node at the mark, the file was then as it is below. With one, the saved state
        // counts: for a name deleted before the mark and written after it, `before` stays empty
        // and the file is reported as new.
        if (!node.existedAtMark) {
            if (isRegularBelow(node.path)) change.before = belowContent(node.path);
        } else if (node.kindAtMark == Node::Kind::File) {
            change.before = node.contentAtMark;
        }
        if (node.kind == Node::Kind::File) change.after = node.content;
        if (!SameContent(change.before, change.after, key)) changes.push_back(std::move(change));
    }
    return changes;
}

// Gives the spelling that the change lists use for this file, so that a caller can find its entry
// there.
fs::path OverlayFileSystem::changePath(const std::string& internal) const {
    const fs::path native = resolve(internal);
    if (const Node* node = find(native)) return node->path;
    std::error_code ec;
    return AbsoluteNormalPath(native, ec);
}

// In key order a folder comes before what lies inside it, as "/w/a" sorts before "/w/a/b", so the
// folders can be created in the order given.
std::vector<fs::path> OverlayFileSystem::createdFolders() const {
    std::vector<fs::path> folders;
    for (const auto& [key, node] : m_nodes) {
        if (node.kind == Node::Kind::Folder && !isFolderBelow(node.path)) folders.push_back(node.path);
    }
    return folders;
}

}  // namespace tulvex
