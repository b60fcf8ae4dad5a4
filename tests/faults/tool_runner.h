#pragma once

#include <string>
#include <vector>

// Runs the built tulvex-upgrade in a child process with an environment of
// the test's choosing, standard input empty, output captured.
namespace tulvex::test {

struct ToolExit {
    int status = -1;  // exit status; -1 when a signal ended the process
    int signal = 0;   // the signal that ended it, 0 when it exited
    std::string out;
    std::string err;
};

// `environment` entries ("NAME=value") are added to the test's own
// environment, replacing variables of the same name; the test seam's kill
// switch is never passed on unless given here.
ToolExit RunUpgradeTool(const std::vector<std::string>& args, const std::vector<std::string>& environment = {});

}  // namespace tulvex::test
