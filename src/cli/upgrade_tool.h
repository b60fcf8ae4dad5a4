#pragma once

#include <string>
#include <vector>

#include "conversion/conversion_run.h"

namespace tulvex::cli {

// Exit statuses of tulvex-upgrade.
inline constexpr int kExitCompleted = 0;
inline constexpr int kExitErrorReported = 1;
inline constexpr int kExitUsage = 2;  // also: nothing ticked
inline constexpr int kExitInterrupted = 3;
inline constexpr int kExitBackupsKept = 4;
inline constexpr int kExitChangesPending = 5;  // --check: a run would change files

int ExitStatusOf(RunEnding ending);

// Writes "tulvex-upgrade: " and the message (one German line) to standard
// error and returns kExitUsage.
int UsageFailure(const std::string& message);

// Takes Ctrl-C, SIGTERM and SIGHUP as the tool does: during a run the first
// asks the run to stop (Module1's abort flag), otherwise one ends the tool.
void InstallInterruptHandling();

// The whole tool: parses the arguments (after the program name), runs the
// conversion or the dry run and returns the exit status.
int RunUpgradeTool(const std::vector<std::string>& args);

}  // namespace tulvex::cli
