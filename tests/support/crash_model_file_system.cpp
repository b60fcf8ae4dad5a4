/*
 * Keeps a file system in memory and computes what a crash could leave of it. Each node holds a
 * live state, which reads and lookups see, and a durable one, which flushes bring up to date:
 * sync() for a file's data, syncFolder() for a folder's names. Name changes go through change(),
 * which applies them live and queues them in the folder until its flush. Every such step ends in
 * changed(), which calls the observer. forEachCrashState() lists the trees that the durable state
 * plus parts of the queues can give.
 */
#include "support/crash_model_file_system.h"

#include <algorithm>
#include <cstring>

#include "platform/run_error.h"
#include "platform/text.h"

namespace tulvex::test {

// The maps give the index in m_nodes for each name. The data strings matter for files, the maps
// and pending for folders; pending holds the name changes since the folder's last effective flush,
// oldest first.
struct CrashModelFileSystem::Node {
    bool folder = false;
    std::string data;
    std::string durableData;
    std::map<std::string, int> entries;
    std::map<std::string, int> durableEntries;
    std::vector<NameChange> pending;
};

namespace {

// Empty and "." parts vanish and ".." drops the part before it, or nothing at the top:
// "\a\.\b\..\c" gives a, c. A drive such as "C:" is a part like the others.
std::vector<std::string> Components(const std::string& path) {
    std::vector<std::string> parts;
    std::string part;
    auto take = [&] {
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        part.clear();
    };
    for (const char c : path) {
        if (c == '\\')
            take();
        else
            part += c;
    }
    take();
    return parts;
}

// Reads from its own copy of the data, so later writes to the file do not show; read() returns 0
// at the end.
class ModelInput final : public InputFile {
public:
    explicit ModelInput(std::string data) : m_data(std::move(data)) {}
    std::size_t read(char* buffer, std::size_t size) override {
        const std::size_t n = std::min(size, m_data.size() - m_pos);
        std::memcpy(buffer, m_data.data() + m_pos, n);
        m_pos += n;
        return n;
    }
    std::uint64_t length() const override { return m_data.size(); }

private:
    std::string m_data;
    std::size_t m_pos = 0;
};

}  // namespace

// Holds the node, not the path, so writing goes on after a rename or removal. It refers to the
// file system, which must outlive it.
class ModelOutput final : public OutputFile {
public:
    ModelOutput(CrashModelFileSystem& files, std::shared_ptr<CrashModelFileSystem::Node> node)
        : m_files(files), m_node(std::move(node)) {}
    void write(const char* data, std::size_t size) override {
        m_node->data.append(data, size);
        m_files.changed();
    }
    void sync() override {
        // Gives the caller no sign; durableData keeps the state of the last effective flush.
        if (m_files.ignoreFileFlushes) return;
        m_node->durableData = m_node->data;
        m_files.changed();
    }
    void close() override {}

private:
    CrashModelFileSystem& m_files;
    std::shared_ptr<CrashModelFileSystem::Node> m_node;
};

CrashModelFileSystem::CrashModelFileSystem(std::string root, const Tree& tree) : m_root(std::move(root)) {
    newNode(true);
    // Puts the starting tree into the live and the durable state alike, with no pending changes
    // and no call of the observer; folders on the way are made as needed.
    auto makeDurable = [this](const std::string& path, bool folder, const std::string& data) {
        int at = 0;
        const auto parts = Components(path);
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const bool last = i + 1 == parts.size();
            auto it = m_nodes[at]->entries.find(parts[i]);
            if (it == m_nodes[at]->entries.end()) {
                const int made = newNode(!last || folder);
                m_nodes[at]->entries[parts[i]] = made;
                m_nodes[at]->durableEntries[parts[i]] = made;
                it = m_nodes[at]->entries.find(parts[i]);
            }
            at = it->second;
        }
        if (!folder) m_nodes[at]->data = m_nodes[at]->durableData = data;
    };
    makeDurable(m_root, true, {});
    for (const auto& [path, data] : tree) makeDurable(m_root + path, path.ends_with('\\'), data);
}

