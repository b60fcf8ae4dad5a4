#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "conversion/member_path.h"
#include "conversion/restore_plan.h"
#include "conversion/run_record.h"
#include "platform/file_system.h"
#include "platform/paths.h"

// The record's lines in the terms of the project file: which of the files it
// lists a line names, by paths compared as the system compares them, and
// whether a restore may follow the line at all.
namespace tulvex::restore {

// A path as a restore shows it: relative to the project folder when below it.
std::string Shown(const std::string& path, const std::string& projectFolder);

// A path's steps with "." dropped and ".." taken back, letter case folded: texts
// that name one file on Windows, and (through the lookup ignoring case) on
// POSIX, give one key. A "/" separates too: on POSIX one decoded from a
// record's "%2F" is a separator to the system. Above a root ".." stays where
// it is, as the system keeps it there; a relative path keeps its leading
// "..", so it never matches an absolute one.
std::string PathKey(std::string_view path);

// The system's identity of the file; nothing when it cannot be found out.
std::optional<FileIdentity> IdentityOf(const std::string& path);

// The key of what a link finally names; empty when it cannot be found out.
std::string TargetKey(const std::string& path);

// The part of a path up to its last separator of either kind.
std::string FolderPart(const std::string& path);

constexpr int kProjectFile = -1;
constexpr int kNoFile = -2;

// The files the project file lists, each once, found as a run finds them
// (MemberPathOf), with the backup folders of every entry naming it.
class ListedFiles {
public:
    struct File {
        std::string entry;  // the first entry naming it
        std::string path;
        std::vector<std::string> backupFolders;
    };

    ListedFiles(const std::string& projectPath, const std::string& projectFolder,
                const std::vector<std::string>& entries)
        : m_projectPath(projectPath), m_projectFolder(projectFolder), m_backupRoot(BackupRootOf(projectFolder)) {
        m_byKey.emplace(PathKey(projectPath), kProjectFile);
        m_folderKeys.insert(PathKey(FolderPart(projectPath)));
        m_copyKeys.emplace(PathKey(m_backupRoot + NameOf(projectPath)), kProjectFile);
        for (const auto& entry : entries) {
            // The run refuses such an entry: it names no file a run changed.
            if (entry.find('\0') != std::string::npos) continue;
            const MemberPath member = MemberPathOf(entry, projectFolder);
            const std::string backupFolder = member.backupFolder(m_backupRoot);
            const auto [at, added] = m_byKey.emplace(PathKey(member.file()), static_cast<int>(m_files.size()));
            m_copyKeys.emplace(PathKey(backupFolder + member.name), at->second);
            if (added) {
                m_folderKeys.insert(PathKey(member.folder));
                m_files.push_back({entry, member.file(), {backupFolder}});
                m_entryIndex.emplace(entry, at->second);
            } else if (at->second != kProjectFile) {
                m_files[static_cast<std::size_t>(at->second)].backupFolders.push_back(backupFolder);
                m_entryIndex.emplace(entry, at->second);
            }
        }
    }

    const std::string& projectPath() const { return m_projectPath; }
    const std::string& backupRoot() const { return m_backupRoot; }
    std::size_t size() const { return m_files.size(); }
    const File& operator[](int index) const { return m_files[static_cast<std::size_t>(index)]; }

