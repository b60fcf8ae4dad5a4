#pragma once

#include <exception>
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

// What the tool says when something fails that nothing else caught (an
// exception out of a layer that should have raised none): one German line
// naming the cause, and that files already changed stay as they are.
std::string UnexpectedFailureText(const std::exception_ptr& failure);

// The whole tool: parses the arguments (after the program name), runs the
// conversion or the dry run and returns the exit status. It raises nothing:
// whatever fails ends it with 1 and a message on standard error (with --json
// still one document on standard output).
int RunUpgradeTool(const std::vector<std::string>& args);

}  // namespace tulvex::cli