CrashModelFileSystem::~CrashModelFileSystem() = default;

// No method here erases a node, so an index stays valid in durable entries and pending changes
// after the live name is gone.
int CrashModelFileSystem::newNode(bool folder) {
    m_nodes.push_back(std::make_shared<Node>());
    m_nodes.back()->folder = folder;
    return static_cast<int>(m_nodes.size()) - 1;
}

// Starts at node 0 and returns -1 for a missing name or a path leading through a file; letter case
// counts.
int CrashModelFileSystem::find(const std::string& path) const {
    int at = 0;
    for (const auto& part : Components(path)) {
        if (!m_nodes[at]->folder) return -1;
        const auto it = m_nodes[at]->entries.find(part);
        if (it == m_nodes[at]->entries.end()) return -1;
        at = it->second;
    }
    return at;
}

// The name itself need not exist; the index is -1 when the folder is missing or is a file.
std::pair<int, std::string> CrashModelFileSystem::parentOf(const std::string& path) const {
    auto parts = Components(path);
    if (parts.empty()) return {-1, {}};
    std::string name = parts.back();
    parts.pop_back();
    std::string folder;
    for (const auto& part : parts) folder += "\\" + part;
    const int node = find(folder);
    return {node >= 0 && m_nodes[node]->folder ? node : -1, name};
}

void CrashModelFileSystem::changed() {
    ++m_changes;
    if (m_observer) m_observer();
}

// The edits of one NameChange count as reaching the disk together or not at all; a negative id
// removes the name.
void CrashModelFileSystem::change(int folder, NameChange names) {
    Node& node = *m_nodes[folder];
    for (const auto& [name, id] : names.edits) {
        if (id < 0)
            node.entries.erase(name);
        else
            node.entries[name] = id;
    }
    node.pending.push_back(std::move(names));
    changed();
}

std::unique_ptr<InputFile> CrashModelFileSystem::openRead(const std::string& path) {
    const int node = find(path);
    if (node < 0) RaiseError(parentOf(path).first < 0 ? err::PathNotFound : err::FileNotFound);
    if (m_nodes[node]->folder) RaiseError(err::PathFileAccess);
    return std::make_unique<ModelInput>(m_nodes[node]->data);
}

std::unique_ptr<OutputFile> CrashModelFileSystem::openWrite(const std::string& path) {
    const int node = find(path);
    if (node >= 0) {
        if (m_nodes[node]->folder) RaiseError(err::PathFileAccess);
        // Truncates the live data only; until a sync, a crash still leaves the content last
        // flushed.
        m_nodes[node]->data.clear();
        changed();
        return std::make_unique<ModelOutput>(*this, m_nodes[node]);
    }
    return createNew(path);
}

std::unique_ptr<OutputFile> CrashModelFileSystem::createNew(const std::string& path) {
    const auto [folder, name] = parentOf(path);
    if (folder < 0) RaiseError(err::PathNotFound);
    if (m_nodes[folder]->entries.contains(name)) RaiseError(err::FileAlreadyExists);
    const int made = newNode(false);
    // The new file's durable data is empty, so until the file is synced a crash state may show the
    // name with no content.
    change(folder, {{{name, made}}});
    return std::make_unique<ModelOutput>(*this, m_nodes[made]);
}

std::uint64_t CrashModelFileSystem::fileLength(const std::string& path) {
    const int node = find(path);
    if (node < 0) RaiseError(parentOf(path).first < 0 ? err::PathNotFound : err::FileNotFound);
    if (m_nodes[node]->folder) RaiseError(err::FileNotFound);
    return m_nodes[node]->data.size();
}

bool CrashModelFileSystem::isFile(const std::string& path) {
    const int node = find(path);
    return node >= 0 && !m_nodes[node]->folder;
}

