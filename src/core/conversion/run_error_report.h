#pragma once

#include <string>

#include "interfaces/message_box.h"
#include "platform/run_error.h"

namespace tulvex {

// A run-time error as a run or the rewriter reports it: the error, the file
// it concerns (internal path, as the run names the file; empty when it
// concerns no one file), and a paragraph that follows it (what the run had
// changed by then; empty for none).
struct RunErrorReport {
    RunError error;
    std::string file = {};
    std::string note = {};
};

// The report as a message box shows it: "Fehler: " and the number, CR LF, the
// description; for a file CR LF CR LF, "Datei: " and the file's name (no
// folder), as the rewriter has always named its member; then the note after
// an empty line. OK only, no icon, no title of its own.
MessageBoxRequest ErrorReportBox(const RunErrorReport& report);

}  // namespace tulvex
