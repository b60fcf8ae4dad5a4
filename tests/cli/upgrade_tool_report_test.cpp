// --scan, --check and --json of the built tulvex-upgrade: their output, their
// exit statuses, and the JSON document parsed back in every ending.
#include <signal.h>

#include <algorithm>
#include <cctype>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli/json_read_back.h"
#include "cli/json_report.h"
#include "cli/tool_process.h"
#include "cli/tree_snapshot.h"
#include "support/reference_line.h"
#include "support/temp_folder.h"

namespace tulvex::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Holds the reference line without a line end, so the project texts below add their own "\r\n"
// after it. The name is an alias and must not be modified; a test that needs another path works on
// a copy.
const std::string& kOldReference = test::kOldReferenceLine;

// A project with every kind of finding: a form with a name in its designer
// part, a name inside a longer identifier and one the run does not know; a
// module in a sub-folder whose name is not ASCII; a module with LF line
// ends; and an entry whose file is missing (only with `withMissing`).
class ReportProject {
public:
    // With `withMissing` the project file gets an entry for Gone.bas, but no such file is written.
    // Tests that expect a run or --check to get through leave the flag off.
    explicit ReportProject(bool withMissing = false) {
        // The project file carries the ü as the single byte FC, while the file on disk is created
        // below under the name "modMü.bas". The tool has to decode the entry to find the file, and
        // --scan then shows the decoded name.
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
        // Contains no old name, so its one finding is the warning about line ends. A run leaves
        // the file as it is, which makes it the sample for "selected, but nothing to convert".
        m_dir.write("P/Lf.bas", "Attribute VB_Name = \"L\"\nSub L()\nEnd Sub\n");
    }
    // A const reference is enough for tests that add or replace files later, since `write` can be
    // called on a const folder.
    const TempFolder& dir() const { return m_dir; }
    std::string project() const { return (m_dir.path() / "P" / "P.vbp").string(); }
    // Takes the arguments by value so that the project operand can be appended as the last one
    // without touching the caller's list. The tool starts in the temporary folder with a relative
    // operand, which is why text output reads "P/frmA.frm" and not a full path.
    ToolRun run(std::vector<std::string> args) const {
        args.push_back("P/P.vbp");
        return RunTool(args, {m_dir.path(), std::nullopt});
    }
    // Covers the whole temporary folder and not just "P", so a backup or stray file written beside
    // the project shows up as a difference too.
    Tree tree() const { return Snapshot(m_dir.path()); }

private:
    TempFolder m_dir;
};

// Parsing the whole of standard output also proves that nothing but whitespace surrounds the
// document. A parse error is recorded as a non-fatal failure and a null value comes back, so a
// caller that wants to stop there asserts `is_object()` before it reads keys.
json Parsed(const ToolRun& r) {
    json document;
    EXPECT_NO_THROW(document = json::parse(r.out)) << r.out;
    return document;
}

// Makes a comparison independent of the order in the document. Strings sort by byte, so capitals
// come before small letters and expected lists must be written that way: "P.vbp" before
// "frmA.frm". An element that is not a string makes `get` throw.
std::vector<std::string> Sorted(const json& list) {
    std::vector<std::string> texts;
    for (const auto& t : list) texts.push_back(t.get<std::string>());
    std::sort(texts.begin(), texts.end());
    return texts;
}

TEST(ScanOption, OneLinePerFindingThenASummaryAndNothingChanges) {
    const ReportProject p(true);
    const Tree before = p.tree();
    const ToolRun r = p.run({"--scan"});
    // A missing member is a finding of the scan and not an error: the status stays 0, and the line
    // for it goes to standard output.
    EXPECT_EQ(r.status, 0) << r.err;
    // The files come in the order of their entries without regard to case: frmA, Gone, Lf, Mod.
    // The summary adds up as PopUp and Init in frmA.frm plus TulvexMenuStyle in modMü.bas, so 3
    // names in 2 files. The 4 warnings are the designer part, the longer identifier, the unknown
    // Hide and the LF line ends. The name in the designer part counts as a warning and not as an
    // old name, because it stays unchanged.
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

    // With one member selected, the missing Gone.bas is out of scope, so the summary ends after
    // the warnings and drops its clause about files not found.
    const ToolRun one = p.run({"--scan", "--member", "Lf.bas"});
    EXPECT_EQ(one.status, 0);
    EXPECT_TRUE(one.out.starts_with("P/Lf.bas:1: Warnung: Zeilen enden nicht mit CR LF")) << one.out;
    EXPECT_TRUE(one.out.ends_with("0 alte(r) Name(n) in 0 Datei(en), 1 Warnung(en).\n")) << one.out;
}

