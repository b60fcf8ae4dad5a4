// --scan, --check and --json of the built tulvex-upgrade: their output, their
// exit statuses, and the JSON document parsed back in every ending.
#include <signal.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli/tool_process.h"
#include "cli/tree_snapshot.h"
#include "support/reference_line.h"
#include "support/temp_folder.h"

namespace tulvex::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const std::string& kOldReference = test::kOldReferenceLine;

// A project with every kind of finding: a form with a name in its designer
// part, a name inside a longer identifier and one the run does not know; a
// module in a sub-folder whose name is not ASCII; a module with LF line
// ends; and an entry whose file is missing (only with `withMissing`).
class ReportProject {
public:
    explicit ReportProject(bool withMissing = false) {
        m_dir.write("P/P.vbp", "Type=Exe\r\n" + kOldReference +
                                   "\r\nForm=frmA.frm\r\nModule=modM\xfc; Mod\\modM\xfc.bas\r\nModule=L; Lf.bas\r\n" +
                                   (withMissing ? "Module=G; Gone.bas\r\n" : ""));
        m_dir.write("P/frmA.frm",
                    "VERSION 5.00\r\nBegin VB.Form frmA\r\n   Tag = \"Tulvex.Init\"\r\nEnd\r\n"
                    "Attribute VB_Name = \"frmA\"\r\nSub Form_Load()\r\n    Tulvex.PopUp Me\r\n"
                    "    objTulvex.Init\r\n    Tulvex.Hide\r\nEnd Sub\r\n");
        m_dir.write(
            "P/Mod/modMü.bas",
            "Attribute VB_Name = \"modM\xfc\"\r\nSub S()\r\n    Tulvex.TulvexMenuStyle = 2 ' M\xfc\r\nEnd Sub\r\n");
        m_dir.write("P/Lf.bas", "Attribute VB_Name = \"L\"\nSub L()\nEnd Sub\n");
    }
    const TempFolder& dir() const { return m_dir; }
    std::string project() const { return (m_dir.path() / "P" / "P.vbp").string(); }
    ToolRun run(std::vector<std::string> args) const {
        args.push_back("P/P.vbp");
        return RunTool(args, {m_dir.path(), std::nullopt});
    }
    Tree tree() const { return Snapshot(m_dir.path()); }

private:
    TempFolder m_dir;
};

