#include "cli/dry_run_report.h"

#include "platform/numbers.h"
#include "preview/predicted_changes.h"

namespace tulvex::cli {

std::string DryRunReport(OverlayFileSystem& overlay, const std::filesystem::path& projectFolder,
                         const RunResult& result) {
    std::string out;
    for (const auto& change : PredictedChanges(overlay, projectFolder, result)) out += ChangeDiff(change);
    out += Str(result.changedCount) + " Datei(en) würden aktualisiert.\n";
    return out;
}

}  // namespace tulvex::cli