void CrashModelFileSystem::removeFile(const std::string& path) {
    const auto [folder, name] = parentOf(path);
    const int node = find(path);
    if (node < 0 || folder < 0) RaiseError(folder < 0 ? err::PathNotFound : err::FileNotFound);
    if (m_nodes[node]->folder) RaiseError(err::FileNotFound);
    // Only the name goes; the node stays for open handles and for crash states in which the
    // removal was not yet on disk.
    change(folder, {{{name, -1}}});
}

void CrashModelFileSystem::removeFolder(const std::string& path) {
    const auto [folder, name] = parentOf(path);
    const int node = find(path);
    if (node < 0 || folder < 0) RaiseError(err::PathNotFound);
    if (!m_nodes[node]->folder || !m_nodes[node]->entries.empty()) RaiseError(err::PathFileAccess);
    change(folder, {{{name, -1}}});
}

void CrashModelFileSystem::makeFolder(const std::string& path) {
    const auto [folder, name] = parentOf(path);
    if (folder < 0) RaiseError(err::PathNotFound);
    if (m_nodes[folder]->entries.contains(name)) RaiseError(err::PathFileAccess);
    // The folder's name becomes durable by a flush of its parent, its own entries by a flush of
    // the folder itself.
    const int made = newNode(true);
    change(folder, {{{name, made}}});
}

std::string CrashModelFileSystem::firstMatch(const std::string& pattern) {
    const auto [folder, mask] = parentOf(pattern);
    if (folder < 0) return {};
    for (const auto& [name, id] : m_nodes[folder]->entries) {
        if (name.starts_with('.') || m_nodes[id]->folder) continue;
        // "*.*" is taken as "*", so names without a dot match as well.
        if (MatchesMask(name.c_str(), mask == "*.*" ? "*" : mask.c_str())) return name;
    }
    return {};
}

std::vector<std::string> CrashModelFileSystem::namesStartingWith(const std::string& folder, std::string_view prefix) {
    std::vector<std::string> names;
    const int node = find(folder);
    if (node < 0 || !m_nodes[node]->folder) return names;
    for (const auto& [name, id] : m_nodes[node]->entries)
        if (name.starts_with(prefix) && !m_nodes[id]->folder) names.push_back(name);
    return names;
}

void CrashModelFileSystem::renameOver(const std::string& from, const std::string& to, bool mustBeNew) {
    const auto [fromFolder, fromName] = parentOf(from);
    const auto [toFolder, toName] = parentOf(to);
    const int node = find(from);
    if (node < 0) RaiseError(fromFolder < 0 ? err::PathNotFound : err::FileNotFound);
    if (toFolder < 0) RaiseError(err::PathNotFound);
    if (const auto it = m_nodes[toFolder]->entries.find(toName); it != m_nodes[toFolder]->entries.end()) {
        if (mustBeNew) RaiseError(err::FileAlreadyExists);
        if (m_nodes[it->second]->folder) RaiseError(err::PathFileAccess);
    }
    if (fromFolder == toFolder) {
        // One change with both edits, so no crash state holds half of the rename. The removal
        // comes first, so renaming a file to its own name keeps it.
        change(fromFolder, {{{fromName, -1}, {toName, node}}});
    } else {
        // Two folders are flushed apart, so a crash state may hold either half alone, with the
        // file under both names or under neither; the observer also runs between the two steps.
        change(fromFolder, {{{fromName, -1}}});
        change(toFolder, {{{toName, node}}});
    }
}

void CrashModelFileSystem::moveToNewName(const std::string& from, const std::string& to) { renameOver(from, to, true); }
void CrashModelFileSystem::replaceFile(const std::string& from, const std::string& to) { renameOver(from, to, false); }
void CrashModelFileSystem::moveOver(const std::string& from, const std::string& to) { renameOver(from, to, false); }

bool CrashModelFileSystem::isReadOnly(const std::string&) { return false; }

