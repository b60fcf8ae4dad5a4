#include "conversion/backup_copies.h"

#include <unordered_map>

#include "conversion/file_helpers.h"
#include "conversion/run_steps.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/run_error.h"

namespace tulvex {

namespace {

bool IsOrdinaryFile(const std::string& path) {
    try {
        return Files().entryKind(path, Links::Kept) == EntryKind::File;
    } catch (const RunError&) {
        return false;
    }
}

}  // namespace

std::vector<std::string> BackupCopies::lasting() const {
    // A name placed twice (two entries naming one file) counts once; the
    // later placing tells whether a copy is there in the end.
    std::unordered_map<std::string, bool> there;
    for (const Copy& copy : m_copies) there[copy.path] = copy.there;
    std::vector<std::string> paths;
    for (const Copy& copy : m_copies) {
        const auto at = there.find(copy.path);
        if (at == there.end() || !at->second) continue;
        paths.push_back(copy.path);
        there.erase(at);
    }
    return paths;
}

bool BackupCopy::EarlierCopyAt(const std::string& copy) {
    const bool earlier = FileExists(copy);
    if (earlier ? Files().isReadOnly(copy) : IsFolderOrDevice(copy)) RaiseError(err::PathFileAccess);
    return earlier;
}

BackupCopy::BackupCopy(const std::string& file, const std::string& backupFolder, const std::string& copy,
                       const std::string& ownName, BackupCopies& copies, bool hadEarlierCopy)
    : m_copies(copies), m_file(file), m_copy(copy) {
    if (!ownName.empty()) {
        placeUnder(ownName, backupFolder);
        return;
    }
    m_hadEarlierCopy = hadEarlierCopy;
    m_staged = CopyToTemporary(m_file, m_copy);
    if (m_hadEarlierCopy) {
        m_mode = Mode::Staged;
        m_listed = m_copies.placed(m_copy);
        return;
    }
    // The copy takes the name only while it is free: another run on a
    // project sharing this member may have put its copy of the original
    // there since the look above, and may have converted the member.
    try {
        Files().moveToNewName(m_staged, m_copy);
    } catch (const RunError& error) {
        if (error.number() != err::FileAlreadyExists) {
            DeleteQuietly(m_staged);
            throw;
        }
        m_hadEarlierCopy = true;
        m_mode = Mode::Staged;
    }
    m_listed = m_copies.placed(m_copy);
    // The copy's name must be on the disk before the file it keeps is
    // replaced: a power cut may otherwise keep the converted file and lose
    // the only copy of the original.
    Files().syncFolder(backupFolder);
}

void BackupCopy::finishMember(ConvertResult result, bool replaced, bool keepEarlier) {
    switch (m_mode) {
    case Mode::Took:
        // Another run on a project sharing this member may have put its
        // own copy of the original here since; only a copy that holds no
        // more than the member itself is let go.
        if (result == ConvertResult::MemberUnchanged && SameContent(m_file, m_copy)) {
            DeleteFile(m_copy);
            m_copies.deleted(m_listed);
        }
        break;
    case Mode::Staged: keepStagedIf(replaced && !keepEarlier); break;
    case Mode::SameAsEarlier: break;
    case Mode::OwnName:
        if (!replaced || keepEarlier) deleteOwnCopy();
        break;
    }
}

void BackupCopy::finishProject(bool changed, bool keepEarlier) {
    switch (m_mode) {
    case Mode::Took:
    case Mode::SameAsEarlier: break;
    case Mode::Staged: keepStagedIf(changed && !keepEarlier); break;
    case Mode::OwnName:
        if (!changed || keepEarlier) deleteOwnCopy();
        break;
    }
}

void BackupCopy::abandon() noexcept {
    if (m_mode == Mode::Staged) DeleteQuietly(m_staged);
    if (m_mode == Mode::OwnName) {
        try {
            deleteOwnCopy();
        } catch (const RunError&) {
            // It stays beside the copy it was to follow; the record's line
            // of this run, still planned, names it.
        }
    }
}

// Made whole and flushed under a temporary name, then given `ownName` only
// while no file has it, and that name made durable before the file changes:
// a power cut keeps the copy the saved plan names.
void BackupCopy::placeUnder(const std::string& ownName, const std::string& backupFolder) {
    m_hadEarlierCopy = IsOrdinaryFile(m_copy);
    const std::string staged = CopyToTemporary(m_file, m_copy);
    try {
        if (m_hadEarlierCopy && SameContent(staged, m_copy)) {
            // The file is what the copy under its own name holds (a run
            // that never got to change it): that copy serves this run's
            // line as well, and no second one is kept.
            DeleteFile(staged);
            m_mode = Mode::SameAsEarlier;
            return;
        }
        Files().moveToNewName(staged, ownName);
    } catch (const RunError&) {
        DeleteQuietly(staged);
        throw;
    }
    m_mode = Mode::OwnName;
    m_ownCopy = ownName;
    m_listed = m_copies.placed(ownName);
    Files().syncFolder(backupFolder);
}

void BackupCopy::keepStagedIf(bool keep) {
    if (keep)
        Files().moveOver(m_staged, m_copy);  // the staged copy has the file's owner and mode
    else
        DeleteFile(m_staged);
}

void BackupCopy::deleteOwnCopy() {
    DeleteFile(m_ownCopy);
    m_copies.deleted(m_listed);
}

void MadeFolders::removeEmptyQuietly() noexcept {
    for (auto it = m_folders.rbegin(); it != m_folders.rend(); ++it) {
        std::string folder = *it;
        if (!folder.empty() && folder.back() == '\\') folder.pop_back();
        try {
            Files().removeFolder(folder);
            Files().syncFolder(FolderOf(folder));
        } catch (const RunError&) {
            // Kept, or its removal may be lost: an empty folder is all that stays.
        }
    }
}

}  // namespace tulvex
