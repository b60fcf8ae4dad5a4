#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "conversion/restore_run.h"
#include "cli/json_report.h"
#include "cli/options.h"

namespace tulvex::cli {

int ExitStatusOf(const RestoreResult& result);

// --restore: puts back the backup copies of the project (absolute internal
// path) that a run converted, or shows as a diff what that would change.
// With --json the report gets the count, the files left alone and the diff of
// a dry run; `restoredCount` the number of files restored (or that would be).
int RunRestoreTool(const Options& options, const std::string& projectPath, JsonReport& report,
                   std::int32_t& restoredCount);

}  // namespace tulvex::cli
