// The built tulvex-upgrade on copies of real VB6 projects, with old names put
// into some members' code and the old reference into every project file.
#include <gtest/gtest.h>

#include <set>

#include "project/project_reader.h"
#include "cli/prediction.h"
#include "cli/tool_process.h"
#include "conversion/abort_requested.h"
#include "conversion/conversion_run.h"
#include "project/list_order.h"
#include "platform/paths.h"
#include "support/corpus.h"
#include "conversion/quiet_windows.h"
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

// The corpus' project group: its two projects share their folder (and with
// it the backup folder) and a user control. One run over the group leaves
// the same bytes as the two projects run one after the other, and the
// shared control is converted and counted once.
TEST(UpgradeToolCorpus, GroupRunEqualsTwoSingleRuns) {
    TULVEX_REQUIRE_CORPUS();
    TempFolder group;
    TempFolder single;
    const std::string control = "axlabelplus/axLabelPlus.ctl";
    for (const TempFolder* dir : {&group, &single}) {
        PrepareCorpus(dir->path());
        std::string text = dir->read(control);
        if (text.find("Tulvex.PopUp") == std::string::npos) {
            const std::size_t code = text.find("Attribute VB_Name");
            ASSERT_NE(code, std::string::npos);
            const std::string end = LineEndOf(text);
            text.insert(text.find(end, code) + end.size(), "' Tulvex.PopUp Me" + end);
            WriteBytes(dir->path() / control, text);
        }
    }
    const std::string original = group.read(control);

    const fs::path folder = group.path() / "axlabelplus";
    const ToolRun g = RunTool({"--all", (folder / "GrupoDesarrollo.vbg").string()});
    EXPECT_EQ(g.status, 0) << g.err;
    EXPECT_EQ(g.err, "");

    const ToolRun first = RunTool({"--all", (single.path() / "axlabelplus/axLabelPlus.vbp").string()});
    ASSERT_EQ(first.status, 0) << first.err;
    // The second single run finds the first one's backups and is told to go on.
    const ToolRun second =
        RunTool({"--all", "--overwrite-backups", (single.path() / "axlabelplus/VB6ProjectTest.vbp").string()});
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(TreeDifference(Snapshot(single.path()), Snapshot(group.path())), "");
    EXPECT_NE(group.read(control), original);
    EXPECT_EQ(group.read("axlabelplus/_Backup/axLabelPlus.ctl"), original);

    const int n1 = std::stoi(first.out);
    const int n2 = std::stoi(second.out);
    EXPECT_GE(n1, 1);
    EXPECT_TRUE(g.out.ends_with(
        "\nZusammenfassung:\n  " + (folder / "axLabelPlus.vbp").string() + ": " + std::to_string(n1) +
        " Datei(en) aktualisiert\n  " + (folder / "VB6ProjectTest.vbp").string() + ": " + std::to_string(n2) +
        " Datei(en) aktualisiert\nGesamt: " + std::to_string(n1 + n2) + " Datei(en) aktualisiert in 2 Projekt(en)\n"))
        << g.out;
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