// A member listed in several spellings is one file: --scan reports and
// counts it once, under its first entry in the list's order (".\" sorts
// first), as the run converts and counts it.
TEST(ScanOption, AFileUnderSeveralEntriesCountsOnce) {
    TempFolder dir;
    dir.write("P/P.vbp",
              "Type=Exe\r\n" + kOldReference + "\r\nForm=frmMain.frm\r\nForm=FRMMAIN.FRM\r\nForm=.\\frmMain.frm\r\n");
    dir.write("P/frmMain.frm",
              "Attribute VB_Name = \"frmMain\"\r\nSub S()\r\n    Tulvex.PopUp Me\r\n"
              "    objTulvex.Init\r\nEnd Sub\r\n");
    const ToolSetup setup{dir.path(), std::nullopt};
    const ToolRun scan = RunTool({"--scan", "P/P.vbp"}, setup);
    EXPECT_EQ(scan.status, 0) << scan.err;
    EXPECT_EQ(scan.out,
              "P/./frmMain.frm:3: \"Tulvex.PopUp\" wird zu \"Tulvex2.PopUp\"\n"
              "P/./frmMain.frm:4: \"Tulvex.Init\" wird zu \"Tulvex2.Init\"\n"
              "P/./frmMain.frm:4: Warnung: alter Name in einem längeren Bezeichner \"objTulvex.Init\"; er wird "
              "trotzdem ersetzt\n"
              "2 alte(r) Name(n) in 1 Datei(en), 1 Warnung(en).\n");
    // The document keeps all three entries, though they are one file. Adding up "oldNames" over
    // them must give 2, the PopUp and the Init inside objTulvex; 6 would mean that the findings
    // were repeated for each spelling.
    const json d = Parsed(RunTool({"--scan", "--json", "P/P.vbp"}, setup));
    ASSERT_EQ(d["files"].size(), 3u) << d.dump();
    std::size_t names = 0;
    for (const auto& f : d["files"]) names += f["oldNames"].size();
    EXPECT_EQ(names, 2u) << "findings stand under the first entry only";
    // The conversion has to agree with the scan: three entries, one file updated. The project
    // file, whose reference changes as well, is not part of that number.
    const ToolRun run = RunTool({"--all", "--no-backup", "P/P.vbp"}, setup);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.out.starts_with("1 Datei(en) wurde(n) aktualisiert.")) << run.out;
}

