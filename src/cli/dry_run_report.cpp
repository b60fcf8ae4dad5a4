/*
 * Formats the content changes predicted for a dry run as diffs, either gathered in one string or
 * handed to a callback piece by piece. The variants that take an overlay obtain the changes from
 * PredictedContentChanges, and ChangeDiff turns each one into text. The report variants put the
 * line from CountLine after the last diff.
 */
#include "cli/dry_run_report.h"

#include "platform/numbers.h"
#include "preview/predicted_changes.h"

namespace tulvex::cli {

namespace {

std::string CountLine(const RunResult& result) {
    // The number is the run's own changedCount, not a count of the diffs written, so leaving files
    // out of the diff does not lower it.
    return Str(result.changedCount) + " Datei(en) würden aktualisiert.\n";
}

}  // namespace

std::string DryRunReport(OverlayFileSystem& overlay, const std::filesystem::path& projectFolder,
                         const RunResult& result, const ViewState& earlier) {
    return DryRunChanges(overlay, projectFolder, result.backupCopies, earlier) + CountLine(result);
}

std::string DryRunChanges(OverlayFileSystem& overlay, const std::filesystem::path& projectFolder,
                          const std::vector<std::string>& leftOut, const ViewState& earlier) {
    std::string out;
    for (const auto& change : PredictedContentChanges(overlay, projectFolder, leftOut, earlier))
        out += ChangeDiff(change);
    return out;
}

void WriteDryRunChanges(OverlayFileSystem& overlay, const std::filesystem::path& projectFolder,
                        const std::vector<std::string>& leftOut, const ViewState& earlier,
                        const std::function<void(const std::string&)>& write) {
    for (const auto& change : PredictedContentChanges(overlay, projectFolder, leftOut, earlier))
        write(ChangeDiff(change));
}

void WriteDryRunReport(const std::vector<PredictedContentChange>& changes, const RunResult& result,
                       const std::function<void(const std::string&)>& write) {
    for (const auto& change : changes) write(ChangeDiff(change));
    write(CountLine(result));
}

}  // namespace tulvex::cli
