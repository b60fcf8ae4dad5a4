// The built tulvex-upgrade on copies of real VB6 projects, with old names put
// into some members' code and the old reference into every project file.
#include <gtest/gtest.h>

#include <set>

#include "project/project_reader.h"
#include "cli/prediction.h"
#include "cli/tool_process.h"
#include "conversion/abort_requested.h"
#include "conversion/conversion_run.h"
#include "platform/list_order.h"
#include "platform/paths.h"
#include "support/corpus.h"
#include "support/quiet_windows.h"
#include "support/temp_folder.h"

namespace tulvex::test {
namespace {

namespace fs = std::filesystem;

// The engine's run in this process, on a plain face of the windows: the
// same list order, every entry ticked (or the given ones), every question
// answered "Ja" (or "Nein" to the backup prompt when backups are off).
class ScriptedWindows final : public QuietWindows {
public:
    ScriptedWindows(const fs::path& vbp, bool backups, const std::vector<std::string>& members) {
        const std::string path = InternalPath(vbp.string());
        setProject(path, ProjectFolderOf(path));
        setBackupChecked(backups);
        for (const auto& e : ListOrder(ReadProjectMembers(path).entries))
            addEntry(e, members.empty() || std::find(members.begin(), members.end(), e) != members.end());
    }
};

TEST(UpgradeToolCorpus, ListMatchesTheWizardsOrder) {
    TULVEX_REQUIRE_CORPUS();
    std::vector<std::string> known;
    for (const auto& [project, entries] : CorpusListOrders()) known.push_back(project);
    ASSERT_EQ(known, CorpusProjects()) << "a corpus project without its written-out list order";
    for (const auto& [project, entries] : CorpusListOrders()) {
        SCOPED_TRACE(project);
        const ToolRun r = RunTool({"--list", (CorpusRoot() / project).string()});
        EXPECT_EQ(r.status, 0);
        std::string expected;
        for (const auto& e : entries) expected += e + "\n";
        EXPECT_EQ(r.out, expected);
    }
}

// Every project in turn on one copy (projects share members, and later runs
// meet the backups of earlier ones), compared byte for byte with the engine
// run on a second copy.
TEST(UpgradeToolCorpus, ConsoleRunEqualsTheEngineRun) {
    TULVEX_REQUIRE_CORPUS();
    for (const bool backups : {true, false}) {
        SCOPED_TRACE(backups ? "with backups" : "without backups");
        TempFolder console;
        TempFolder engine;
        PrepareCorpus(console.path());
        PrepareCorpus(engine.path());
        const Tree prepared = Snapshot(console.path());
        int converted = 0;
        for (const auto& project : CorpusProjects()) {
            SCOPED_TRACE(project);
            std::vector<std::string> args = {"--all", "--overwrite-backups"};
            if (!backups) args.push_back("--no-backup");
            args.push_back((console.path() / project).string());
            const ToolRun r = RunTool(args);
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.err, "");

            ScriptedWindows windows(engine.path() / project, backups, {});
            const RunResult expected = RunConversion(windows);
            ASSERT_EQ(expected.ending, RunEnding::Completed);
            EXPECT_TRUE(
                r.out.starts_with(std::to_string(expected.changedCount) + " Datei(en) wurde(n) aktualisiert.\n"))
                << r.out;
            converted += expected.changedCount;
            EXPECT_EQ(TreeDifference(Snapshot(engine.path()), Snapshot(console.path())), "");
        }
        // The old names really were there to convert, and are gone.
        EXPECT_GT(converted, 3);
        const Tree result = Snapshot(console.path());
        for (const auto& [path, bytes] : result) {
            if (bytes == kFolderMark || IsBackupCopy(path, result)) continue;
            const std::size_t code = bytes.find("Attribute VB_Name");
            if (code == std::string::npos) continue;
            EXPECT_EQ(bytes.find("Tulvex.PopUp", code), std::string::npos) << path;
            if (prepared.at(path).find("TULVEX.init") != std::string::npos) {
                EXPECT_NE(bytes.find("Tulvex2.Init"), std::string::npos) << path;
            }
        }
    }
}

TEST(UpgradeToolCorpus, SomeMembersEqualTheEngineRun) {
    TULVEX_REQUIRE_CORPUS();
    TempFolder console;
    TempFolder engine;
    PrepareCorpus(console.path());
    PrepareCorpus(engine.path());
    const std::string project = "olimilo/List_GenericNLinq/PGenericListNLinq.vbp";
    const auto entries = ListOrder(ReadProjectMembers(InternalPath((console.path() / project).string())).entries);
    ASSERT_GE(entries.size(), 4u);
    const std::vector<std::string> members = {entries[0], entries[2], entries[3]};
    std::vector<std::string> args;
    for (const auto& m : members) args.insert(args.end(), {"--member", m});
    args.push_back((console.path() / project).string());
    const ToolRun r = RunTool(args);
    EXPECT_EQ(r.status, 0) << r.err;

    ScriptedWindows windows(engine.path() / project, true, members);
    ASSERT_EQ(RunConversion(windows).ending, RunEnding::Completed);
    EXPECT_EQ(TreeDifference(Snapshot(engine.path()), Snapshot(console.path())), "");
}

// Every project in turn on one copy, so that later projects meet the members
// and the backups that earlier runs changed and made.
TEST(UpgradeToolCorpus, DryRunPredictsTheRealRun) {
    TULVEX_REQUIRE_CORPUS();
    for (const bool backups : {true, false}) {
        TempFolder dir;
        PrepareCorpus(dir.path());
        for (const auto& project : CorpusProjects()) {
            SCOPED_TRACE(project + (backups ? " with backups" : " without backups"));
            std::vector<std::string> args = {"--all"};
            if (!backups) args.push_back("--no-backup");
            ExpectPredictionHolds(dir.path(), fs::path(project).parent_path().generic_string(),
                                  (dir.path() / project).string(), args);
        }
    }
}

}  // namespace
}  // namespace tulvex::test
