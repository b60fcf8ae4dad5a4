#pragma once

#include "cli/options.h"
#include "cli/project_batch.h"
#include "cli/report_sink.h"

namespace tulvex::cli {

// One project of the invocation, from its path to its outcome, in the mode
// the options choose: --list, --scan, --check, --dry-run, --restore or a run.
// Whatever fails inside is reported for this project alone (the projects
// after it still run); Ctrl-C ends it with kExitInterrupted.
ProjectOutcome RunProject(const Options& options, const ProjectJob& job, ReportSink& report);

}  // namespace tulvex::cli