TEST(CheckOption, FiveWhenARunWouldChangeFilesZeroWhenNotOneOnErrors) {
    const ReportProject p;
    const Tree before = p.tree();
    const ToolRun pending = p.run({"--check"});
    EXPECT_EQ(pending.status, 5) << pending.err;
    // Three paths are listed but the count says 2, because the project file is named without being
    // counted among the members. Lf.bas is absent since it would stay unchanged. The paths are
    // relative to the project's folder and sorted by byte, unlike the order of --scan.
    EXPECT_EQ(pending.out, "Mod/modMü.bas\nP.vbp\nfrmA.frm\n2 Datei(en) würden aktualisiert.\n");
    EXPECT_EQ(p.tree(), before) << "--check changes nothing, not even backups";

    // Lf.bas itself would not change, yet the status is still 5: the pending reference in P.vbp is
    // enough, and the count of members is 0.
    const ToolRun one = p.run({"--check", "--member", "Lf.bas"});
    EXPECT_EQ(one.status, 5) << "the project file's reference would change";
    EXPECT_EQ(one.out, "P.vbp\n0 Datei(en) würden aktualisiert.\n");

    // Converts the project for real, so that the next --check finds nothing left to do and answers
    // 0. The steps of this test build on each other and cannot be reordered.
    ASSERT_EQ(p.run({"--all", "--no-backup"}).status, 0);
    const ToolRun done = p.run({"--check"});
    EXPECT_EQ(done.status, 0) << done.out;
    EXPECT_EQ(done.out, "0 Datei(en) würden aktualisiert.\n");

    // Puts an old name back into the converted project, so there is work again, and then makes
    // that file read-only. --check has to report the error a real run would meet, and status 1
    // takes the place of 5.
    MakeReadOnly(p.dir().write("P/frmA.frm", "Attribute VB_Name = \"A\"\r\nTulvex.Init\r\n"));
    const ToolRun failed = p.run({"--check", "--no-backup"});
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(failed.err.find("P/frmA.frm: Fehler 75: Fehler beim Zugriff auf Pfad/Datei\n"), std::string::npos)
        << failed.err;
}

// A run of a project without members changes nothing: --check says so with
// 0, and standard error carries the run's message.
TEST(CheckOption, AProjectWithoutMembersWouldChangeNothing) {
    TempFolder dir;
    // The old reference is there on purpose: without members even that line is not converted, so
    // "changedFiles" is empty and the status is 0, not 5.
    dir.write("P/P.vbp", "Type=Exe\r\n" + kOldReference + "\r\n");
    const Tree before = Snapshot(dir.path());
    const ToolRun r = RunTool({"--check", "P/P.vbp"}, {dir.path(), std::nullopt});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("Keine Datei(en) ausgewählt!"), std::string::npos) << r.err;
    const ToolRun j = RunTool({"--check", "--json", "P/P.vbp"}, {dir.path(), std::nullopt});
    EXPECT_EQ(j.status, 0);
    // The last argument turns exceptions off: broken output yields a discarded value that is no
    // object, and the assertion below then ends the test with the output as its message.
    const json d = json::parse(j.out, nullptr, false);
    ASSERT_TRUE(d.is_object()) << j.out;
    EXPECT_EQ(d["result"], "done");
    EXPECT_EQ(d["changedFiles"], json::array());
    EXPECT_EQ(Snapshot(dir.path()), before);
}

TEST(JsonOption, ScanDocument) {
    const ReportProject p(true);
    const ToolRun r = p.run({"--scan", "--json"});
    EXPECT_EQ(r.status, 0);
    const json d = Parsed(r);
    EXPECT_EQ(d["mode"], "scan");
    EXPECT_EQ(d["result"], "done");
    EXPECT_EQ(d["exitStatus"], 0);
    // The document gives the full path, although the tool was called with the relative "P/P.vbp".
    EXPECT_EQ(d["project"], (p.dir().path() / "P" / "P.vbp").string());
    // A scan does no run, so there is no ending to name and the key is null rather than left out.
    EXPECT_TRUE(d["runEnding"].is_null());
    ASSERT_TRUE(d["files"].is_array()) << r.out;
    // Four entries, counting the missing Gone.bas and the LF module without old names. The indexes
    // used below follow the order of the text output: frmA, Gone, Lf, Mod.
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
    // A document with fewer entries than expected fails here instead of crashing.
    ASSERT_EQ(d["files"][3]["oldNames"].size(), 1u) << d["files"][3].dump();
    EXPECT_EQ(d["files"][3]["oldNames"][0]["line"], 3);
}

