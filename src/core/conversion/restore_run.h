#pragma once

#include <string>
#include <vector>

#include "conversion/conversion_windows.h"
#include "platform/message_box.h"

namespace tulvex {

// One file a restore would write back from its backup copy.
struct RestoreFile {
    std::string shown;  // the member entry as listed, or the project file's name
    // (The initialisers let brace lists that end early stay free of warnings.)
    std::string path = {};      // internal path of the file
    std::string copy = {};      // internal path of its backup copy
    std::string restored = {};  // the content it gets back
    // Not what the conversion made of its copy (edited since the run, or
    // gone): written back only when the user forces it.
    bool edited = false;
    bool missing = false;
};

// What a restore of a project would do, found without writing anything:
// every member entry (or the chosen ones) and the project file whose backup
// copy lies where a run puts it, in the order a restore writes them (the
// members first, so that an interrupted restore never leaves a project file
// that names only the library its members no longer use). A file that equals
// its copy is not in it.
struct RestorePlan {
    std::vector<RestoreFile> files;

    int restorableCount() const;  // written back without forcing
    int editedCount() const;
};

// `projectPath` and `projectFolder` are absolute internal paths, `entries`
// the project's member entries; an empty `onlyEntries` takes every entry.
// With `force`, edited members count as restored when the project file's new
// content is chosen. Errors (the project file or a copy cannot be read) pass
// to the caller.
RestorePlan PlanRestore(const std::string& projectPath, const std::string& projectFolder,
                        const std::vector<std::string>& entries, const std::vector<std::string>& onlyEntries,
                        bool force);

// How many files a restore of the project that `projectPath` names, with
// these member entries, would write back without forcing; 0 when that cannot
// be found out.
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
    std::int32_t restoredCount = 0;
    // Edited since the run, and not restored.
    std::vector<RestoreFile> leftAlone = {};
    std::vector<KeptFile> kept = {};
};

// Puts back the backup copies of the project in `windows` (its path and
// folder): under the project lock that the conversion run takes, with the
// progress window, the abort button and the error report of a run. Each file
// is replaced whole (temporary file, flush, rename), keeps its permission
// bits, and the copies stay.
RestoreResult RunRestore(ConversionWindows& windows, const RestoreSettings& settings);

// The texts a restore shows, for the faces that show them themselves.
MessageBoxRequest RestoreQuestion(int count);
MessageBoxRequest RestoreReport(const RestoreResult& result, bool listLeftAlone);
// One line naming a file left alone, with the reason.
std::string LeftAloneLine(const RestoreFile& file);

}  // namespace tulvex
