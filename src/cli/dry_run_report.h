#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "conversion/conversion_run.h"
#include "preview/overlay_file_system.h"
#include "preview/predicted_changes.h"

namespace tulvex::cli {

// What a dry run found: every file it changed as a unified diff ("--- a/PATH",
// "+++ b/PATH", paths relative to the project folder with forward slashes,
// text decoded from Windows-1252), then "N Datei(en) würden aktualisiert."
// with the count the final report would have named. The backup copies the
// run made are copies, not changes of the project, and are left out; any
// other file in a folder that happens to be called "_Backup" is shown.
// Given the state of the view before the run, only what the run itself
// changed is shown, against the content it found.
std::string DryRunReport(OverlayFileSystem& overlay, const std::filesystem::path& projectFolder,
                         const RunResult& result, const ViewState& earlier = {});

// The diff alone, leaving out the files `leftOut` names (internal paths);
// with `earlier`, only what changed since.
std::string DryRunChanges(OverlayFileSystem& overlay, const std::filesystem::path& projectFolder,
                          const std::vector<std::string>& leftOut, const ViewState& earlier = {});

// DryRunReport for the changes found already, handed to `write` piece by
// piece (each file's diff, then the count) as each is made, so that no more
// than one file's diff is ever held.
void WriteDryRunReport(const std::vector<PredictedContentChange>& changes, const RunResult& result,
                       const std::function<void(const std::string&)>& write);

// DryRunChanges handed to `write` one file's diff at a time.
void WriteDryRunChanges(OverlayFileSystem& overlay, const std::filesystem::path& projectFolder,
                        const std::vector<std::string>& leftOut, const ViewState& earlier,
                        const std::function<void(const std::string&)>& write);

}  // namespace tulvex::cli