// Every ending gives exactly one document, and its keys are always there.
TEST(JsonOption, OneDocumentInEveryEnding) {
    // One row per way a call can end. `arrange` may be empty, meaning the project is used as
    // created; the loop tests it first because calling an empty std::function throws. `changed`
    // may be in any order.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::function<void(const ReportProject&)> arrange;
        int status;
        std::string result;
        std::string runEnding;  // empty: null
        std::vector<std::string> changed;
    };
    // --check, the dry run and the real run must name the same three files and differ in status
    // and result: 5 with "changes" against 0 with "done". In the error row P.vbp is still listed
    // although the run fails, since a file already changed must be reported even when a member
    // stops the run.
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
        // A new project for each row, because the real run converts its files and `arrange` alters
        // them; a shared one would leave later rows with nothing to change.
        const ReportProject p;
        if (c.arrange) c.arrange(p);
        const ToolRun r = p.run(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        const json d = Parsed(r);
        // Checks for presence apart from the values, so that a key which is dropped instead of set
        // to null is reported by its name.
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
    // The dry run has to come first: it leaves the project as it was, and after the real run there
    // would be no PopUp line left to show in a diff.
    const json dry = Parsed(p.run({"--dry-run", "--all", "--json"}));
    ASSERT_TRUE(dry["diff"].is_string());
    EXPECT_NE(dry["diff"].get<std::string>().find("+    Tulvex2.PopUp Me"), std::string::npos);
    EXPECT_TRUE(dry["backupCopies"].empty()) << "a dry run writes none";

    const json run = Parsed(p.run({"--all", "--json"}));
    std::vector<std::string> copies;
    for (const auto& c : run["backupCopies"]) copies.push_back(c);
    std::sort(copies.begin(), copies.end());
    const fs::path root = p.dir().path() / "P";
    // Each copy lies in a "_Backup" folder beside its original, so the module from the sub-folder
    // is expected under Mod/_Backup and not under the project's own. Both lists are sorted before
    // they are compared.
    std::vector<std::string> expected{(root / "Mod" / "_Backup" / "modMü.bas").string(),
                                      (root / "_Backup" / "P.vbp").string(), (root / "_Backup" / "frmA.frm").string()};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(copies, expected);
    for (const auto& c : copies) EXPECT_TRUE(fs::exists(c)) << c;
    // Two members are counted although three copies exist: the project file is backed up too but
    // is not part of "changedCount", just as in the text message below.
    EXPECT_EQ(run["changedCount"], 2);
    ASSERT_EQ(run["messages"].size(), 1u);
    EXPECT_TRUE(run["messages"][0].get<std::string>().starts_with("2 Datei(en) wurde(n) aktualisiert."));
}

// Native file names that need the escape, and how every field that carries
// one writes them: each reads back as the name on disk.
const struct NativeName {
    // `name` holds the bytes as they are on disk, `escaped` the text expected in the document, and
    // `what` labels the row in failure messages.
    const char* what;
    std::string name;
    std::string escaped;
} kNativeNames[] = {
    {"a byte that is not UTF-8", "P\xe4", "P\\xe4"},
    {"a literal \\x41", "P\\x41", "P\\\\x41"},
    {"a literal \\x4, no escape", "P\\x4", "P\\x4"},
    {"a literal \\\\x41", "P\\\\x41", "P\\\\\\x41"},
};

// Byte E4 becomes the four characters \xe4. A name that already contains \x41 gets one more
// backslash, so it cannot be read back as the letter A. With two backslashes before x41 there are
// three afterwards, again one more. \x4 has a single hex digit, cannot be mistaken for an escape
// and stays as it is. Both directions are checked, so a change to the escape rule must keep writer
// and reader in step.
TEST(JsonOption, NativeFileNamesAreEscapedSoThatTheyReadBack) {
    for (const auto& n : kNativeNames) {
        SCOPED_TRACE(n.what);
        EXPECT_EQ(cli::JsonFileName(n.name), n.escaped);
        EXPECT_EQ(ReadBackFileName(n.escaped), n.name);
    }
}

