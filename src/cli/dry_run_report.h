#pragma once

#include <filesystem>
#include <string>

#include "conversion/conversion_run.h"
#include "preview/overlay_file_system.h"

namespace tulvex::cli {

// What a dry run found: every file it changed as a unified diff ("--- a/PATH",
// "+++ b/PATH", paths relative to the project folder with forward slashes,
// text decoded from Windows-1252), then "N Datei(en) würden aktualisiert."
// with the count the final report would have named. The backup copies the
// run made are copies, not changes of the project, and are left out; any
// other file in a folder that happens to be called "_Backup" is shown.
std::string DryRunReport(OverlayFileSystem& overlay, const std::filesystem::path& projectFolder,
                         const RunResult& result);

}  // namespace tulvex::cli
