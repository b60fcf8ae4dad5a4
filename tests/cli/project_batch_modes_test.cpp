// The built tulvex-upgrade with --json, --check, --scan and --restore over
// several projects (a group of our own and a real one), and what a single
// project keeps of these options.
#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "cli/shop_group.h"
#include "cli/tool_process.h"
#include "cli/tree_snapshot.h"
#include "support/corpus.h"
#include "support/temp_folder.h"

namespace tulvex::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Standard output as exactly one JSON document (the parser refuses anything after it).
json Parsed(const ToolRun& r) {
    json document;
    EXPECT_NO_THROW(document = json::parse(r.out)) << r.out;
    return document;
}

std::vector<std::string> Texts(const json& list) {
    std::vector<std::string> texts;
    for (const auto& t : list) texts.push_back(t.get<std::string>());
    return texts;
}

std::vector<std::string> Sorted(const json& list) {
    std::vector<std::string> texts = Texts(list);
    std::sort(texts.begin(), texts.end());
    return texts;
}

// The shop (see shop_group.h) and Shop/Mit.vbg: Lager, a project that is
// not there, and Kasse as the start-up project named last.
void WriteShops(const TempFolder& dir) {
    WriteShop(dir);
    dir.write("Shop/Mit.vbg", "VBGROUP 5.0\r\nProject=Lager.vbp\r\nProject=Weg.vbp\r\nStartupProject=Kasse.vbp\r\n");
}

class BatchModesTest : public ::testing::Test {
protected:
    BatchModesTest() {
        WriteShops(m_dir);
        m_original = tree();
    }

    ToolRun run(const std::vector<std::string>& args) const { return RunTool(args, {m_dir.path(), std::nullopt}); }
    Tree tree() const { return Snapshot(m_dir.path()); }
    std::string absolute(const std::string& relative) const { return (m_dir.path() / relative).string(); }
    // A file a user changed after the run: a restore leaves it alone.
    void edit(const std::string& relative) const {
        m_dir.write(relative, m_dir.read(relative) + "' edited after the run\r\n");
    }

    TempFolder m_dir;
    Tree m_original;
};

