#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "cli/options.h"
#include "project/project_folder.h"

namespace tulvex {
class OverlayFileSystem;
}

namespace tulvex::cli {

class ReportSink;

// The files this invocation has written so far, so that a later project does
// not take them for backups that were there before (the projects of a group
// often share a folder, and with it a "_Backup" folder).
class WrittenFiles {
public:
    // Notes the files among `paths` (internal paths) that exist now.
    void noteExisting(const std::vector<std::string>& paths);
    // True when every visible ordinary file in `folder` (internal, ending
    // with a backslash) is one of them; false for an empty folder.
    bool holdsOnlyOurs(const std::string& folder) const;

private:
    static std::string KeyOf(const std::string& path);
    std::set<std::string> m_keys;
};

// One project of a console run, as the runner of a single project gets it.
struct ProjectJob {
    std::string path;   // native path to open
    std::string shown;  // how output names it: as given, or the group's folder and its entry
    // One of several: the progress line names the project, and each project's
    // output starts with its name.
    bool inBatch = false;
    // Set: the project fails with this message without being read (a group's
    // missing project, a path the program cannot carry).
    std::string problem = {};
    const WrittenFiles* written = nullptr;
    // The dry run's view of the files, shared by the projects of one
    // invocation so that a member of two projects changes once; null for one
    // project, which makes its own.
    OverlayFileSystem* overlay = nullptr;
};

// How one project's run ended.
struct ProjectOutcome {
    int status = 0;  // the exit status the tool would give for this project alone
    std::int32_t changedCount = 0;
    std::string message;                    // the error that ended it, on one line
    std::vector<std::string> backupCopies;  // internal paths of the copies its run wrote
};

using ProjectRunner = std::function<ProjectOutcome(const ProjectJob&)>;

// Looks at what the invocation will read before the first project runs: the
// projects in order and the group files (internal paths). Anything but
// kExitCompleted ends the invocation with that status, before anything ran.
using BatchCheck = std::function<int(const std::vector<ProjectJob>& projects, const std::vector<std::string>& groups)>;

// What a walk over a folder operand passed over, as the invocation names it.
struct SkippedPath {
    PassedOver what;
    std::string shown;  // from the folder as given
};

// How standard error, the summary and the page say what was passed over: a
// German text that ends before the path, and what follows the path
// ("Ordner kann nicht gelesen werden", " (Fehler 70: Zugriff verweigert)").
struct SkippedText {
    std::string what;
    std::string detail;
};
SkippedText TextOf(const PassedOver& skipped);

// Whether the operands name exactly one project file (no group): the tool
// then behaves as it always has, without names in front and without summary.
bool IsSingleProject(const Options& options);

// Runs every project that the operands name, projects and groups, in turn
// with `runOne`, each file once, prints the summary and returns the exit
// status: 3 after Ctrl-C (the rest does not run), else 1 when any project
// failed or a folder walk could not read a folder or file, else 4 when any
// was declined, else 5 when --check found changes in any, else 0; 2 for a
// usage error found before any project runs (an operand in a folder
// "_Backup" is one). What the folder walks passed over is named on standard
// error and on the page, and goes to `skipped` when given.
int RunProjectBatch(const Options& options, ReportSink& report, const ProjectRunner& runOne,
                    const BatchCheck& beforeRuns = {}, std::vector<SkippedPath>* skipped = nullptr);

}  // namespace tulvex::cli
