#include "cli/dry_run_report.h"

#include <set>

#include "cli/unified_diff.h"
#include "platform/codepage.h"
#include "platform/numbers.h"

namespace tulvex::cli {

namespace fs = std::filesystem;

namespace {

std::string Utf8(const fs::path& path) {
    const std::u8string text = path.generic_u8string();
    return std::string(text.begin(), text.end());
}

std::string Decode(std::string_view line) { return Cp1252ToUtf8(line); }

}  // namespace

ViewState StateOf(OverlayFileSystem& overlay) {
    ViewState state;
    for (const auto& change : overlay.changedFiles()) state.emplace(change.path, change.after);
    return state;
}

std::string DryRunReport(OverlayFileSystem& overlay, const fs::path& projectFolder, const RunResult& result,
                         const ViewState& earlier) {
    return DryRunChanges(overlay, projectFolder, result.backupCopies, earlier) + Str(result.changedCount) +
           " Datei(en) würden aktualisiert.\n";
}

std::string DryRunChanges(OverlayFileSystem& overlay, const fs::path& projectFolder,
                          const std::vector<std::string>& leftOut, const ViewState& earlier) {
    std::error_code ec;
    fs::path base = fs::absolute(projectFolder.empty() ? fs::path(".") : projectFolder, ec).lexically_normal();
    if (!base.has_filename()) base = base.parent_path();

    std::set<fs::path> copies;
    for (const auto& copy : leftOut) copies.insert(overlay.changePath(copy));

    std::string out;
    for (auto change : overlay.changedFiles()) {
        if (copies.count(change.path)) continue;
        if (const auto found = earlier.find(change.path); found != earlier.end()) {
            const auto& before = found->second;
            const bool same = before == change.after || (before && change.after && *before == *change.after);
            if (same) continue;
            change.before = before;
        }
        fs::path relative = change.path.lexically_relative(base);
        const std::string shown = Utf8(relative.empty() ? change.path : relative);
        const std::string_view before = change.before ? std::string_view(*change.before) : std::string_view();
        const std::string_view after = change.after ? std::string_view(*change.after) : std::string_view();

        const std::string oldEnds = LineEndStyle(before);
        const std::string newEnds = LineEndStyle(after);
        if (change.before && change.after && !oldEnds.empty() && !newEnds.empty() && oldEnds != newEnds)
            out += "Zeilenenden in " + shown + ": " + oldEnds + " -> " + newEnds + "\n";

        std::string diff = UnifiedDiff(before, after, change.before ? "a/" + shown : "/dev/null",
                                       change.after ? "b/" + shown : "/dev/null", Decode);
        // Created or emptied without a line on either side: headers alone.
        if (diff.empty())
            diff = "--- " + (change.before ? "a/" + shown : "/dev/null") + "\n+++ " +
                   (change.after ? "b/" + shown : "/dev/null") + "\n";
        out += diff;
    }
    return out;
}

}  // namespace tulvex::cli