TEST(ScanOption, OneLinePerFindingThenASummaryAndNothingChanges) {
    const ReportProject p(true);
    const Tree before = p.tree();
    const ToolRun r = p.run({"--scan"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "P/frmA.frm:3: Warnung: \"Tulvex.Init\" steht vor \"Attribute VB_Name\" (Designer-Teil) und bleibt "
              "unverändert\n"
              "P/frmA.frm:7: \"Tulvex.PopUp\" wird zu \"Tulvex2.PopUp\"\n"
              "P/frmA.frm:8: \"Tulvex.Init\" wird zu \"Tulvex2.Init\"\n"
              "P/frmA.frm:8: Warnung: alter Name in einem längeren Bezeichner \"objTulvex.Init\"; er wird trotzdem "
              "ersetzt\n"
              "P/frmA.frm:9: Warnung: \"Tulvex.Hide\" ist keiner der vier alten Namen und bleibt unverändert\n"
              "P/Gone.bas: Fehler 53: Datei nicht gefunden\n"
              "P/Lf.bas:1: Warnung: Zeilen enden nicht mit CR LF; die Datei bleibt unverändert, und die "
              "VB6-Entwicklungsumgebung lädt sie so nicht\n"
              "P/Mod/modMü.bas:3: \"Tulvex.TulvexMenuStyle\" wird zu \"Tulvex2.TulvexMenuStyle\"\n"
              "3 alte(r) Name(n) in 2 Datei(en), 4 Warnung(en), 1 Datei(en) nicht gefunden oder nicht lesbar.\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(p.tree(), before);

    const ToolRun one = p.run({"--scan", "--member", "Lf.bas"});
    EXPECT_EQ(one.status, 0);
    EXPECT_TRUE(one.out.starts_with("P/Lf.bas:1: Warnung: Zeilen enden nicht mit CR LF")) << one.out;
    EXPECT_TRUE(one.out.ends_with("0 alte(r) Name(n) in 0 Datei(en), 1 Warnung(en).\n")) << one.out;
}

TEST(CheckOption, FiveWhenARunWouldChangeFilesZeroWhenNotOneOnErrors) {
    const ReportProject p;
    const Tree before = p.tree();
    const ToolRun pending = p.run({"--check"});
    EXPECT_EQ(pending.status, 5) << pending.err;
    EXPECT_EQ(pending.out, "Mod/modMü.bas\nP.vbp\nfrmA.frm\n2 Datei(en) würden aktualisiert.\n");
    EXPECT_EQ(p.tree(), before) << "--check changes nothing, not even backups";

    const ToolRun one = p.run({"--check", "--member", "Lf.bas"});
    EXPECT_EQ(one.status, 5) << "the project file's reference would change";
    EXPECT_EQ(one.out, "P.vbp\n0 Datei(en) würden aktualisiert.\n");

    ASSERT_EQ(p.run({"--all", "--no-backup"}).status, 0);
    const ToolRun done = p.run({"--check"});
    EXPECT_EQ(done.status, 0) << done.out;
    EXPECT_EQ(done.out, "0 Datei(en) würden aktualisiert.\n");

    MakeReadOnly(p.dir().write("P/frmA.frm", "Attribute VB_Name = \"A\"\r\nTulvex.Init\r\n"));
    const ToolRun failed = p.run({"--check", "--no-backup"});
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(failed.err.find("Fehler: 75"), std::string::npos) << failed.err;
}

json Parsed(const ToolRun& r) {
    json document;
    EXPECT_NO_THROW(document = json::parse(r.out)) << r.out;
    return document;
}

TEST(JsonOption, ScanDocument) {
    const ReportProject p(true);
    const ToolRun r = p.run({"--scan", "--json"});
    EXPECT_EQ(r.status, 0);
    const json d = Parsed(r);
    EXPECT_EQ(d["mode"], "scan");
    EXPECT_EQ(d["result"], "done");
    EXPECT_EQ(d["exitStatus"], 0);
    EXPECT_EQ(d["project"], (p.dir().path() / "P" / "P.vbp").string());
    EXPECT_TRUE(d["runEnding"].is_null());
    ASSERT_EQ(d["files"].size(), 4u);
    const json& form = d["files"][0];
    EXPECT_EQ(form["entry"], "frmA.frm");
    EXPECT_EQ(form["state"], "found");
    EXPECT_EQ(form["oldNames"], json::parse(R"([{"line":7,"name":"Tulvex.PopUp","replacement":"Tulvex2.PopUp"},
                                                {"line":8,"name":"Tulvex.Init","replacement":"Tulvex2.Init"}])"));
    std::vector<std::string> kinds;
    for (const auto& w : form["warnings"]) kinds.push_back(w["kind"]);
    EXPECT_EQ(kinds, (std::vector<std::string>{"designer-part", "inside-identifier", "unknown-name"}));
    EXPECT_EQ(d["files"][1]["entry"], "Gone.bas");
    EXPECT_EQ(d["files"][1]["state"], "missing");
    EXPECT_EQ(d["files"][1]["error"]["number"], 53);
    EXPECT_EQ(d["files"][3]["entry"], "Mod\\modMü.bas") << "decoded from Windows-1252";
    EXPECT_EQ(d["files"][3]["oldNames"][0]["line"], 3);
}

// Every ending gives exactly one document, and its keys are always there.
TEST(JsonOption, OneDocumentInEveryEnding) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::function<void(const ReportProject&)> arrange;
        int status;
        std::string result;
        std::string runEnding;  // empty: null
        std::vector<std::string> changed;
    };
    const std::vector<Case> cases{
        {"check", {"--check", "--json"}, {}, 5, "changes", "completed", {"P.vbp", "Mod/modMü.bas", "frmA.frm"}},
        {"dry run",
         {"--dry-run", "--all", "--json"},
         {},
         0,
         "done",
         "completed",
         {"P.vbp", "Mod/modMü.bas", "frmA.frm"}},
        {"real run", {"--all", "--json"}, {}, 0, "done", "completed", {"P.vbp", "Mod/modMü.bas", "frmA.frm"}},
        {"\"Nein\" to existing backups",
         {"--all", "--json"},
         [](const ReportProject& p) { p.dir().write("P/_Backup/old.frm", "x\r\n"); },
         4,
         "backups-kept",
         "backups-kept",
         {}},
        {"an error",
         {"--all", "--no-backup", "--json"},
         [](const ReportProject& p) { MakeReadOnly(p.dir().path() / "P" / "frmA.frm"); },
         1,
         "error",
         "member-failed",
         {"P.vbp"}},  // frmA.frm comes first and stops the run
        {"a usage error", {"--json", "--member", "Nope.bas"}, {}, 2, "usage", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ReportProject p;
        if (c.arrange) c.arrange(p);
        const ToolRun r = p.run(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        const json d = Parsed(r);
        for (const char* key :
             {"tool", "version", "mode", "project", "result", "exitStatus", "runEnding", "projectWarnings", "files",
              "changedFiles", "backupCopies", "changedCount", "messages", "diff"})
            EXPECT_TRUE(d.contains(key)) << key;
        EXPECT_EQ(d["exitStatus"], c.status);
        EXPECT_EQ(d["result"], c.result);
        if (c.runEnding.empty())
            EXPECT_TRUE(d["runEnding"].is_null());
        else
            EXPECT_EQ(d["runEnding"], c.runEnding);
        std::vector<std::string> changed;
        for (const auto& f : d["changedFiles"]) changed.push_back(f);
        std::sort(changed.begin(), changed.end());
        std::vector<std::string> expected = c.changed;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(changed, expected);
    }
}

TEST(JsonOption, RealRunNamesItsBackupCopiesAndDryRunItsDiff) {
    const ReportProject p;
    const json dry = Parsed(p.run({"--dry-run", "--all", "--json"}));
    ASSERT_TRUE(dry["diff"].is_string());
    EXPECT_NE(dry["diff"].get<std::string>().find("+    Tulvex2.PopUp Me"), std::string::npos);
    EXPECT_TRUE(dry["backupCopies"].empty()) << "a dry run writes none";

    const json run = Parsed(p.run({"--all", "--json"}));
    std::vector<std::string> copies;
    for (const auto& c : run["backupCopies"]) copies.push_back(c);
    std::sort(copies.begin(), copies.end());
    const fs::path root = p.dir().path() / "P";
    std::vector<std::string> expected{(root / "Mod" / "_Backup" / "modMü.bas").string(),
                                      (root / "_Backup" / "P.vbp").string(), (root / "_Backup" / "frmA.frm").string()};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(copies, expected);
    for (const auto& c : copies) EXPECT_TRUE(fs::exists(c)) << c;
    EXPECT_EQ(run["changedCount"], 2);
    ASSERT_EQ(run["messages"].size(), 1u);
    EXPECT_TRUE(run["messages"][0].get<std::string>().starts_with("2 Datei(en) wurde(n) aktualisiert."));
}

TEST(JsonOption, FileNamesThatAreNotUtf8AreEscaped) {
    TempFolder dir;
    dir.write("P\xe4/P.vbp", "Type=Exe\r\n");
    dir.write("P\xe4/x\\x41.bas", "");
    const ToolRun r = RunTool({"--scan", "--json", "P\xe4/P.vbp"}, {dir.path(), std::nullopt});
    EXPECT_EQ(r.status, 0);
    const json d = Parsed(r);
    EXPECT_EQ(d["project"], (dir.path() / "P\\xe4" / "P.vbp").string());
}

TEST(JsonOption, CtrlCGivesADocumentToo) {
    int interrupted = 0;
    for (const std::uint64_t operation : {1u, 8u, 20u}) {
        SCOPED_TRACE(operation);
        const ReportProject p;
        const fs::path hold = p.dir().path() / "held";
        StartedTool tool(
            {"--all", "--no-backup", "--json", "P/P.vbp"},
            ToolSetup{p.dir().path(), std::nullopt, ToolOutput::Captured, HoldAtOperation(operation, hold)});
        if (!WaitUntilHeld(tool, hold)) continue;
        tool.sendSignal(SIGINT);
        fs::remove(hold);
        const ToolRun r = tool.wait();
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.status, 3) << r.err;
        const json d = Parsed(r);
        EXPECT_EQ(d["result"], "interrupted");
        EXPECT_EQ(d["exitStatus"], 3);
        ++interrupted;
    }
    EXPECT_GE(interrupted, 2);
}

}  // namespace
}  // namespace tulvex::test