// Every field that carries a native name, in a project folder of each name:
// the project itself, its members' paths and the backup copies of a run. A
// backslash in a folder name is refused on POSIX (it would be a separator
// inside the program); the usage error's document still names the project
// as given.
TEST(JsonOption, EveryFieldWithANativeNameCarriesItsEscape) {
    for (const auto& n : kNativeNames) {
        SCOPED_TRACE(n.what);
        TempFolder dir;
        const std::string project = n.name + "/P.vbp";
        dir.write(project, "Type=Exe\r\n" + kOldReference + "\r\nForm=frmA.frm\r\n");
        dir.write(n.name + "/frmA.frm",
                  "Attribute VB_Name = \"frmA\"\r\nSub S()\r\n    Tulvex.PopUp Me\r\nEnd Sub\r\n");
        const ToolRun r = RunTool({"--all", "--json", project}, {dir.path(), std::nullopt});
        const json d = Parsed(r);
        ASSERT_TRUE(d.is_object()) << r.out;
        // On POSIX three of the four names contain a backslash and end here with status 2; the
        // name with byte E4 goes on to a real conversion. The project is then compared with the
        // relative operand, escaped, because a refused call reports it as given.
        if (n.name.find('\\') != std::string::npos && fs::path::preferred_separator == '/') {
            EXPECT_EQ(r.status, 2) << r.err;
            EXPECT_EQ(d["project"], n.escaped + "/P.vbp");
            continue;
        }
        EXPECT_EQ(r.status, 0) << r.err;
        // This is the folder as the document spells it, not a path on disk: for the first name it
        // ends in the characters \xe4, where the real folder has one byte.
        const std::string folder = (dir.path() / n.escaped).string();
        EXPECT_EQ(d["project"], folder + "/P.vbp");
        ASSERT_EQ(d["files"].size(), 1u) << r.out;
        EXPECT_EQ(d["files"][0]["path"], folder + "/frmA.frm");
        EXPECT_EQ(d["files"][0]["entry"], "frmA.frm");
        EXPECT_EQ(Sorted(d["backupCopies"]),
                  (std::vector<std::string>{folder + "/_Backup/P.vbp", folder + "/_Backup/frmA.frm"}));
        // The escaped text has to be turned back into the native name before the lookup, which
        // also proves that a script can find the copies from the document.
        for (const auto& copy : d["backupCopies"]) EXPECT_TRUE(fs::exists(ReadBackFileName(copy))) << copy;
    }
}

// Entries, the diff and messages are texts, not native names: they carry
// exactly what --list, the text of --dry-run and standard error show, a
// "\x" followed by hex digits included.
TEST(JsonOption, EntryDiffAndMessagesAreTheTextTheToolShows) {
    TempFolder dir;
    std::string reference = kOldReference;
    // The number 20 is the length of C:\Programme\Tulvex\, so exactly that folder is exchanged.
    // The new one contains \x86, which looks like an escape for file names. If the shared
    // reference line no longer held the old folder, `find` would give npos and `replace` would
    // throw.
    reference.replace(reference.find("C:\\Programme\\Tulvex\\"), 20, "C:\\Tools\\x86\\");
    // The entry Forms\xab.frm and the title C:\xfer both hold a backslash, an x and two hex
    // digits. Escaping them as file names would add a backslash, which is the mistake this test is
    // there to catch.
    dir.write("P/P.vbp", "Type=Exe\r\n" + reference + "\r\nForm=Forms\\xab.frm\r\nTitle=\"C:\\xfer\"\r\n");
    dir.write("P/Forms/xab.frm",
              "Attribute VB_Name = \"xab\"\r\nSub S()\r\n    Shell \"C:\\xfer\\go.exe\"\r\n"
              "    Tulvex.PopUp Me\r\nEnd Sub\r\n");
    const ToolSetup setup{dir.path(), std::nullopt};
    const ToolRun list = RunTool({"--list", "P/P.vbp"}, setup);
    ASSERT_EQ(list.out, "Forms\\xab.frm\n");

    const ToolRun text = RunTool({"--dry-run", "--all", "P/P.vbp"}, setup);
    EXPECT_EQ(text.status, 0) << text.err;
    // These two assertions make sure that the lookalikes really occur in the diff, in the removed
    // reference and in the Shell line. Without them the byte comparison below could pass on a diff
    // that has nothing to escape.
    ASSERT_NE(text.out.find("-" + reference + "\n"), std::string::npos) << text.out;
    ASSERT_NE(text.out.find("Shell \"C:\\xfer\\go.exe\""), std::string::npos) << text.out;
    const ToolRun r = RunTool({"--dry-run", "--all", "--json", "P/P.vbp"}, setup);
    const json dry = Parsed(r);
    ASSERT_TRUE(dry.is_object()) << r.out;
    EXPECT_EQ(dry["diff"], text.out) << "byte for byte";
    ASSERT_EQ(dry["files"].size(), 1u) << r.out;
    EXPECT_EQ(dry["files"][0]["entry"], "Forms\\xab.frm");

    // A message that quotes an entry, as standard error shows it.
    const ToolRun usage = RunTool({"--json", "--member", "Forms\\xab.bas", "P/P.vbp"}, setup);
    // The member asked for ends in .bas while the entry ends in .frm, so the call is a usage error
    // whose message quotes the name. Adding the program's prefix and a line end to the JSON
    // message must give standard error exactly.
    const json failed = Parsed(usage);
    ASSERT_TRUE(failed.is_object()) << usage.out;
    ASSERT_EQ(failed["messages"].size(), 1u) << usage.out;
    EXPECT_EQ("tulvex-upgrade: " + failed["messages"][0].get<std::string>() + "\n", usage.err);
}

