#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "conversion/restore_run.h"
#include "cli/options.h"
#include "cli/project_batch.h"
#include "cli/report_sink.h"

namespace tulvex::cli {

int ExitStatusOf(const RestoreResult& result);

// --restore: puts back the backup copies of the project (absolute internal
// path) that a run converted, or shows as a diff what that would change (in
// the job's view of the files when it has one, so that a file that an earlier
// project of the invocation puts back is not put back twice). The report gets
// the count, the files left alone and the diff of a dry run;
// `outcome` the number of files restored (or that would be) and, when it
// failed, why.
int RunRestoreTool(const Options& options, const ProjectJob& job, const std::string& projectPath, ReportSink& report,
                   ProjectOutcome& outcome);

}  // namespace tulvex::cli
