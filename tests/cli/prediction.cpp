/*
 * Runs the tool twice on one tree, dry and then for real, and holds what the dry run printed
 * against the difference between tree snapshots. The first snapshot serves twice: it shows that
 * the dry run wrote nothing, and it is the old state for the real run, so the dry run has to come
 * first. The dry output is split into patches, which are applied to the old bytes, and leftover
 * lines, each of which must match a known message. The real run's changes stay in the tree.
 */
#include "cli/prediction.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <regex>

#include "support/diff_applier.h"
#include "cli/tool_process.h"
#include "preview/unified_diff.h"
#include "platform/codepage.h"

namespace tulvex::test {

namespace fs = std::filesystem;

namespace {

// Splits into lines first and converts each line's text afterwards, so file bytes in code page
// 1252 compare with the UTF-8 text of a diff.
std::vector<PatchLine> Decoded(const std::string& bytes) {
    auto lines = LinesOf(bytes);
    for (auto& line : lines) line.text = Cp1252ToUtf8(line.text);
    return lines;
}

// "a/Sub/X.frm" relative to the project folder -> "Demo/Sub/X.frm" below root.
std::string BelowRoot(const fs::path& root, const std::string& projectFolder, const std::string& label) {
    // Drops the two characters "a/" or "b/" and resolves "..", since the result must equal a
    // snapshot key: "b/../Common/X.bas" with project folder "Shop" gives "Common/X.bas". This
    // works on the path text alone, so a deleted file resolves too.
    const fs::path file = (root / projectFolder / label.substr(2)).lexically_normal();
    return file.lexically_relative(root.lexically_normal()).generic_string();
}

}  // namespace

void ExpectPredictionHolds(const fs::path& root, const std::string& projectFolder, const std::string& project,
                           const std::vector<std::string>& args, PredictedWork work) {
    const bool restore = work == PredictedWork::Restore;
    const Tree before = Snapshot(root);
    std::vector<std::string> dryArgs = {"--dry-run"};
    dryArgs.insert(dryArgs.end(), args.begin(), args.end());
    dryArgs.push_back(project);
    const ToolRun dry = RunTool(dryArgs, {root, std::nullopt});
    EXPECT_EQ(TreeDifference(before, Snapshot(root)), "") << "the dry run changed the tree";

    std::vector<std::string> realArgs = args;
    if (!restore) realArgs.push_back("--overwrite-backups");
    realArgs.push_back(project);
    const ToolRun real = RunTool(realArgs, {root, std::nullopt});
    const Tree after = Snapshot(root);

    EXPECT_EQ(dry.status, real.status) << dry.err << real.err;
    // A real run that stopped tells at last what it had changed by then (the
    // files named below); a dry run changes nothing and says nothing of it.
    const std::string kEarlyEnd = "Die Konvertierung wurde vorzeitig beendet; bis dahin wurde(n) ";
    std::string realErr = real.err;
    std::optional<int> told;
    // Everything from this sentence on is cut, so it has to be the last message. With "2" right
    // after it, told is 2 and only the text before it is compared with the dry run's.
    if (const std::size_t at = realErr.find(kEarlyEnd); at != std::string::npos) {
        told = std::atoi(realErr.c_str() + at + kEarlyEnd.size());
        realErr.erase(at);
    }
    EXPECT_EQ(dry.err, realErr);

    // What the real run changed, backup copies aside.
    std::map<std::string, std::pair<std::string, std::string>> changed;  // path -> (before, after)
    // A new file counts as changed from an empty text, even when it is empty itself; a new folder
    // does not count.
    for (const auto& [path, bytes] : after) {
        if (bytes == kFolderMark || IsBackupCopy(path, after)) continue;
        const auto old = before.find(path);
        if (old == before.end() || old->second != bytes)
            changed[path] = {old == before.end() ? "" : old->second, bytes};
    }
    for (const auto& [path, bytes] : before) {
        if (bytes != kFolderMark && !IsBackupCopy(path, before) && !after.count(path)) changed[path] = {bytes, ""};
    }

    if (told) {
        EXPECT_EQ(static_cast<std::size_t>(*told), changed.size()) << real.err;
    }

    std::vector<std::string> other;
    std::vector<FilePatch> patches;
    try {
        patches = ParsePatches(dry.out, &other);
    } catch (const std::exception& e) {
        ADD_FAILURE() << "not a valid unified diff: " << e.what() << "\n" << dry.out;
        return;
    }
    std::set<std::string> predicted;
    for (const auto& patch : patches) {
        // A deleted file has "/dev/null" as its target, so only the old label names it.
        const std::string& label = patch.to != "/dev/null" ? patch.to : patch.from;
        const std::string path = BelowRoot(root, projectFolder, label);
        predicted.insert(path);
        SCOPED_TRACE("diff of " + path);
        const auto it = changed.find(path);
        if (it == changed.end()) {
            ADD_FAILURE() << "predicted a change the real run did not make";
            continue;
        }
        try {
            EXPECT_EQ(ApplyPatch(patch, Decoded(it->second.first)), Decoded(it->second.second));
        } catch (const std::exception& e) {
            ADD_FAILURE() << "diff does not apply: " << e.what();
        }
    }
    // The other direction of the check: with the loop above, the predicted and the changed files
    // must be the same set.
    for (const auto& [path, texts] : changed) {
        EXPECT_TRUE(predicted.count(path)) << "real run changed " << path << ", the dry run did not say so";
    }

    // Notes on line ends, and the summary.
    const std::regex note("Zeilenenden in (.*): (.*) -> (.*)");
    const std::regex summary(restore ? "(-?[0-9]+) Datei\\(en\\) würden wiederhergestellt\\."
                                     : "(-?[0-9]+) Datei\\(en\\) würden aktualisiert\\.");
    // A restore names the project file on a line of its own.
    const std::regex projectLine(
        "Projektdatei würde (wiederhergestellt|angepasst \\(Verweise auf Tulvex 1\\.0 und "
        "2\\.0\\)): (.*)");
    std::string predictedCount;
    std::string predictedProjectLine;
    std::set<std::string> noted;
    for (const auto& line : other) {
        std::smatch m;
        if (std::regex_match(line, m, note)) {
            const std::string path = BelowRoot(root, projectFolder, "a/" + m[1].str());
            noted.insert(path);
            // Stops here because changed[path] would otherwise insert an empty entry, which the
            // later loop would take for a real change.
            ASSERT_TRUE(changed.count(path)) << line;
            EXPECT_EQ(LineEndStyle(changed[path].first), m[2].str());
            EXPECT_EQ(LineEndStyle(changed[path].second), m[3].str());
        } else if (std::regex_match(line, m, summary)) {
            predictedCount = m[1].str();
        } else if (restore && std::regex_match(line, m, projectLine)) {
            // Rebuilds the real run's wording by leaving out "würde": "Projektdatei würde
            // wiederhergestellt: Kasse.vbp" becomes "Projektdatei wiederhergestellt: Kasse.vbp".
            predictedProjectLine = "Projektdatei " + m[1].str() + ": " + m[2].str() + "\n";
        } else {
            ADD_FAILURE() << "unexpected line in the dry run's output: " << line;
        }
    }
    for (const auto& [path, texts] : changed) {
        const auto oldStyle = LineEndStyle(texts.first);
        const auto newStyle = LineEndStyle(texts.second);
        // A note is required only when both texts have a line-end style, so a side without one
        // asks for none.
        if (!oldStyle.empty() && !newStyle.empty() && oldStyle != newStyle) {
            EXPECT_TRUE(noted.count(path)) << "line ends of " << path << " change without a note";
        }
    }
    if (restore) {
        EXPECT_TRUE(
            real.out.starts_with(predictedCount + " Datei(en) wurde(n) wiederhergestellt.\n" + predictedProjectLine))
            << real.out;
    } else if (real.status == 0) {
        EXPECT_EQ(real.out, predictedCount +
                                " Datei(en) wurde(n) aktualisiert.\nDie jeweiligen Sicherungsdateien befinden sich "
                                "im Ordner \"_BACKUP\"\n");
    }
    // With any other status the dry run may end without a summary line.
    if (real.status == 0 || real.status == 1) {
        EXPECT_FALSE(predictedCount.empty()) << "no summary line:\n" << dry.out;
    }
}

}  // namespace tulvex::test