EntryKind CrashModelFileSystem::entryKind(const std::string& path, Links) {
    const int node = find(path);
    if (node < 0) return EntryKind::Missing;
    return m_nodes[node]->folder ? EntryKind::Folder : EntryKind::File;
}

std::vector<FolderEntry> CrashModelFileSystem::folderEntries(const std::string& folder) {
    std::vector<FolderEntry> entries;
    const int node = find(folder);
    if (node < 0 || !m_nodes[node]->folder) return entries;
    for (const auto& [name, id] : m_nodes[node]->entries) entries.push_back({name, name.starts_with('.')});
    return entries;
}

void CrashModelFileSystem::syncFolder(const std::string& folder) {
    const int node = find(folder);
    if (node < 0 || !m_nodes[node]->folder) RaiseError(err::PathNotFound);
    if (ignoreFolderFlushes) return;
    // Entries of ignoredFolderFlushes must have this form: "C:\x" becomes "\C:\x\".
    std::string named = "\\";
    for (const auto& part : Components(folder)) named += part + "\\";
    if (ignoredFolderFlushes.contains(named)) return;
    Node& n = *m_nodes[node];
    n.durableEntries = n.entries;
    n.pending.clear();
    changed();
}

// Takes the name maps as an argument, so one walk serves the live tree and each crash state.
// Folders get a key with a trailing backslash, which keeps empty ones visible.
void CrashModelFileSystem::collect(int node, const std::string& prefix,
                                   const std::vector<std::map<std::string, int>>& entries, bool durable,
                                   Tree& out) const {
    for (const auto& [name, id] : entries[node]) {
        const Node& child = *m_nodes[id];
        if (child.folder) {
            out[prefix + name + "\\"] = {};
            collect(id, prefix + name + "\\", entries, durable, out);
        } else {
            out[prefix + name] = durable ? child.durableData : child.data;
        }
    }
}

Tree CrashModelFileSystem::liveTree() const {
    std::vector<std::map<std::string, int>> entries;
    for (const auto& node : m_nodes) entries.push_back(node->entries);
    Tree tree;
    collect(find(m_root), {}, entries, false, tree);
    return tree;
}

// Visits each combination of how far the folders' pending changes got: within a folder they arrive
// in order, between folders independently. Two pending in one folder and one in another give 3 * 2
// = 6 calls; none pending gives one. File data is what was last flushed. The visitor must not
// change the model, as folders and names are gathered beforehand.
void CrashModelFileSystem::forEachCrashState(const std::function<void(const Tree&)>& visit) const {
    std::vector<int> folders;
    for (std::size_t i = 0; i < m_nodes.size(); ++i)
        if (!m_nodes[i]->pending.empty()) folders.push_back(static_cast<int>(i));
    // How many of each folder's pending name changes reached the disk.
    std::vector<std::size_t> reached(folders.size(), 0);
    std::vector<std::map<std::string, int>> entries;
    for (const auto& node : m_nodes) entries.push_back(node->durableEntries);
    // Looked up in the live names, so m_root must still exist.
    const int root = find(m_root);
    for (;;) {
        std::vector<std::map<std::string, int>> state = entries;
        for (std::size_t f = 0; f < folders.size(); ++f) {
            const Node& folder = *m_nodes[folders[f]];
            for (std::size_t k = 0; k < reached[f]; ++k) {
                for (const auto& [name, id] : folder.pending[k].edits) {
                    if (id < 0)
                        state[folders[f]].erase(name);
                    else
                        state[folders[f]][name] = id;
                }
            }
        }
        Tree tree;
        collect(root, {}, state, true, tree);
        visit(tree);
        // Counts like an odometer, the first folder fastest: 0 0, 1 0, 2 0, 0 1 and so on; when
        // the last wheel wraps, all combinations have been visited.
        std::size_t f = 0;
        while (f < folders.size() && ++reached[f] > m_nodes[folders[f]]->pending.size()) reached[f++] = 0;
        if (f == folders.size()) return;
    }
}

}  // namespace tulvex::test
