#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "cli/overlay_file_system.h"

namespace tulvex::cli {

// What a dry run found: every file it changed as a unified diff ("--- a/PATH",
// "+++ b/PATH", paths relative to the project folder with forward slashes,
// text decoded from Windows-1252), then "N Datei(en) würden aktualisiert."
// with the count the final report would have named. Files in "_Backup"
// folders are copies, not changes of the project, and are left out.
std::string DryRunReport(OverlayFileSystem& overlay, const std::filesystem::path& projectFolder,
                         std::int32_t changedCount);

}  // namespace tulvex::cli
