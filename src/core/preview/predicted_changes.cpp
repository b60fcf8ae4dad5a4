/*
 * Turns what an overlay gathered during a run into the list of files that run changed, and turns a
 * change into diff text. PredictedContentChanges does the choosing and naming of paths;
 * PredictedChanges builds on it and reads both sides into memory. ChangeDiff for a content change
 * loads the two sides and passes them to the ChangeDiff that writes the text. To tell one run from
 * those before it, take the state with StateOf before the run and pass it as `earlier` afterwards.
 */
#include "preview/predicted_changes.h"

#include <set>

#include "conversion/run_record.h"
#include "platform/codepage.h"
#include "platform/long_path.h"
#include "preview/unified_diff.h"

namespace tulvex {

namespace fs = std::filesystem;

namespace {

// The char8_t units are copied one by one into chars, so the result is UTF-8 whatever the system
// code page, with "/" as separator.
std::string Utf8(const fs::path& path) {
    const std::u8string text = path.generic_u8string();
    return std::string(text.begin(), text.end());
}

std::string Decode(std::string_view line) { return DecodeText(line); }

}  // namespace

// Taking a state replaces the overlay's newest mark, so a state taken earlier then gives the
// changes since the view's start.
ViewState StateOf(OverlayFileSystem& overlay) { return overlay.mark(); }

std::vector<PredictedChange> PredictedChanges(OverlayFileSystem& overlay, const fs::path& projectFolder,
                                              const RunResult& result) {
    return PredictedChanges(overlay, projectFolder, result.backupCopies);
}

std::vector<PredictedContentChange> PredictedContentChanges(OverlayFileSystem& overlay, const fs::path& projectFolder,
                                                            const std::vector<std::string>& leftOut,
                                                            const ViewState& earlier) {
    std::error_code ec;
    // An empty project folder stands for the current directory.
    fs::path base = AbsoluteNormalPath(projectFolder.empty() ? fs::path(".") : projectFolder, ec);
    // A trailing separator leaves an empty last component ("C:/p/"); dropping it makes the base
    // name the folder itself.
    if (!base.has_filename()) base = base.parent_path();

    std::set<fs::path> copies;
    // changePath gives the same form of path as the change list uses, so the set finds a copy
    // whatever spelling the run recorded.
    for (const auto& copy : leftOut) copies.insert(overlay.changePath(copy));

    std::vector<PredictedContentChange> changes;
    for (auto& change : overlay.contentChangesSince(earlier)) {
        if (copies.count(change.path)) continue;
        // The record of the runs is the tool's bookkeeping, no change of the project.
        if (RunRecord::IsRecordName(Utf8(change.path.filename()))) continue;
        // Compares the path texts without touching the disk; the result is empty when the roots
        // differ, as on another drive, and the full path is shown then.
        const fs::path relative = change.path.lexically_relative(base);
        changes.push_back({change.path, Utf8(relative.empty() ? change.path : relative), std::move(change.before),
                           std::move(change.after)});
    }
    return changes;
}

std::vector<PredictedChange> PredictedChanges(OverlayFileSystem& overlay, const fs::path& projectFolder,
                                              const std::vector<std::string>& leftOut, const ViewState& earlier) {
    std::vector<PredictedChange> changes;
    for (const auto& change : PredictedContentChanges(overlay, projectFolder, leftOut, earlier)) {
        std::shared_ptr<const std::string> before;
        std::shared_ptr<const std::string> after;
        if (change.before) before = std::make_shared<const std::string>(change.before->bytes());
        if (change.after) after = std::make_shared<const std::string>(change.after->bytes());
        changes.push_back({change.path, change.shown, std::move(before), std::move(after)});
    }
    return changes;
}

// Both sides live in memory for this call alone, so a caller going through a long list holds one
// file's contents at a time.
std::string ChangeDiff(const PredictedContentChange& change) {
    std::shared_ptr<const std::string> before;
    std::shared_ptr<const std::string> after;
    if (change.before) before = std::make_shared<const std::string>(change.before->bytes());
    if (change.after) after = std::make_shared<const std::string>(change.after->bytes());
    return ChangeDiff(PredictedChange{change.path, change.shown, std::move(before), std::move(after)});
}

std::string ChangeDiff(const PredictedChange& change) {
    const std::string& shown = change.shown;
    // A side that does not exist is compared as empty text, so a created file shows its lines as
    // added and a deleted one as removed.
    const std::string_view before = change.before ? std::string_view(*change.before) : std::string_view();
    const std::string_view after = change.after ? std::string_view(*change.after) : std::string_view();

    std::string out;
    const std::string oldEnds = LineEndStyle(before);
    const std::string newEnds = LineEndStyle(after);
    // A side without a line end has no style to compare, so a file that gains its first line end
    // gets no such line.
    if (change.before && change.after && !oldEnds.empty() && !newEnds.empty() && oldEnds != newEnds)
        out += "Zeilenenden in " + shown + ": " + oldEnds + " -> " + newEnds + "\n";

    // Unified diffs name a missing side "/dev/null", which tells a created or deleted file from
    // one that was merely empty.
    const std::string from = change.before ? "a/" + shown : "/dev/null";
    const std::string to = change.after ? "b/" + shown : "/dev/null";
    std::string diff = UnifiedDiff(before, after, from, to, Decode);
    // Created or emptied without a line on either side: headers alone.
    if (diff.empty()) diff = "--- " + from + "\n+++ " + to + "\n";
    return out + diff;
}

}  // namespace tulvex
