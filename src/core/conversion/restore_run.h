#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "conversion/conversion_windows.h"
#include "conversion/run_record.h"
#include "interfaces/message_box.h"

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

enum class RestoreEnding {
    Completed,      // the final report was shown
    Cancelled,      // "Nein" to the question before restoring
    Aborted,        // the user stopped it
    ErrorReported,  // a run-time error was reported
    ProjectBusy,    // a run or another restore holds the project; nothing was done
};

struct RestoreSettings {
    // Entries to restore, as listed; empty: all of them.
    std::vector<std::string> onlyEntries;
    // Restores edited files too, after keeping each in its backup folder.
    bool force = false;
    enum class Ask {
        Never,
        BeforeRestoring,         // the wizard: how many files, and that the copies stay
        BeforeOverwritingEdits,  // the console with --force on a terminal
    };
    Ask ask = Ask::Never;
    // The final report names the files left alone (the console names them on
    // its error stream instead).
    bool reportListsLeftAlone = true;
};

struct KeptFile {
    std::string shown;  // as in RestoreFile
    std::string where;  // where the edited file was kept, relative to the project folder when below it
};

struct RestoreResult {
    RestoreEnding ending = RestoreEnding::Completed;
    // The members written back; the project file is told apart.
    std::int32_t restoredCount = 0;
    // Edited since the run, or with no copy to take, and not restored.
    std::vector<RestoreFile> leftAlone = {};
    std::vector<KeptFile> kept = {};
    enum class Project {
        Untouched,
        Restored,        // its original is back
        BothReferences,  // it names both libraries, for members still converted
    };
    Project project = Project::Untouched;
    std::string projectShown = {};
    // The members written back, as shown.
    std::vector<std::string> restored = {};
    // The record followed; empty when there was none.
    std::string record = {};
    // Members whose code still uses the new names while the project file
    // would have named only the old library (see RestorePlan): the restore
    // does not end as a plain success.
    std::vector<std::string> stillNew = {};
    bool projectKeepsBoth = false;
};

// Puts back the backup copies of the project in `windows` (its path and
// folder): under the project lock that the conversion run takes, with the
// progress window, the abort button and the error report of a run. Each file
// is replaced whole (temporary file, flush, rename), keeps its permission
// bits, and the copies stay.
RestoreResult RunRestore(ConversionWindows& windows, const RestoreSettings& settings);

// The texts a restore shows, for the faces that show them themselves.
// `project` names the project file when it is written too (`both`: it is
// given both references).
MessageBoxRequest RestoreQuestion(int count, const std::string& project = {}, bool both = false);
// Without a record nothing is restored: the message names the missing record.
MessageBoxRequest NoRecordMessage(const std::string& recordShown);
MessageBoxRequest RestoreReport(const RestoreResult& result, bool listLeftAlone);
// One line naming a file left alone, with the reason.
std::string LeftAloneLine(const RestoreFile& file);
// One line naming a member that still uses the new names (RestoreResult::stillNew).
std::string StillNewLine(const std::string& member, bool projectKeepsBoth);
// A record line the restore refuses: nothing was restored.
MessageBoxRequest RefusedRecordMessage(const RefusedLine& line, const std::string& recordShown);
// On a terminal with --force: edited files are kept, then restored too.
MessageBoxRequest ForceQuestion(int edited);

}  // namespace tulvex