    // The file `path` names: a listed file's index, kProjectFile or kNoFile.
    // By the path's key first; then, for another name in the folder of the
    // project file or of a listed file (a link to it, as a run through a
    // link of another name records it), by the system's identity and by what
    // links name. A path anywhere else is not even looked at: it may name a
    // network share or a device.
    int find(const std::string& path) {
        if (const auto at = m_byKey.find(PathKey(path)); at != m_byKey.end()) return at->second;
        if (!m_folderKeys.contains(PathKey(FolderPart(path)))) return kNoFile;
        if (const auto id = IdentityOf(path)) {
            const auto& byIdentity = identities();
            if (const auto at = byIdentity.find(*id); at != byIdentity.end()) return at->second;
        }
        const std::string target = TargetKey(path);
        if (target.empty()) return kNoFile;
        const auto& byTarget = targets();
        const auto at = byTarget.find(target);
        return at == byTarget.end() ? kNoFile : at->second;
    }
    // Only by the key: whether the text names a listed file or the project file.
    bool namesListedFile(const std::string& path) const { return m_byKey.contains(PathKey(path)); }
    // The file whose copy a run keeps under `path` (by its own name),
    // kNoFile for a name no run gives a copy of a listed file.
    int copyOwner(const std::string& path) const {
        const auto at = m_copyKeys.find(PathKey(path));
        return at == m_copyKeys.end() ? kNoFile : at->second;
    }

    // The listed file that an entry of the project file names.
    int indexOfEntry(const std::string& entry) {
        if (const auto at = m_entryIndex.find(entry); at != m_entryIndex.end()) return at->second;
        return entry.find('\0') != std::string::npos ? kNoFile : find(MemberPathOf(entry, m_projectFolder).file());
    }

    // One index for every listed file that is one file on the disk (two
    // entries of different texts reaching one file through a link): the
    // first index asked for with that identity.
    int sameFileAs(int index) {
        const auto id = identityOfListed(index);
        if (!id) return index;
        return m_firstWithIdentity.emplace(*id, index).first->second;
    }
    std::optional<FileIdentity> identityOfListed(int index) {
        const auto known = m_identities.find(index);
        if (known != m_identities.end()) return known->second;
        return m_identities.emplace(index, IdentityOf(m_files[static_cast<std::size_t>(index)].path)).first->second;
    }

private:
    const std::unordered_map<FileIdentity, int, FileIdentityHash>& identities() {
        if (!m_byIdentity) {
            m_byIdentity.emplace();
            if (const auto id = IdentityOf(m_projectPath)) m_byIdentity->emplace(*id, kProjectFile);
            for (std::size_t i = 0; i < m_files.size(); ++i)
                if (const auto id = identityOfListed(static_cast<int>(i)))
                    m_byIdentity->emplace(*id, static_cast<int>(i));
        }
        return *m_byIdentity;
    }
    const std::unordered_map<std::string, int>& targets() {
        if (!m_byTarget) {
            m_byTarget.emplace();
            if (const std::string key = TargetKey(m_projectPath); !key.empty()) m_byTarget->emplace(key, kProjectFile);
            for (std::size_t i = 0; i < m_files.size(); ++i)
                if (const std::string key = TargetKey(m_files[i].path); !key.empty())
                    m_byTarget->emplace(key, static_cast<int>(i));
        }
        return *m_byTarget;
    }

    std::string m_projectPath;
    std::string m_projectFolder;
    std::string m_backupRoot;
    std::vector<File> m_files;
    std::unordered_map<std::string, int> m_byKey;
    std::set<std::string> m_folderKeys;               // of the project file and the listed files
    std::unordered_map<std::string, int> m_copyKeys;  // where a run keeps each one's copy
    std::unordered_map<std::string, int> m_entryIndex;
    std::optional<std::unordered_map<FileIdentity, int, FileIdentityHash>> m_byIdentity;
    std::optional<std::unordered_map<std::string, int>> m_byTarget;
    std::unordered_map<int, std::optional<FileIdentity>> m_identities;  // asked for so far
    std::unordered_map<FileIdentity, int, FileIdentityHash> m_firstWithIdentity;
};

// A line of the record in the terms of the project file: which file it is,
// and the paths the restore uses (built from the project file's entries; of
// the record's own texts only the copy's name is taken).
struct MappedLine {
    int file = kNoFile;
    std::string path;
    std::string copy;
};

// Maps the line to the listed file it names (into `mapped`); the reason
// when it names something a restore may not touch.
std::optional<RefusedLine> MapLine(const RecordedFile& line, ListedFiles& listed, const std::string& projectFolder,
                                   MappedLine& mapped);

}  // namespace tulvex::restore