// A usage error over several projects or a group gives the document of
// several projects, with none run, whatever the error.
TEST(JsonOption, UsageErrorsOverSeveralProjectsGiveTheDocumentOfSeveral) {
    // `mode` is what the document must report despite the error: "run" when no mode option was
    // given, and the first one, "scan", when two compete. G.vbg and Q/Q.vbp are not created by
    // this test, and the calls that name them must still end as usage errors.
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::string mode;
    } cases[] = {
        {"an unknown option", {"--bogus", "P/P.vbp", "P/P.vbp"}, "run"},
        {"--force without --restore", {"--force", "P/P.vbp", "Q/Q.vbp"}, "run"},
        {"two modes", {"--scan", "--check", "P/P.vbp", "Q/Q.vbp"}, "scan"},
        {"--member without its entry, a group", {"G.vbg", "--member"}, "run"},
        {"--member", {"--member", "frmA.frm", "P/P.vbp", "Q/Q.vbp"}, "run"},
        {"a group that is none", {"--check", "P/P.vbp", "P/P.vbg"}, "check"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ReportProject p;
        // Named like a group but with the content of a project, for the last row.
        p.dir().write("P/P.vbg", "Type=Exe\r\n");
        std::vector<std::string> args = c.args;
        // --json goes in front, because one row relies on --member being the last argument; an
        // option appended after it would no longer leave its entry out.
        args.insert(args.begin(), "--json");
        const ToolRun r = RunTool(args, {p.dir().path(), std::nullopt});
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_TRUE(r.err.starts_with("tulvex-upgrade: ")) << r.err;
        const json d = Parsed(r);
        ASSERT_TRUE(d.is_object()) << r.out;
        EXPECT_EQ(d["mode"], c.mode);
        EXPECT_EQ(d["result"], "usage");
        EXPECT_EQ(d["exitStatus"], 2);
        // The form for several projects has an empty "projects" list and no "project" key, so a
        // script can tell the two kinds of document apart even when nothing ran.
        EXPECT_EQ(d["projects"], json::array()) << r.out;
        EXPECT_FALSE(d.contains("project")) << r.out;
    }
}

