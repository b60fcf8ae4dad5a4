#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "conversion/run_record.h"

// What a restore would do, found before anything changes (PlanRestore); the
// restore itself (RunRestore) only follows the plan.
namespace tulvex {

// One file a restore would write back from its backup copy, or leaves alone.
struct RestoreFile {
    std::string shown;  // the member entry as listed, or the project file's name
    // (The initialisers let brace lists that end early stay free of warnings.)
    // Both as the project file names them (a record's own texts only say
    // which listed file and which copy in its folder are meant).
    std::string path = {};  // internal path of the file
    std::string copy = {};  // internal path of its backup copy
    // Not what the run left (edited since the run, or gone): written back
    // only when the user forces it.
    bool edited = false;
    bool missing = false;
    // Why it cannot be written back at all, forced or not.
    enum class Blocked {
        No,
        CopyUnusable,  // the copy is missing, no ordinary file, or not the recorded original
        NoCopy,        // the run made none (backups were off)
    };
    Blocked blocked = Blocked::No;
    bool project = false;
    // The project file's new content (members are copied from their copy).
    std::string content = {};
    // Its lines in the record that the restore settles (its newest first,
    // then the older ones each following on from the next; the copy is the
    // last one's), and the SHA-256 the copy must have.
    std::vector<std::size_t> lines = {};
    std::string copyHash = {};

    bool writable(bool force) const { return blocked == Blocked::No && (!edited || force); }
};

// A line of the record that names something a restore may not touch: it
// reads and writes only the project file, the files the project file lists,
// and their copies directly in those files' own "_Backup" folders. Such a
// line stops the whole restore before anything changes.
struct RefusedLine {
    enum class Reason {
        NotInProject,         // a member line: no file the project file lists
        NotTheProjectFile,    // a project line: another file than the project file
        ProjectFileAsMember,  // a member line naming the project file itself
        CopyOutsideBackup,    // the copy lies elsewhere than directly in its file's "_Backup" folder
        CopyIsNoCopy,         // the copy is the project file, a file it lists, or a record
        CopyOfAnotherFile,    // the copy is where a run keeps another listed file's copy
    };
    Reason reason = Reason::NotInProject;
    std::size_t lineNumber = 0;  // in the record's file, the heading being line 1
    std::string path = {};       // the path the line names, relative to the project folder when below it
};

// What a restore of a project would do, found without writing anything, by
// following the record of the runs: every file that the recorded runs
// changed and that is not yet restored, members in the order the runs
// changed them, the project file last (so that an interrupted restore never
// leaves a project file that names only the library its members no longer
// use). A file that is its original already is not in it.
//
// Each file is put back to the copy of the oldest of its lines that follow
// on from each other (a later run that started from exactly what an earlier
// one left); an older line that does not (the file was edited in between)
// stays in the record, so that a later restore can still reach its original.
struct RestorePlan {
    std::vector<RestoreFile> files;
    std::string recordPath;
    RunRecord record;
    // No record, but copies that differ from their files: nothing is guessed.
    bool recordMissing = false;
    // A line the restore may not follow: nothing is planned.
    std::optional<RefusedLine> refused;
    // Lines whose files are their originals already.
    std::vector<std::size_t> settled;
    // Members (as listed) whose code would still use the new names while the
    // project file named only the old library: `projectKeepsBoth` when the
    // project file gets (or has) both references for them, otherwise the
    // project file is none of this restore's business and stays as it is.
    std::vector<std::string> stillNew;
    bool projectKeepsBoth = false;
    // Members written back without forcing (the count a user is told).
    int restorableCount() const;
    // Every file written back without forcing, the project file included
    // (what the wizard's button is enabled for).
    int writableFileCount() const;
    int editedCount() const;
    // Whether the project file is written (without forcing).
    const RestoreFile* projectFile() const;
};

// `projectPath` and `projectFolder` are absolute internal paths, `entries`
// the project's member entries (the files a record may name); an empty
// `onlyEntries` takes every recorded member, otherwise the files those
// entries name. With `force`, edited members
// count as restored when the project file's new content is chosen. Errors
// (the record or a file cannot be read) pass to the caller.
RestorePlan PlanRestore(const std::string& projectPath, const std::string& projectFolder,
                        const std::vector<std::string>& entries, const std::vector<std::string>& onlyEntries,
                        bool force);

// How many files (members and the project file) a restore of the project
// that `projectPath` names would write back without forcing; 0 when that
// cannot be found out.
int RestorableFileCount(const std::string& projectPath, const std::vector<std::string>& entries);

}  // namespace tulvex
