// A folder as an operand: the built tulvex-upgrade takes every project and
// group below it, each project once, in every mode.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "cli/shop_group.h"
#include "cli/tool_process.h"
#include "cli/tree_snapshot.h"
#include "support/temp_folder.h"

namespace tulvex::test {
namespace {

using nlohmann::json;

// The shop (Shop/Kasse.vbp, Shop/Lager.vbp and Shop/Shop.vbg, which names
// both), and what a walk must pass over: a version-control folder and a
// "_Backup" folder holding project files.
void WriteTree(const TempFolder& dir) {
    WriteShop(dir);
    dir.write("Shop/.git/Alt.vbp", "Type=Exe\r\nForm=..\\Kasse.frm\r\n");
    dir.write("Shop/Alt/_BACKUP/Alt.vbp", "Type=Exe\r\nForm=..\\..\\Kasse.frm\r\n");
}

// The folder gives what its projects named one by one give, in every mode:
// the group's projects are found once, the skipped folders not at all.
TEST(FolderOperand, EveryModeOverAFolderIsTheRunOverItsProjects) {
    const std::vector<std::string> projects{"Shop/Kasse.vbp", "Shop/Lager.vbp"};
    const struct {
        const char* what;
        std::vector<std::string> before;  // a run first, on both trees
        std::vector<std::string> args;
    } cases[] = {
        {"--list", {}, {"--list"}},
        {"--scan", {}, {"--scan"}},
        {"--check", {}, {"--check"}},
        {"--dry-run", {}, {"--dry-run", "--all"}},
        {"a run", {}, {"--all"}},
        {"--restore", {"--all"}, {"--restore"}},
        {"--dry-run --restore", {"--all"}, {"--dry-run", "--restore"}},
        {"--scan --json", {}, {"--scan", "--json"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder byFolder;
        TempFolder byName;
        WriteTree(byFolder);
        WriteTree(byName);
        if (!c.before.empty()) {
            std::vector<std::string> first = c.before;
            first.push_back("Shop");
            ASSERT_EQ(RunTool(first, {byFolder.path(), std::nullopt}).status, 0);
            first.back() = "Shop/Shop.vbg";
            ASSERT_EQ(RunTool(first, {byName.path(), std::nullopt}).status, 0);
        }
        std::vector<std::string> folderArgs = c.args;
        folderArgs.push_back("Shop");
        std::vector<std::string> namedArgs = c.args;
        namedArgs.insert(namedArgs.end(), projects.begin(), projects.end());
        const ToolRun folder = RunTool(folderArgs, {byFolder.path(), std::nullopt});
        const ToolRun named = RunTool(namedArgs, {byName.path(), std::nullopt});
        EXPECT_EQ(folder.status, named.status);
        // The walk names the "_Backup" folders holding project files that it
        // passed over ("_" sorts before the letters), the run before made one.
        std::string notes;
        for (const char* backup : {"Shop/_Backup", "Shop/Alt/_BACKUP"}) {
            if (c.before.empty() && std::string(backup) == "Shop/_Backup") continue;
            notes += "tulvex-upgrade: Ordner \"_Backup\" übergangen (Sicherungskopien): " + std::string(backup) + "\n";
        }
        EXPECT_EQ(folder.err, notes + named.err);
        if (c.args.back() == "--json") {
            const json a = json::parse(folder.out, nullptr, false);
            const json b = json::parse(named.out, nullptr, false);
            ASSERT_TRUE(a.is_object()) << folder.out;
            ASSERT_TRUE(b.is_object()) << named.out;
            ASSERT_EQ(a["projects"].size(), 2u) << folder.out;
            ASSERT_EQ(b["projects"].size(), 2u) << named.out;
            for (std::size_t i = 0; i < 2; ++i) {
                EXPECT_EQ(a["projects"][i]["result"], b["projects"][i]["result"]);
                EXPECT_EQ(a["projects"][i]["files"].size(), b["projects"][i]["files"].size());
            }
        } else {
            EXPECT_EQ(folder.out, named.out);
            EXPECT_NE(folder.out.find("Shop/Kasse.vbp:\n"), std::string::npos) << folder.out;
        }
        EXPECT_EQ(Snapshot(byFolder.path()), Snapshot(byName.path()));
    }
}

// A folder without any project is an error, with a German message; with
// --json the document of several projects, none run.
TEST(FolderOperand, AFolderWithoutProjectsIsAnError) {
    TempFolder dir;
    dir.write("Leer/_Backup/Alt.vbp", "Type=Exe\r\n");
    dir.write("Leer/notiz.txt", "x");
    const Tree before = Snapshot(dir.path());
    const ToolRun r = RunTool({"--list", "Leer"}, {dir.path(), std::nullopt});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "tulvex-upgrade: Ordner \"_Backup\" übergangen (Sicherungskopien): Leer/_Backup\n"
              "tulvex-upgrade: Im Ordner gibt es kein Projekt (.vbp) und keine Projektgruppe (.vbg): Leer\n");

    const ToolRun j = RunTool({"--check", "--json", "Leer"}, {dir.path(), std::nullopt});
    EXPECT_EQ(j.status, 1);
    const json d = json::parse(j.out, nullptr, false);
    ASSERT_TRUE(d.is_object()) << j.out;
    EXPECT_EQ(d["result"], "error");
    EXPECT_EQ(d["exitStatus"], 1);
    EXPECT_EQ(d["projects"], json::array());
    ASSERT_EQ(d["skipped"].size(), 1u) << j.out;
    EXPECT_EQ(d["skipped"][0]["reason"], "backup-folder");
    EXPECT_EQ(Snapshot(dir.path()), before);
}

// Projects found below the folder are named from the folder as given, in
// path order, letter case aside; a group's projects once.
TEST(FolderOperand, ProjectsInPathOrderNamedFromTheFolder) {
    TempFolder dir;
    WriteShop(dir);
    dir.write("Quellen/b/Zwei.VBP", "Type=Exe\r\n");
    dir.write("Quellen/A/eins.vbp", "Type=Exe\r\n");
    dir.write("Quellen/A/Alle.vbg", "VBGROUP 5.0\r\nProject=eins.vbp\r\nProject=..\\..\\Shop\\Kasse.vbp\r\n");
    const ToolRun r = RunTool({"--list", "Quellen", "Shop"}, {dir.path(), std::nullopt});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "Quellen/A/eins.vbp:\n"
              "\nQuellen/A/../../Shop/Kasse.vbp:\n..\\Common\\Gemeinsam.bas\nKasse.frm\n"
              "\nQuellen/b/Zwei.VBP:\n"
              "\nShop/Lager.vbp:\n..\\Common\\Gemeinsam.bas\nLager.frm\n");
}

}  // namespace
}  // namespace tulvex::test
