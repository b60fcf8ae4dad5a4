#pragma once

#include <string>
#include <vector>

#include "conversion/restore_run.h"
#include "cli/options.h"

namespace tulvex::cli {

int ExitStatusOf(const RestoreResult& result);

// --restore: puts back the backup copies of the project (absolute internal
// path) that a run converted, or shows as a diff what that would change.
int RunRestoreTool(const Options& options, const std::string& projectPath);

}  // namespace tulvex::cli
