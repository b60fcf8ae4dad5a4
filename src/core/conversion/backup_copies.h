#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "conversion/convert_file.h"

// The backups of a conversion run: the copy of each file it converts, the
// list of the copies that lie on the disk after the run, and the backup
// folders it made.
namespace tulvex {

// The backup copies that lie on the disk after the run, in the order they
// were placed: what the run's result names. A copy goes from the list once
// the run has deleted it again; the run's staged files (temporary names) are
// never in it, since none of them outlives the run under its name.
class BackupCopies {
public:
    // A copy now lies under `path`; returns its place in the list.
    std::size_t placed(const std::string& path) {
        m_copies.push_back({path, true});
        return m_copies.size() - 1;
    }
    // The copy placed at `at` was deleted.
    void deleted(std::size_t at) { m_copies[at].there = false; }
    // Each path once, where it first came, as long as a copy lies there.
    std::vector<std::string> lasting() const;

private:
    struct Copy {
        std::string path;
        bool there;
    };
    std::vector<Copy> m_copies;
};

// A backup copy of a member or of the project file. An earlier run's copy
// under the same name is the only copy of the original, so it is never
// overwritten by a copy of an already converted file: the new copy is staged
// beside it, in a temporary file of this run, and takes its place only when
// this run really changed the file. A copy under that name that the record
// still needs as a file's first original is never overwritten at all: this
// run's copy then goes under a name of its own beside it (`ownName`), which
// the record's line of this run names.
class BackupCopy {
public:
    // Whether a copy lies under the name `copy` already (as an ordinary
    // file). Asked before the copy is made, by the caller, since an error
    // here concerns the copy's name, not the file: an earlier copy that could
    // not be replaced would leave the staged copy of the original under a
    // hidden name once the file is converted, and a folder, pipe or device
    // under the name is no place for a copy; both are refused (75) before
    // the file is touched. (A file that another run puts there meanwhile is
    // met when the copy takes the name.)
    static bool EarlierCopyAt(const std::string& copy);

    // `hadEarlierCopy`: what EarlierCopyAt(copy) said (unused with `ownName`).
    BackupCopy(const std::string& file, const std::string& backupFolder, const std::string& copy,
               const std::string& ownName, BackupCopies& copies, bool hadEarlierCopy);

    // Where this run's copy of the file is, as its line of the record names it.
    const std::string& path() const { return m_mode == Mode::OwnName ? m_ownCopy : m_copy; }

    // Whether a copy lay under the file's own name before this run.
    bool hadEarlierCopy() const { return m_hadEarlierCopy; }

    // After the rewriter: a copy of a member left unchanged goes again.
    // `replaced`: the rewriter put the member's new text in place (an abort
    // may still have come after that). With `keepEarlier` an earlier copy
    // stays whatever happened: the record knows it as the original of a file
    // this run has converted once more.
    void finishMember(ConvertResult result, bool replaced, bool keepEarlier);

    // After the reference update: the project file's copy under its own name
    // stays even when the file did not change, as long as it is the first one.
    void finishProject(bool changed, bool keepEarlier);

    // The update failed: a copy of this run beside an earlier one is of no use.
    void abandon() noexcept;

private:
    enum class Mode {
        Took,           // the copy took the file's own name
        Staged,         // staged beside an earlier copy under that name
        SameAsEarlier,  // the copy under that name holds the very same bytes and serves
        OwnName,        // under a name of its own beside a copy the record needs
    };

    void placeUnder(const std::string& ownName, const std::string& backupFolder);
    void keepStagedIf(bool keep);
    void deleteOwnCopy();

    BackupCopies& m_copies;
    std::size_t m_listed = 0;  // the copy's place in m_copies (Took and OwnName)
    std::string m_file;
    std::string m_copy;
    std::string m_staged;
    std::string m_ownCopy;
    Mode m_mode = Mode::Took;
    bool m_hadEarlierCopy = false;
};

// The backup folders a run made. One it leaves empty goes again at its end:
// nothing the record names can lie in an empty folder, and a folder that
// holds anything (a copy, the record, a file another run put there since) is
// never removed, since the removal itself refuses it.
class MadeFolders {
public:
    void made(const std::string& folder) { m_folders.push_back(folder); }

    void removeEmptyQuietly() noexcept;

private:
    std::vector<std::string> m_folders;
};

}  // namespace tulvex
