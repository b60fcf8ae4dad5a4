#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "conversion/conversion_windows.h"
#include "conversion/restore_plan.h"
#include "conversion/restore_texts.h"

namespace tulvex {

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

}  // namespace tulvex
