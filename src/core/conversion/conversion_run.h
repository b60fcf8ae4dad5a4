#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "conversion/conversion_windows.h"

namespace tulvex {

// How a conversion run ended, for front ends that report it beyond the
// messages the run itself shows (the console tool's exit status).
enum class RunEnding {
    Completed,      // every entry walked; the final report was shown
    Cancelled,      // "Abbrechen" at the backup question
    NothingTicked,  // no entry ticked
    BackupsKept,    // "Nein" at the question about existing backups
    Aborted,        // the user stopped the run
    MemberFailed,   // a member's conversion failed and was reported
    ErrorReported,  // a run-time error was reported
    ProjectBusy,    // another run was converting the same project; nothing was done
};

struct RunResult {
    RunEnding ending = RunEnding::Completed;
    std::int32_t changedCount = 0;
    // The backup copies that lie on the disk after the run (internal paths,
    // each once, in the order placed): each copy the run made and kept, and
    // each earlier copy it staged its own beside and left in place. What a
    // report of the run's changes to the project leaves out. (The
    // initialisers let brace lists that end before them stay free of
    // warnings.)
    std::vector<std::string> backupCopies = {};
    // Whether the project file's bytes changed. The file is written back
    // even when its text stays as it was (references, none to the old
    // library), which is no change to report.
    bool projectFileChanged = false;
    // The record of the runs beside the backups (internal path), when this
    // run wrote it and it lies there after the run; empty otherwise.
    std::string recordPath = {};
};

// The conversion run behind "Starten": backups, the project reference, every
// ticked member in list order, progress, abort, and the final report.
// `settled`, when given, is called once in every ending after the run began
// to change files, as soon as everything it wrote is on the disk and before
// its last message: the wizard counts its entries again there, so that the
// list shows what the run did while the user reads the message.
RunResult RunConversion(ConversionWindows& windows, const std::function<void()>& settled = {});

}  // namespace tulvex
