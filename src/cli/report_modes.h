#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/console_windows.h"
#include "cli/options.h"
#include "cli/report_sink.h"
#include "conversion/conversion_run.h"

// The parts of the tool that look before a run (--scan), report what a run
// would change (--check) and note what a real run did for --json.
namespace tulvex::cli {

// "scan", "check", "dry-run" or "run".
std::string ModeName(const Options& options);

// Scans the entries for the document and the page and, with `printScan`,
// prints the --scan report. The exit status when the tool ends here (--scan,
// an error, Ctrl-C), nothing when it goes on to a run.
std::optional<int> ScanMembers(const std::string& projectPath, const std::vector<std::string>& entries, bool printScan,
                               ReportSink& report);

// The conversion run on the disk, noting the files it replaced and the backup
// copies it left for the report.
RunResult RealRun(ConsoleWindows& windows, const std::string& projectFolder, ReportSink& report);

// How the run ended, its count and what it said.
void ReportRun(const ConsoleWindows& windows, const RunResult& result, ReportSink& report);

// The text of --check: each file a run would change, then
// "N Datei(en) würden aktualisiert." as the dry run counts them.
std::string CheckReport(const std::vector<std::string>& shownPaths, const RunResult& result);

}  // namespace tulvex::cli
