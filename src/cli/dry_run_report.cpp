#include "cli/dry_run_report.h"

#include "platform/numbers.h"
#include "preview/predicted_changes.h"

namespace tulvex::cli {

std::string DryRunReport(OverlayFileSystem& overlay, const std::filesystem::path& projectFolder,
                         const RunResult& result, const ViewState& earlier) {
    return DryRunChanges(overlay, projectFolder, result.backupCopies, earlier) + Str(result.changedCount) +
           " Datei(en) würden aktualisiert.\n";
}

std::string DryRunChanges(OverlayFileSystem& overlay, const std::filesystem::path& projectFolder,
                          const std::vector<std::string>& leftOut, const ViewState& earlier) {
    std::string out;
    for (const auto& change : PredictedChanges(overlay, projectFolder, leftOut, earlier)) out += ChangeDiff(change);
    return out;
}

}  // namespace tulvex::cli