// A run's changedFiles names the files whose bytes changed, as --check and
// --dry-run predict: a project file written back as it was is not one.
TEST(JsonOption, ChangedFilesAgreeInEveryMode) {
    // A reference to a different library, which a run has no reason to rewrite. P.vbp must then be
    // missing from "changedFiles" while the form is still listed.
    const std::string kStdole =
        "Reference=*\\G{00020430-0000-0000-C000-000000000046}#2.0#0#C:\\Windows\\System32\\stdole2.tlb#OLE "
        "Automation";
    const struct {
        const char* what;
        std::string reference;
        std::vector<std::string> changed;
    } cases[] = {
        {"an old reference", kOldReference, {"P.vbp", "frmA.frm"}},
        {"references, none to the old library", kStdole, {"frmA.frm"}},
        {"no references at all", "Title=\"P\"", {"frmA.frm"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // --no-backup stands for the real run here, as the other two modes change nothing. Each
        // mode gets its own folder, so that no prediction is made on files already converted.
        for (const char* mode : {"--check", "--dry-run", "--no-backup"}) {
            SCOPED_TRACE(mode);
            TempFolder dir;
            dir.write("P/P.vbp", "Type=Exe\r\n" + c.reference + "\r\nForm=frmA.frm\r\n");
            dir.write("P/frmA.frm", "Attribute VB_Name = \"frmA\"\r\nSub S()\r\n    Tulvex.PopUp Me\r\nEnd Sub\r\n");
            const ToolRun r = RunTool({mode, "--all", "--json", "P/P.vbp"}, {dir.path(), std::nullopt});
            const json d = Parsed(r);
            ASSERT_TRUE(d.is_object()) << r.out;
            EXPECT_EQ(Sorted(d["changedFiles"]), c.changed) << r.out;
        }
    }
}

// --version is a small document for scripts; --help is for people and stays text.
TEST(JsonOption, VersionIsADocumentAndHelpStaysText) {
    const ToolRun plain = RunTool({"--version"});
    ASSERT_TRUE(plain.out.starts_with("tulvex-upgrade ")) << plain.out;
    const ToolRun r = RunTool({"--json", "--version"});
    EXPECT_EQ(r.status, 0);
    const json d = Parsed(r);
    // "tulvex-upgrade " is 15 characters long and the output ends in a line feed, so 16 characters
    // are not part of the version: from "tulvex-upgrade 1.2\n", 19 characters, 3 remain, "1.2".
    // Comparing whole objects also rules out further keys.
    EXPECT_EQ(d, (json{{"tool", "tulvex-upgrade"}, {"version", plain.out.substr(15, plain.out.size() - 16)}}));

    const ToolRun help = RunTool({"--json", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, RunTool({"--help"}).out);
    EXPECT_TRUE(help.out.starts_with("Aufruf: tulvex-upgrade")) << help.out;
}

TEST(JsonOption, CtrlCGivesADocumentToo) {
    int interrupted = 0;
    // The run is stopped at an early, a middle and a later operation, so that the document is
    // checked for interruptions at different stages of the work.
    for (const std::uint64_t operation : {1u, 8u, 20u}) {
        SCOPED_TRACE(operation);
        const ReportProject p;
        // The hold file lies beside "P" and not in it, so it is no part of the project being
        // converted.
        const fs::path hold = p.dir().path() / "held";
        StartedTool tool(
            {"--all", "--no-backup", "--json", "P/P.vbp"},
            ToolSetup{p.dir().path(), std::nullopt, ToolOutput::Captured, HoldAtOperation(operation, hold)});
        // If the tool does not come to a halt at this operation, there is no defined moment to
        // interrupt it; the round is left out and not counted.
        if (!WaitUntilHeld(tool, hold)) continue;
        // The signal must be sent while the tool is held. Removing the hold file first would let
        // the run go on and perhaps finish before the signal arrives.
        tool.sendSignal(SIGINT);
        fs::remove(hold);
        const ToolRun r = tool.wait();
        // Zero means the tool ended by its own exit and was not killed by SIGINT; otherwise it
        // could not have written the document or returned status 3.
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.status, 3) << r.err;
        const json d = Parsed(r);
        EXPECT_EQ(d["result"], "interrupted");
        EXPECT_EQ(d["exitStatus"], 3);
        ++interrupted;
    }
    // Rounds that were left out must not let the test pass without having checked anything, so at
    // least two of the three have to be real interruptions.
    EXPECT_GE(interrupted, 2);
}

}  // namespace
}  // namespace tulvex::test