// One document on standard output whatever the mode, with each project's own
// document in the group's order, the missing project's too; the names and
// the summary go to standard error.
TEST_F(BatchModesTest, JsonOverAGroupIsOneDocumentWithEachProjectsOwn) {
    const struct {
        std::string mode;
        std::vector<std::string> args;
        int found;                      // the status of each project that is there
        std::optional<int> lagerCount;  // changedCount of Lager (the shared member counts there)
        std::optional<int> kasseCount;
    } cases[] = {
        {"scan", {"--scan"}, 0, std::nullopt, std::nullopt},
        {"check", {"--check"}, 5, 2, 1},
        {"dry-run", {"--dry-run", "--all"}, 0, 2, 1},
        {"run", {"--all"}, 0, 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        TempFolder dir;
        WriteShops(dir);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--json", "Shop/Mit.vbg"});
        const ToolRun r = RunTool(args, {dir.path(), std::nullopt});
        EXPECT_EQ(r.status, 1);
        const json d = Parsed(r);
        EXPECT_EQ(d["tool"], "tulvex-upgrade");
        EXPECT_EQ(d["mode"], c.mode);
        EXPECT_EQ(d["result"], "error");
        EXPECT_EQ(d["exitStatus"], 1);
        ASSERT_EQ(d["projects"].size(), 3u) << r.out;

        const json& lager = d["projects"][0];
        const json& weg = d["projects"][1];
        const json& kasse = d["projects"][2];
        EXPECT_EQ(lager["project"], (dir.path() / "Shop/Lager.vbp").string());
        EXPECT_EQ(weg["project"], (dir.path() / "Shop/Weg.vbp").string());
        EXPECT_EQ(kasse["project"], (dir.path() / "Shop/Kasse.vbp").string());
        for (const json* p : {&lager, &weg, &kasse}) {
            EXPECT_EQ((*p)["mode"], c.mode);
            EXPECT_EQ((*p)["tool"], "tulvex-upgrade");
            EXPECT_TRUE(p->contains("files") && !p->contains("projects")) << p->dump();
        }
        for (const json* p : {&lager, &kasse}) {
            EXPECT_EQ((*p)["exitStatus"], c.found);
            EXPECT_EQ((*p)["result"], c.found == 5 ? "changes" : "done");
        }
        EXPECT_EQ(lager["changedCount"], c.lagerCount ? json(*c.lagerCount) : json(nullptr));
        EXPECT_EQ(kasse["changedCount"], c.kasseCount ? json(*c.kasseCount) : json(nullptr));
        EXPECT_EQ(weg["exitStatus"], 1);
        EXPECT_EQ(weg["result"], "error");
        EXPECT_EQ(Texts(weg["messages"]),
                  std::vector<std::string>{"Projekt nicht gefunden: Shop/Mit.vbg, Zeile 3: Weg.vbp"});

        EXPECT_NE(r.err.find("Shop/Lager.vbp:\n"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("\nZusammenfassung:\n"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("; mit Fehler: 1"), std::string::npos) << r.err;
    }
}

// Over a group the dry run's document is the real run's prediction: what
// each project finds, changes and counts, after the projects before it.
TEST_F(BatchModesTest, JsonOfADryRunOverAGroupPredictsTheRun) {
    const json dry = Parsed(run({"--dry-run", "--all", "--json", "Shop/Shop.vbg"}));
    EXPECT_EQ(TreeDifference(m_original, tree()), "");
    const json real = Parsed(run({"--all", "--json", "Shop/Shop.vbg"}));
    ASSERT_EQ(dry["projects"].size(), 2u);
    ASSERT_EQ(real["projects"].size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(real["projects"][i]["project"].get<std::string>());
        for (const char* key :
             {"project", "result", "exitStatus", "runEnding", "projectWarnings", "files", "changedCount"})
            EXPECT_EQ(dry["projects"][i][key], real["projects"][i][key]) << key;
        // The same files, listed in another order.
        EXPECT_EQ(Sorted(dry["projects"][i]["changedFiles"]), Sorted(real["projects"][i]["changedFiles"]));
    }
}

// Ctrl-C over several projects with --json: still one document, the
// interrupted project in it, the rest not run.
TEST_F(BatchModesTest, CtrlCOverSeveralProjectsGivesOneDocument) {
    const fs::path hold = m_dir.path() / "held";
    StartedTool tool({"--all", "--json", "Shop/Kasse.vbp", "Shop/Lager.vbp"},
                     {m_dir.path(), std::nullopt, ToolOutput::Captured, HoldAtOperation(1, hold)});
    ASSERT_TRUE(WaitUntilHeld(tool, hold));
    tool.sendSignal(SIGINT);
    fs::remove(hold);
    const ToolRun r = tool.wait();
    EXPECT_EQ(r.status, 3) << r.err;
    const json d = Parsed(r);
    EXPECT_EQ(d["result"], "interrupted");
    EXPECT_EQ(d["exitStatus"], 3);
    ASSERT_EQ(d["projects"].size(), 1u) << r.out;
    EXPECT_EQ(d["projects"][0]["project"], absolute("Shop/Kasse.vbp"));
    EXPECT_EQ(d["projects"][0]["result"], "interrupted");
    EXPECT_EQ(m_dir.read("Shop/Lager.frm"), m_original.at("Shop/Lager.frm"));
    EXPECT_TRUE(r.err.ends_with("; mit Strg+C abgebrochen\n")) << r.err;
}

// 5 when any project would change, 0 when none would, 1 over 5 when one
// fails; nothing changes on disk.
TEST_F(BatchModesTest, CheckOverAGroup) {
    const struct {
        const char* what;
        std::vector<std::string> before;  // a real run first
        std::string group;
        int status;
        std::string summary;
    } cases[] = {
        {"both would change",
         {},
         "Shop/Shop.vbg",
         5,
         "\nZusammenfassung:\n"
         "  Shop/Kasse.vbp: 2 Datei(en) würden aktualisiert\n"
         "  Shop/Lager.vbp: 1 Datei(en) würden aktualisiert\n"
         "Gesamt: 3 Datei(en) würden aktualisiert in 2 Projekt(en); mit Änderungen: 2\n"},
        {"Kasse converted",
         {"--all", "Shop/Kasse.vbp"},
         "Shop/Shop.vbg",
         5,
         "\nZusammenfassung:\n"
         "  Shop/Kasse.vbp: 0 Datei(en) würden aktualisiert\n"
         "  Shop/Lager.vbp: 1 Datei(en) würden aktualisiert\n"
         "Gesamt: 1 Datei(en) würden aktualisiert in 2 Projekt(en); mit Änderungen: 1\n"},
        {"all converted",
         {"--all", "Shop/Shop.vbg"},
         "Shop/Shop.vbg",
         0,
         "\nZusammenfassung:\n"
         "  Shop/Kasse.vbp: 0 Datei(en) würden aktualisiert\n"
         "  Shop/Lager.vbp: 0 Datei(en) würden aktualisiert\n"
         "Gesamt: 0 Datei(en) würden aktualisiert in 2 Projekt(en)\n"},
        {"a missing project",
         {},
         "Shop/Mit.vbg",
         1,
         "\nZusammenfassung:\n"
         "  Shop/Lager.vbp: 2 Datei(en) würden aktualisiert\n"
         "  Shop/Weg.vbp: Projekt nicht gefunden: Shop/Mit.vbg, Zeile 3: Weg.vbp\n"
         "  Shop/Kasse.vbp: 1 Datei(en) würden aktualisiert\n"
         "Gesamt: 3 Datei(en) würden aktualisiert in 3 Projekt(en); mit Fehler: 1; mit Änderungen: 2\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        WriteShops(dir);
        if (!c.before.empty()) {
            ASSERT_EQ(RunTool(c.before, {dir.path(), std::nullopt}).status, 0);
        }
        const Tree before = Snapshot(dir.path());
        const ToolRun r = RunTool({"--check", c.group}, {dir.path(), std::nullopt});
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_TRUE(r.out.ends_with(c.summary)) << r.out;
        EXPECT_EQ(TreeDifference(before, Snapshot(dir.path())), "");
    }
}

TEST_F(BatchModesTest, ScanOverAGroup) {
    const ToolRun r = run({"--scan", "Shop/Shop.vbg"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out,
              "Shop/Kasse.vbp:\n"
              "Shop/../Common/Gemeinsam.bas:2: \"tulvex.version\" wird zu \"Tulvex2.Version\"\n"
              "Shop/Kasse.frm:2: \"Tulvex.PopUp\" wird zu \"Tulvex2.PopUp\"\n"
              "2 alte(r) Name(n) in 2 Datei(en), 0 Warnung(en).\n"
              "\nShop/Lager.vbp:\n"
              "Shop/../Common/Gemeinsam.bas:2: \"tulvex.version\" wird zu \"Tulvex2.Version\"\n"
              "Shop/Lager.frm:2: \"TULVEX.INIT\" wird zu \"Tulvex2.Init\"\n"
              "2 alte(r) Name(n) in 2 Datei(en), 0 Warnung(en).\n"
              "\nZusammenfassung:\n"
              "  Shop/Kasse.vbp: durchgesehen\n"
              "  Shop/Lager.vbp: durchgesehen\n"
              "Gesamt: durchgesehen in 2 Projekt(en)\n");
    EXPECT_EQ(TreeDifference(m_original, tree()), "");

    const ToolRun missing = run({"--scan", "Shop/Mit.vbg"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(missing.out.ends_with("Gesamt: durchgesehen in 3 Projekt(en); mit Fehler: 1\n")) << missing.out;
}

// After a group run, the restore over the group puts every file back once:
// the shared member goes back with the first project and is then already
// the original. Its dry run predicts exactly that, the shared member once.
TEST_F(BatchModesTest, RestoreOverAGroupAfterAGroupRun) {
    ASSERT_EQ(run({"--all", "Shop/Shop.vbg"}).status, 0);
    const Tree converted = tree();

    const ToolRun dry = run({"--dry-run", "--restore", "Shop/Shop.vbg"});
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_EQ(TreeDifference(converted, tree()), "");
    const std::string shared = "+++ b/../Common/Gemeinsam.bas\n";
    const std::size_t first = dry.out.find(shared);
    ASSERT_NE(first, std::string::npos) << dry.out;
    EXPECT_EQ(dry.out.find(shared, first + 1), std::string::npos) << dry.out;
    EXPECT_LT(first, dry.out.find("\nShop/Lager.vbp:\n"));
    EXPECT_TRUE(
        dry.out.ends_with("\nZusammenfassung:\n"
                          "  Shop/Kasse.vbp: 2 Datei(en) würden wiederhergestellt\n"
                          "  Shop/Lager.vbp: 1 Datei(en) würden wiederhergestellt\n"
                          "Gesamt: 3 Datei(en) würden wiederhergestellt in 2 Projekt(en)\n"))
        << dry.out;

    const ToolRun r = run({"--restore", "Shop/Shop.vbg"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out,
              "Shop/Kasse.vbp:\n2 Datei(en) wurde(n) wiederhergestellt.\nProjektdatei wiederhergestellt: Kasse.vbp\n"
              "\nShop/Lager.vbp:\n1 Datei(en) wurde(n) wiederhergestellt.\nProjektdatei wiederhergestellt: Lager.vbp\n"
              "\nZusammenfassung:\n"
              "  Shop/Kasse.vbp: 2 Datei(en) wiederhergestellt\n"
              "  Shop/Lager.vbp: 1 Datei(en) wiederhergestellt\n"
              "Gesamt: 3 Datei(en) wiederhergestellt in 2 Projekt(en)\n");
    EXPECT_EQ(TreeDifference(WithoutBackups(m_original), WithoutBackups(tree())), "");
    EXPECT_EQ(m_dir.read("Common/Gemeinsam.bas"), m_original.at("Common/Gemeinsam.bas"));
}

// A project whose restore left an edited file alone fails (status 1), and
// the summary says what it did restore and how many it left.
TEST_F(BatchModesTest, RestoreOverAGroupNamesWhatItLeftAlone) {
    ASSERT_EQ(run({"--all", "Shop/Shop.vbg"}).status, 0);
    edit("Shop/Lager.frm");
    const ToolRun r = run({"--restore", "Shop/Shop.vbg"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Nicht wiederhergestellt, seit der Umstellung geändert: Lager.frm\n");
    EXPECT_TRUE(
        r.out.ends_with("\nZusammenfassung:\n"
                        "  Shop/Kasse.vbp: 2 Datei(en) wiederhergestellt\n"
                        "  Shop/Lager.vbp: 0 Datei(en) wiederhergestellt; seit der Umstellung geändert oder "
                        "gelöscht und nicht wiederhergestellt: 1\n"
                        "Gesamt: 2 Datei(en) wiederhergestellt in 2 Projekt(en); mit Fehler: 1\n"))
        << r.out;
}

// A restore that fails names its error in the summary, and the next
// project still runs.
TEST_F(BatchModesTest, RestoreOverAGroupWithAnError) {
    ASSERT_EQ(run({"--all", "Shop/Shop.vbg"}).status, 0);
    MakeReadOnly(m_dir.path() / "Shop" / "Lager.frm");
    const ToolRun r = run({"--restore", "Shop/Lager.vbp", "Shop/Kasse.vbp"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Fehler: 75\nFehler beim Zugriff auf Pfad/Datei\n");
    EXPECT_TRUE(
        r.out.ends_with("\nZusammenfassung:\n"
                        "  Shop/Lager.vbp: Fehler: 75 Fehler beim Zugriff auf Pfad/Datei\n"
                        "  Shop/Kasse.vbp: 2 Datei(en) wiederhergestellt\n"
                        "Gesamt: 2 Datei(en) wiederhergestellt in 2 Projekt(en); mit Fehler: 1\n"))
        << r.out;
}

// On a terminal: the progress line of a restore names its project, and a
// "Nein" to the question of --force is counted as not restored.
TEST_F(BatchModesTest, RestoreOverAGroupOnATerminal) {
    ASSERT_EQ(run({"--all", "Shop/Shop.vbg"}).status, 0);
    edit("Shop/Lager.frm");
    TerminalTool tool({"--restore", "--force", "Shop/Shop.vbg"}, m_dir.path());
    ASSERT_TRUE(tool.waitFor("[J/N] ")) << tool.screen();
    tool.type("n\n");
    const ToolRun r = tool.wait();
    EXPECT_EQ(r.status, 4) << r.out;
    EXPECT_NE(r.out.find("\rShop/Kasse.vbp  Datei 1 von 3"), std::string::npos) << r.out;
    EXPECT_TRUE(
        r.out.ends_with("\r\nZusammenfassung:\r\n"
                        "  Shop/Kasse.vbp: 2 Datei(en) wiederhergestellt\r\n"
                        "  Shop/Lager.vbp: nicht wiederhergestellt (\"Nein\")\r\n"
                        "Gesamt: 2 Datei(en) wiederhergestellt in 2 Projekt(en); nicht wiederhergestellt: 1\r\n"))
        << r.out;
}

// --restore --json over a group: one document, each project's restore in
// it with the keys of a restore, the missing project's too.
TEST_F(BatchModesTest, JsonOfARestoreOverAGroup) {
    ASSERT_EQ(run({"--all", "Shop/Shop.vbg"}).status, 0);
    edit("Shop/Kasse.frm");
    const ToolRun r = run({"--restore", "--json", "Shop/Mit.vbg"});
    EXPECT_EQ(r.status, 1);
    const json d = Parsed(r);
    EXPECT_EQ(d["mode"], "restore");
    ASSERT_EQ(d["projects"].size(), 3u) << r.out;
    const struct {
        std::string project;
        std::string result;
        json changedCount;
        std::vector<std::string> leftAlone;
    } expected[] = {
        // The shared member is Kasse's run's: still converted when Lager is
        // restored, so Lager's project file keeps both references.
        {"Shop/Lager.vbp", "error", 1, {}},
        {"Shop/Weg.vbp", "error", nullptr, {}},
        {"Shop/Kasse.vbp", "error", 1, {"Kasse.frm"}},
    };
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(expected[i].project);
        const json& p = d["projects"][i];
        EXPECT_EQ(p["project"], absolute(expected[i].project));
        EXPECT_EQ(p["mode"], "restore");
        EXPECT_EQ(p["result"], expected[i].result);
        EXPECT_EQ(p["changedCount"], expected[i].changedCount);
        ASSERT_TRUE(p.contains("leftAlone")) << p.dump();
        EXPECT_EQ(Texts(p["leftAlone"]), expected[i].leftAlone);
    }
}

// One project with --json --restore: its own document, mode "restore" (or
// "restore-dry-run" with its diff), the count and the files left alone.
TEST_F(BatchModesTest, JsonOfARestoreOfOneProject) {
    ASSERT_EQ(run({"--all", "Shop/Kasse.vbp"}).status, 0);
    edit("Shop/Kasse.frm");
    const Tree edited = tree();

    const ToolRun dryRun = run({"--dry-run", "--restore", "--json", "Shop/Kasse.vbp"});
    EXPECT_EQ(dryRun.status, 1);
    const json dry = Parsed(dryRun);
    EXPECT_EQ(dry["mode"], "restore-dry-run");
    EXPECT_EQ(dry["project"], absolute("Shop/Kasse.vbp"));
    EXPECT_EQ(dry["changedCount"], 1);  // the members; the project file is told apart
    EXPECT_EQ(Texts(dry["leftAlone"]), std::vector<std::string>{"Kasse.frm"});
    ASSERT_TRUE(dry["diff"].is_string());
    EXPECT_NE(dry["diff"].get<std::string>().find("+++ b/../Common/Gemeinsam.bas\n"), std::string::npos);
    EXPECT_TRUE(dry["diff"].get<std::string>().ends_with(
        "1 Datei(en) würden wiederhergestellt.\n"
        "Projektdatei würde angepasst (Verweise auf Tulvex 1.0 und 2.0): Kasse.vbp\n"));
    EXPECT_EQ(TreeDifference(edited, tree()), "");

    const ToolRun realRun = run({"--restore", "--json", "Shop/Kasse.vbp"});
    EXPECT_EQ(realRun.status, 1);
    EXPECT_EQ(realRun.err, "Nicht wiederhergestellt, seit der Umstellung geändert: Kasse.frm\n");
    const json real = Parsed(realRun);
    EXPECT_EQ(real["mode"], "restore");
    EXPECT_EQ(real["result"], "error");
    EXPECT_EQ(real["exitStatus"], 1);
    EXPECT_EQ(real["changedCount"], 1);
    EXPECT_EQ(Texts(real["leftAlone"]), std::vector<std::string>{"Kasse.frm"});
    EXPECT_TRUE(real["diff"].is_null());
    EXPECT_FALSE(real.contains("projects"));
    EXPECT_EQ(m_dir.read("Common/Gemeinsam.bas"), m_original.at("Common/Gemeinsam.bas"));

    const json again = Parsed(run({"--restore", "--json", "--force", "Shop/Kasse.vbp"}));
    EXPECT_EQ(again["result"], "done");
    EXPECT_EQ(again["changedCount"], 1);  // Kasse.frm; the project file, which had both references, is told apart
    EXPECT_EQ(again["projectFile"], "restored");
    EXPECT_EQ(Texts(again["leftAlone"]), std::vector<std::string>{});
    EXPECT_EQ(TreeDifference(WithoutBackups(m_original), WithoutBackups(tree())), "");
}

// One project file: no name in front, no summary, whatever the option.
TEST_F(BatchModesTest, OneProjectKeepsItsOwnOutput) {
    const struct {
        std::vector<std::string> args;
        int status;
        std::string out;
    } cases[] = {
        {{"--check"}, 5, "../Common/Gemeinsam.bas\nKasse.frm\nKasse.vbp\n2 Datei(en) würden aktualisiert.\n"},
        {{"--scan", "--member", "Kasse.frm"},
         0,
         "Shop/Kasse.frm:2: \"Tulvex.PopUp\" wird zu \"Tulvex2.PopUp\"\n"
         "1 alte(r) Name(n) in 1 Datei(en), 0 Warnung(en).\n"},
        {{"--restore"}, 0, "0 Datei(en) wurde(n) wiederhergestellt.\n"},
        {{"--dry-run", "--restore"}, 0, "0 Datei(en) würden wiederhergestellt.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front());
        std::vector<std::string> args = c.args;
        args.push_back("Shop/Kasse.vbp");
        const ToolRun r = run(args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
    }
    EXPECT_EQ(TreeDifference(m_original, tree()), "");
}

// The corpus group: its two projects checked, converted and restored in
// group runs, each project's document as its single run writes it.
TEST(BatchModesCorpus, RealGroupCheckedConvertedAndRestored) {
    TULVEX_REQUIRE_CORPUS();
    TempFolder dir;
    PrepareCorpus(dir.path());
    const fs::path folder = dir.path() / "axlabelplus";
    const ToolSetup setup{folder, std::nullopt};
    const Tree prepared = Snapshot(dir.path());

    const ToolRun check = RunTool({"--check", "--json", "GrupoDesarrollo.vbg"}, setup);
    EXPECT_EQ(check.status, 5) << check.err;
    const json group = Parsed(check);
    ASSERT_EQ(group["projects"].size(), 2u);
    const std::string projects[] = {"axLabelPlus.vbp", "VB6ProjectTest.vbp"};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(projects[i]);
        json alone = Parsed(RunTool({"--check", "--json", projects[i]}, setup));
        json inGroup = group["projects"][i];
        EXPECT_EQ(inGroup["result"], "changes");
        EXPECT_EQ(inGroup, alone);
    }

    const ToolRun converted = RunTool({"--all", "GrupoDesarrollo.vbg"}, setup);
    EXPECT_EQ(converted.status, 0) << converted.err;
    EXPECT_EQ(RunTool({"--check", "GrupoDesarrollo.vbg"}, setup).status, 0);
    const ToolRun restored = RunTool({"--restore", "GrupoDesarrollo.vbg"}, setup);
    EXPECT_EQ(restored.status, 0) << restored.err;
    EXPECT_NE(restored.out.find("\nGesamt: "), std::string::npos) << restored.out;
    EXPECT_EQ(TreeDifference(WithoutBackups(prepared), WithoutBackups(Snapshot(dir.path()))), "");
}

}  // namespace
}  // namespace tulvex::test
