// The built tulvex-upgrade on a small project of our own, with standard input
// not a terminal (as under CTest and in scripts).
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <functional>

#include "cli/demo_project.h"
#include "cli/prediction.h"
#include "cli/tool_process.h"
#include "cli/upgrade_tool.h"
#include "support/platform_skips.h"
#include "support/reference_line.h"
#include "support/temp_folder.h"

namespace tulvex::test {
namespace {

namespace fs = std::filesystem;

const auto kChanged = [](int files) {
    return "Die Konvertierung wurde vorzeitig beendet; bis dahin wurde(n) " + std::to_string(files) +
           " Datei(en) geändert.\n";
};
const std::string kUndo = "Mit \"Wiederherstellen…\" lassen sich diese Änderungen rückgängig machen.\n";
const std::string kNoUndo =
    "Ohne Sicherungskopien lassen sie sich mit \"Wiederherstellen…\" nicht rückgängig machen.\n";

const std::string kReport4 =
    "4 Datei(en) wurde(n) aktualisiert.\nDie jeweiligen Sicherungsdateien befinden sich im Ordner \"_BACKUP\"\n";

class UpgradeToolTest : public ::testing::Test {
protected:
    TempFolder m_dir;
    DemoProject m_demo{m_dir.path()};

    ToolRun run(std::vector<std::string> args, std::optional<std::string> input = std::nullopt) {
        args.push_back(m_demo.project());
        return RunTool(args, {m_dir.path(), std::move(input)});
    }
    Tree tree() const { return Snapshot(m_dir.path()); }
};

// Every way a run can end, and the status a script sees for it.
TEST(UpgradeToolExitStatus, EachRunEndingHasItsStatus) {
    const struct {
        RunEnding ending;
        int status;
    } cases[] = {
        {RunEnding::Completed, 0},   {RunEnding::MemberFailed, 1},  {RunEnding::ErrorReported, 1},
        {RunEnding::ProjectBusy, 1}, {RunEnding::NothingTicked, 2}, {RunEnding::Cancelled, 2},
        {RunEnding::Aborted, 3},     {RunEnding::BackupsKept, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.ending));
        EXPECT_EQ(cli::ExitStatusOf(c.ending), c.status);
    }
}

TEST_F(UpgradeToolTest, HelpAndVersion) {
    const ToolRun help = RunTool({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("Aufruf: tulvex-upgrade [OPTIONEN] PROJEKT...\n")) << help.out;
    EXPECT_NE(help.out.find("--overwrite-backups"), std::string::npos);
    EXPECT_EQ(help.err, "");
    const ToolRun version = RunTool({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "tulvex-upgrade 2.0.0\n");
}

// Bad arguments: one German line on standard error, status 2, nothing changed.
TEST_F(UpgradeToolTest, BadArgumentsChangeNothing) {
    const std::string project = m_demo.project();
    const std::string folder = (m_dir.path() / "Demo").string();
    const TempFolder pipes;  // apart, so that taking a snapshot never reads from the pipe
    const std::string fifo = (pipes.path() / "Pipe.vbp").string();
    // A folder under a project file's name is no folder operand.
    std::filesystem::create_directory(m_dir.path() / "Demo" / "Ordner.vbp");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--all"}, "tulvex-upgrade: Keine Projektdatei angegeben. (Hilfe: tulvex-upgrade --help)\n"},
        {{"--all", "--backup", project},
         "tulvex-upgrade: Unbekannte Option: --backup (Hilfe: tulvex-upgrade --help)\n"},
        {{project, "--member"},
         "tulvex-upgrade: Die Option --member verlangt einen Eintrag. (Hilfe: tulvex-upgrade --help)\n"},
        {{"--all", folder + "/Missing.vbp"},
         "tulvex-upgrade: Projektdatei nicht gefunden: " + folder + "/Missing.vbp\n"},
        {{"--list", folder + "/Nowhere/Demo.vbp"},
         "tulvex-upgrade: Projektdatei nicht gefunden: " + folder + "/Nowhere/Demo.vbp\n"},
        {{"--all", folder + "/Ordner.vbp"},
         "tulvex-upgrade: Die Projektdatei ist ein Ordner: " + folder + "/Ordner.vbp\n"},
        {{"--list", "/dev/null"}, "tulvex-upgrade: Die Projektdatei ist keine gewöhnliche Datei: /dev/null\n"},
        {{"--list", fifo}, "tulvex-upgrade: Die Projektdatei ist keine gewöhnliche Datei: " + fifo + "\n"},
        {{"--member", "Gone.frm", project},
         "tulvex-upgrade: Kein Eintrag \"Gone.frm\" in der Projektdatei (siehe --list).\n"},
        // Exact comparison: letter case counts, and so does the folder part.
        {{"--member", "main.frm", project},
         "tulvex-upgrade: Kein Eintrag \"main.frm\" in der Projektdatei (siehe --list).\n"},
        {{"--member", "Tools.bas", project},
         "tulvex-upgrade: Kein Eintrag \"Tools.bas\" in der Projektdatei (siehe --list).\n"},
        {{"--member", "Main.frm", "--member", " Plain.frm", project},
         "tulvex-upgrade: Kein Eintrag \" Plain.frm\" in der Projektdatei (siehe --list).\n"},
    };
    const Tree before = tree();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const ToolRun r = RunTool(c.args, {m_dir.path(), std::nullopt});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, c.message);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(TreeDifference(before, tree()), "");
    }
}

TEST_F(UpgradeToolTest, ListShowsTheEntriesInTheWizardsOrder) {
    const ToolRun r = run({"--list"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // Letter case ignored: "lib\Tools.bas" before "Main.frm".
    EXPECT_EQ(r.out,
              "..\\Shared\\Parser.cls\nlib\\Tools.bas\nMain.frm\nPlain.frm\n\xC3\x9C"
              "bersicht.frm\n");
    std::string expected;
    for (const auto& e : DemoProject::ListedEntries()) expected += e + "\n";
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(TreeDifference(m_demo.original(), tree()), "");
}

TEST_F(UpgradeToolTest, ProjectWithoutMemberLines) {
    m_dir.write("Empty/Empty.vbp", "Type=Exe\r\nReference=*\\G{1}#1.0#0#C:\\x\\tulvex.dll#Tulvex 1.0\r\n");
    const std::string project = (m_dir.path() / "Empty" / "Empty.vbp").string();
    const Tree before = tree();
    const ToolRun list = RunTool({"--list", project});
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(list.out, "");
    for (const auto& args : {std::vector<std::string>{"--all", project}, {"--all", "--dry-run", project}}) {
        const ToolRun all = RunTool(args);
        EXPECT_EQ(all.status, 2);
        EXPECT_EQ(all.err, "Keine Datei(en) ausgewählt!\n");
        EXPECT_EQ(all.out, "");
    }
    EXPECT_EQ(TreeDifference(before, tree()), "");
}

TEST_F(UpgradeToolTest, NothingTickedShowsTheMessageAndEndsWith2) {
    for (const auto& args : {std::vector<std::string>{}, {"--no-backup"}, {"--dry-run"}}) {
        const ToolRun r = run(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "Keine Datei(en) ausgewählt!\n");
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(TreeDifference(m_demo.original(), tree()), "");
}

TEST_F(UpgradeToolTest, AllWithBackups) {
    const ToolRun r = run({"--all"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, kReport4);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(TreeDifference(m_demo.converted({}, true), tree()), "");
}

TEST_F(UpgradeToolTest, AllWithoutBackups) {
    const ToolRun r = run({"--all", "--no-backup"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The report names the backup folder all the same, as the wizard's does.
    EXPECT_EQ(r.out, kReport4);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(TreeDifference(m_demo.converted({}, false), tree()), "");
}

TEST_F(UpgradeToolTest, MembersByEntry) {
    const std::vector<std::string> members = {"Main.frm",
                                              "\xC3\x9C"
                                              "bersicht.frm",
                                              "Plain.frm"};
    const ToolRun r = run({"--member", members[0], "--member=" + members[1], "--member", members[2]});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "2 Datei(en) wurde(n) aktualisiert.\nDie jeweiligen Sicherungsdateien befinden sich im Ordner "
              "\"_BACKUP\"\n");
    EXPECT_EQ(TreeDifference(m_demo.converted(members, true), tree()), "");
}

TEST_F(UpgradeToolTest, EveryMemberNamedIsLikeAll) {
    std::vector<std::string> args;
    for (const auto& e : DemoProject::ListedEntries()) args.insert(args.end(), {"--member", e});
    args.push_back("--no-backup");
    EXPECT_EQ(run(args).status, 0);
    EXPECT_EQ(TreeDifference(m_demo.converted({}, false), tree()), "");
}

// A member listed twice is ticked twice by one --member; the second
// conversion finds nothing left to change.
TEST_F(UpgradeToolTest, MemberListedTwice) {
    m_dir.write("Demo/Twice.vbp", "Form=Main.frm\r\nForm=Plain.frm\r\nForm=Main.frm\r\n");
    const std::string project = (m_dir.path() / "Demo" / "Twice.vbp").string();
    const ToolRun list = RunTool({"--list", project});
    EXPECT_EQ(list.out, "Main.frm\nMain.frm\nPlain.frm\n");
    ExpectPredictionHolds(m_dir.path(), "Demo", project, {"--member", "Main.frm"});
    const Tree converted = m_demo.converted({"Main.frm"}, true);
    EXPECT_EQ(m_dir.read("Demo/Main.frm"), converted.at("Demo/Main.frm"));
    EXPECT_EQ(m_dir.read("Demo/_Backup/Main.frm"), m_demo.original().at("Demo/Main.frm"));
}

TEST_F(UpgradeToolTest, ExistingBackupsWithoutATerminalGetNo) {
    m_dir.write("Demo/_Backup/Old.frm", "from an earlier run\r\n");
    const Tree before = tree();
    // Even typed answers do not count when standard input is no terminal.
    for (const auto& input : {std::optional<std::string>{}, std::optional<std::string>{"j\n"}}) {
        const ToolRun r = run({"--all"}, input);
        EXPECT_EQ(r.status, 4);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err,
                  "ACHTUNG!\nEs existiert bereits ein Unterordner \"_BACKUP\".\nSollen evtl. vorhandene Dateien "
                  "überschrieben werden? [J/N] N\n(keine Eingabe am Terminal: Antwort \"Nein\"; --overwrite-backups "
                  "antwortet \"Ja\")\n");
        EXPECT_EQ(TreeDifference(before, tree()), "");
    }
    // Asked with backups off as well.
    EXPECT_EQ(run({"--all", "--no-backup"}).status, 4);
    EXPECT_EQ(TreeDifference(before, tree()), "");
}

TEST_F(UpgradeToolTest, OverwriteBackupsAnswersYesWithoutAsking) {
    m_dir.write("Demo/_Backup/Old.frm", "from an earlier run\r\n");
    const ToolRun r = run({"--all", "--overwrite-backups"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, kReport4);
    Tree expected = m_demo.converted({}, true);
    expected["Demo/_Backup/Old.frm"] = "from an earlier run\r\n";
    EXPECT_EQ(TreeDifference(expected, tree()), "");
}

// A second run over converted members: nothing left to change, and the
// copies of the originals from the first run are kept.
TEST_F(UpgradeToolTest, SecondRunKeepsTheFirstRunsCopies) {
    ASSERT_EQ(run({"--all"}).status, 0);
    const ToolRun again = run({"--all", "--overwrite-backups"});
    EXPECT_EQ(again.status, 0);
    EXPECT_TRUE(again.out.starts_with("0 Datei(en) wurde(n) aktualisiert.\n")) << again.out;
    // The project file was not touched again (it names Tulvex2.dll now), so
    // its copy stays the original.
    const Tree expected = m_demo.converted({}, true);
    EXPECT_EQ(TreeDifference(expected, tree()), "");
}

// Status 1: an error report, either the run's (message 5) or a member's. It
// names the file ("PATH: Fehler N: ..."), then what the run had changed; the
// project file keeps both references for the members left unconverted.
TEST_F(UpgradeToolTest, ReportedErrorsEndWith1) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> arrange;
        std::vector<std::string> args;
        std::string err;
    };
    const std::vector<Case> cases = {
        // Parser.cls, Tools.bas and Main.frm come before Plain.frm, and the project file first.
        {"missing member, backups on: its copy fails",
         [](const fs::path& root) { fs::remove(root / "Demo" / "Plain.frm"); },
         {"--all"},
         "Demo/Plain.frm: Fehler 53: Datei nicht gefunden\n" + kChanged(4) + kUndo},
        {"missing member, backups off: the rewriter reports it",
         [](const fs::path& root) { fs::remove(root / "Demo" / "Plain.frm"); },
         {"--all", "--no-backup"},
         "Demo/Plain.frm: Fehler 53: Datei nicht gefunden\n" + kChanged(4) + kNoUndo},
        {"read-only member with old names",
         [](const fs::path& root) { MakeReadOnly(root / "Demo" / "Main.frm"); },
         {"--all", "--no-backup"},
         "Demo/Main.frm: Fehler 75: Fehler beim Zugriff auf Pfad/Datei\n" + kChanged(3) + kNoUndo},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        DemoProject demo(dir.path());
        c.arrange(dir.path());
        std::vector<std::string> args = c.args;
        args.push_back(demo.project());
        const ToolRun r = RunTool(args, {dir.path(), std::nullopt});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
        const std::string project = dir.read("Demo/Demo.vbp");
        EXPECT_NE(project.find("Tulvex2.dll"), std::string::npos);
        EXPECT_NE(project.find("TULVEX.DLL#"), std::string::npos);
    }
}

TEST_F(UpgradeToolTest, DryRunPredictsTheRealRun) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::function<void(const TempFolder&)> arrange;
    };
    const std::vector<Case> cases = {
        {"all with backups", {"--all"}, {}},
        {"all without backups", {"--all", "--no-backup"}, {}},
        {"some members", {"--member", "Main.frm", "--member", "lib\\Tools.bas"}, {}},
        {"existing backups are overwritten",
         {"--all"},
         [](const TempFolder& d) { d.write("Demo/_Backup/Main.frm", "older copy\r\n"); }},
        {"a member fails and stops the walk",
         {"--all", "--no-backup"},
         [](const TempFolder& d) { MakeReadOnly(d.path() / "Demo" / "Main.frm"); }},
        {"a missing member stops the run",
         {"--all"},
         [](const TempFolder& d) { fs::remove(d.path() / "Demo" / "Plain.frm"); }},
        {"a user's file named like the old temporary file stays",
         {"--all"},
         [](const TempFolder& d) { d.write("Demo/~form.tmp", "left over\r\n"); }},
        {"a temporary file of an ended run is removed",
         {"--all"},
         [](const TempFolder& d) {
             d.write("Demo/.~tvx-" + std::string(32, '0') + "-Main.frm", "left over\r\n");
             d.write("Demo/_Backup/.~tvx-" + std::string(32, '0') + "-Main.frm", "left over\r\n");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        DemoProject demo(dir.path());
        if (c.arrange) c.arrange(dir);
        ExpectPredictionHolds(dir.path(), "Demo", demo.project(), c.args);
    }
}

TEST_F(UpgradeToolTest, DryRunOutput) {
    const ToolRun r = run({"--dry-run", "--member", "lib\\Tools.bas", "--member", "..\\Shared\\Parser.cls"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out,
              "--- a/Demo.vbp\n"
              "+++ b/Demo.vbp\n"
              "@@ -1,5 +1,6 @@\n"
              " Type=Exe\n"
              " Reference=*\\G{00020430-0000-0000-C000-000000000046}#2.0#0#C:\\Windows\\System32\\stdole2.tlb#OLE "
              "Automation\n"
              "+" +
                  kNewReferenceLine +
                  "\n"
                  " Reference=*\\G{11111111-2222-3333-4444-555555555555}#1.0#0#C:\\Alt\\TULVEX.DLL#Tulvex 1.0\n"
                  " Form=Main.frm\n"
                  " Module=Tools; lib\\Tools.bas\n"
                  "@@ -7,3 +8,4 @@\n"
                  " Form=Plain.frm\n"
                  " Form=Übersicht.frm\n"
                  " Startup=\"Main\"\n"
                  "+\n"
                  "Zeilenenden in lib/Tools.bas: LF -> CR LF\n"
                  "--- a/lib/Tools.bas\n"
                  "+++ b/lib/Tools.bas\n"
                  "@@ -1,4 +1,4 @@\n"
                  " Attribute VB_Name = \"Tools\"\n"
                  " Public Sub Show(m)\n"
                  "-    m.Style = Tulvex.TulvexMenuStyle + 1\n"
                  "-End Sub\n"
                  "\\ No newline at end of file\n"
                  "+    m.Style = Tulvex2.TulvexMenuStyle + 1\n"
                  "+End Sub\n"
                  "--- a/../Shared/Parser.cls\n"
                  "+++ b/../Shared/Parser.cls\n"
                  "@@ -2,4 +2,4 @@\n"
                  " BEGIN\n END\n Attribute VB_Name = \"Parser\"\n-' Menü: tulvex.popup\n+' Menü: Tulvex2.PopUp\n"
                  "2 Datei(en) würden aktualisiert.\n");
    EXPECT_EQ(TreeDifference(m_demo.original(), tree()), "");
}

// A project with a member in a folder that happens to be called "_Backup":
// its changes are shown; only the copies the run makes are not. (A project
// file in such a folder is refused: only backup copies lie there.)
TEST_F(UpgradeToolTest, DryRunShowsFilesInFoldersCalledBackup) {
    const std::string kOld = "Attribute VB_Name = \"X\"\r\nSub X(): Tulvex.PopUp: End Sub\r\n";
    m_dir.write("Quelle/Projekt.vbp",
                "Type=Exe\r\nReference=*\\G{1}#1.0#0#C:\\x\\tulvex.dll#Tulvex 1.0\r\nForm=Main.frm\r\n"
                "Module=Alt; Archiv\\_Backup\\Alt.bas\r\n");
    m_dir.write("Quelle/Main.frm", kOld);
    m_dir.write("Quelle/Archiv/_Backup/Alt.bas", kOld);
    const std::string project = (m_dir.path() / "Quelle" / "Projekt.vbp").string();
    for (const auto& args : {std::vector<std::string>{"--all"}, {"--all", "--no-backup"}}) {
        SCOPED_TRACE(args.size());
        std::vector<std::string> dryArgs = {"--dry-run"};
        dryArgs.insert(dryArgs.end(), args.begin(), args.end());
        dryArgs.push_back(project);
        const ToolRun dry = RunTool(dryArgs, {m_dir.path(), std::nullopt});
        EXPECT_EQ(dry.status, 0) << dry.err;
        std::vector<std::string> shown;
        for (std::size_t at = dry.out.find("+++ "); at != std::string::npos; at = dry.out.find("+++ ", at + 1))
            shown.push_back(dry.out.substr(at, dry.out.find('\n', at) - at));
        EXPECT_EQ(shown,
                  (std::vector<std::string>{"+++ b/Archiv/_Backup/Alt.bas", "+++ b/Main.frm", "+++ b/Projekt.vbp"}))
            << dry.out;
        EXPECT_TRUE(dry.out.ends_with("\n2 Datei(en) würden aktualisiert.\n")) << dry.out;
    }
    // And the real runs do what the dry runs say, copies aside.
    TempFolder copy;
    fs::copy(m_dir.path() / "Quelle", copy.path() / "Quelle", fs::copy_options::recursive);
    ExpectPredictionHolds(m_dir.path(), "Quelle", project, {"--all"});
    ExpectPredictionHolds(copy.path(), "Quelle", (copy.path() / "Quelle" / "Projekt.vbp").string(),
                          {"--all", "--no-backup"});
}

// Output that cannot be written is lost for whoever was to read it: a full
// disk is reported and ends the tool with 1; a reader that went away (as
// behind "| head") ends it with 1 without a message, and never by SIGPIPE.
// A real run's files stay converted; --check never reports pending changes
// that nobody could read.
TEST_F(UpgradeToolTest, LostOutputEndsWith1) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
    const std::string kFull =
        "tulvex-upgrade: Die Ausgabe konnte nicht geschrieben werden (Fehler 61: Datenträger voll)\n";
    const struct {
        const char* name;
        std::vector<std::string> args;  // the project is added
        ToolOutput output;
        std::string err;
        bool converts;
    } cases[] = {
        {"--list", {"--list"}, ToolOutput::DevFull, kFull, false},
        {"--dry-run", {"--dry-run", "--all"}, ToolOutput::DevFull, kFull, false},
        {"--help", {"--help"}, ToolOutput::DevFull, kFull, false},
        {"--version", {"--version"}, ToolOutput::DevFull, kFull, false},
        {"the final report of a real run", {"--all"}, ToolOutput::DevFull, kFull, true},
        {"--check with changes pending", {"--check"}, ToolOutput::DevFull, kFull, false},
        {"--check --json with changes pending", {"--check", "--json"}, ToolOutput::DevFull, kFull, false},
        {"--check to a closed pipe", {"--check"}, ToolOutput::ClosedPipe, "", false},
        {"--list to a closed pipe", {"--list"}, ToolOutput::ClosedPipe, "", false},
        {"--dry-run to a closed pipe", {"--dry-run", "--all"}, ToolOutput::ClosedPipe, "", false},
        {"a real run's report to a closed pipe", {"--all"}, ToolOutput::ClosedPipe, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        DemoProject demo(dir.path());
        std::vector<std::string> args = c.args;
        args.push_back(demo.project());
        ToolSetup setup{dir.path(), std::nullopt};
        setup.output = c.output;
        const ToolRun r = RunTool(args, setup);
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(TreeDifference(c.converts ? demo.converted({}, true) : demo.original(), Snapshot(dir.path())), "");
    }
}

TEST_F(UpgradeToolTest, QuietAndNoTerminalShowNoProgress) {
    for (const auto& args :
         {std::vector<std::string>{"--all", "--no-backup"}, {"--all", "--quiet", "--overwrite-backups"}}) {
        const ToolRun r = run(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
    }
}

// A relative project path, and a project file named in another letter case
// than on disk, as projects copied from Windows often are.
TEST_F(UpgradeToolTest, RelativeAndCaseInsensitiveProjectPath) {
    const ToolRun r = RunTool({"--all", "--no-backup", "demo/DEMO.VBP"}, {m_dir.path(), std::nullopt});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(TreeDifference(m_demo.converted({}, false), tree()), "");
}

// Small projects of one or two members for the cases below.
const std::string kOldRef = "Reference=*\\G{11111111-2222-3333-4444-555555555555}#1.0#0#C:\\x\\tulvex.dll#Tulvex 1.0";
const std::string& kNewRef = kNewReferenceLine;
const std::string kOldCode = "Attribute VB_Name = \"V\"\r\nSub A(): Tulvex.PopUp: End Sub\r\n";
const std::string kNewCode = "Attribute VB_Name = \"V\"\r\nSub A(): Tulvex2.PopUp: End Sub\r\n";

std::string ProjectWith(const std::string& entry) { return "Type=Exe\r\n" + kOldRef + "\r\nForm=" + entry + "\r\n"; }

// A root-relative entry lies below the project folder however the project
// is named: "p.vbp" from its own folder must not reach the decoy that the
// entry names when read from the root. What is printed stays as before.
TEST(UpgradeToolPaths, ARootRelativeEntryMeansTheSameHoweverTheProjectIsNamed) {
    TULVEX_POSIX_ONLY();
    const auto arrange = [](const TempFolder& dir) {
        const std::string entry = dir.internal("decoy\\v.frm");
        const std::string below = "proj/" + dir.path().relative_path().string() + "/decoy/v.frm";
        dir.write("proj/p.vbp", ProjectWith(entry));
        dir.write(below, kOldCode);
        dir.write("decoy/v.frm", kOldCode);
        return std::pair{entry, below};
    };
    std::vector<std::string> namings = {"p.vbp", "./p.vbp"};
    {
        TempFolder dir;
        const auto [entry, below] = arrange(dir);
        namings.push_back((dir.path() / "proj" / "p.vbp").string());
        const Tree before = Snapshot(dir.path());
        std::optional<std::string> firstDiff;
        for (const auto& naming : namings) {
            SCOPED_TRACE(naming);
            const ToolRun list = RunTool({"--list", naming}, {dir.path() / "proj", std::nullopt});
            EXPECT_EQ(list.out, entry + "\n");
            const ToolRun dry = RunTool({"--dry-run", "--all", naming}, {dir.path() / "proj", std::nullopt});
            EXPECT_EQ(dry.status, 0) << dry.err;
            EXPECT_NE(dry.out.find("--- a/p.vbp\n+++ b/p.vbp\n"), std::string::npos) << dry.out;
            EXPECT_NE(dry.out.find("+++ b/" + below.substr(5) + "\n"), std::string::npos) << dry.out;
            if (!firstDiff) firstDiff = dry.out;
            EXPECT_EQ(dry.out, *firstDiff);
        }
        EXPECT_EQ(TreeDifference(before, Snapshot(dir.path())), "");
    }
    for (auto naming : namings) {
        SCOPED_TRACE(naming);
        TempFolder dir;
        const auto [entry, below] = arrange(dir);
        if (naming.starts_with('/')) naming = (dir.path() / "proj" / "p.vbp").string();
        ExpectPredictionHolds(dir.path() / "proj", "", naming, {"--all"});
        EXPECT_EQ(dir.read(below), kNewCode);
        EXPECT_EQ(dir.read(below.substr(0, below.size() - 5) + "_Backup/v.frm"), kOldCode);
        EXPECT_EQ(dir.read("proj/_Backup/p.vbp"), ProjectWith(entry));
        EXPECT_EQ(dir.read("decoy/v.frm"), kOldCode);
        EXPECT_FALSE(dir.exists("decoy/_Backup"));
    }
}

// A ticked entry with a NUL ends the run with error 52 before anything on
// disk changes; the file named by the part before the NUL stays as it is.
TEST(UpgradeToolPaths, AnEntryWithANulChangesNothing) {
    TempFolder dir;
    dir.write("p.vbp", ProjectWith(std::string("a") + '\0' + "b.frm"));
    dir.write("a", kOldCode);
    const Tree before = Snapshot(dir.path());
    for (const auto& args : {std::vector<std::string>{"--all"}, {"--all", "--no-backup"}, {"--dry-run", "--all"}}) {
        std::vector<std::string> withProject = args;
        withProject.push_back("p.vbp");
        const ToolRun r = RunTool(withProject, {dir.path(), std::nullopt});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "Fehler: 52\nDateiname oder -nummer falsch\n");
        EXPECT_EQ(TreeDifference(before, Snapshot(dir.path())), "");
    }
}

// On POSIX a colon that is not a drive letter's is part of a relative name:
// the member lies in the project folder, not in the current folder (the
// decoy). Drive-letter paths still name nothing here.
TEST(UpgradeToolPaths, AColonIsADriveLetterOnlyAtTheStart) {
    TULVEX_POSIX_ONLY();
    {
        TempFolder dir;
        dir.write("proj/p.vbp", ProjectWith("ab:c.frm"));
        dir.write("proj/ab:c.frm", kOldCode);
        dir.write("ab:c.frm", kOldCode);
        ExpectPredictionHolds(dir.path(), "proj", "proj/p.vbp", {"--all"});
        EXPECT_EQ(dir.read("proj/ab:c.frm"), kNewCode);
        EXPECT_EQ(dir.read("proj/_Backup/ab:c.frm"), kOldCode);
        EXPECT_EQ(dir.read("ab:c.frm"), kOldCode);
        EXPECT_FALSE(dir.exists("_Backup"));
    }
    for (const char* entry : {"C:x.frm", "C:\\x.frm"}) {
        SCOPED_TRACE(entry);
        TempFolder dir;
        dir.write("proj/p.vbp", ProjectWith(entry));
        dir.write("proj/C:x.frm", kOldCode);
        dir.write("C:x.frm", kOldCode);
        const ToolRun r = RunTool({"--all", "proj/p.vbp"}, {dir.path(), std::nullopt});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, std::string(entry) + ": Fehler 76: Pfad nicht gefunden\n" + kChanged(1) + kUndo);
        EXPECT_EQ(dir.read("proj/C:x.frm"), kOldCode);
        EXPECT_EQ(dir.read("C:x.frm"), kOldCode);
    }
}

// A backslash in a folder name the user typed belongs to that name; the
// tool cannot carry it and says so before anything changes, rather than
// converting the project in a/b/ (the decoy).
TEST(UpgradeToolPaths, ABackslashInAFolderNameIsRefused) {
    TULVEX_POSIX_ONLY();
    TempFolder dir;
    for (const char* folder : {"a\\b", "a/b"}) {
        dir.write(std::string(folder) + "/Kunden.vbp", ProjectWith("v.frm"));
        dir.write(std::string(folder) + "/v.frm", kOldCode);
    }
    const Tree before = Snapshot(dir.path());
    const std::string message =
        "tulvex-upgrade: Der Pfad der Projektdatei enthält \"\\\" in einem Datei- oder "
        "Ordnernamen; das wird nicht unterstützt: ";
    const std::string full = (dir.path() / "a\\b" / "Kunden.vbp").string();
    const struct {
        std::vector<std::string> args;
        std::filesystem::path cwd;
    } cases[] = {
        {{"--all", "a\\b/Kunden.vbp"}, dir.path()},
        {{"--list", "a\\b/Kunden.vbp"}, dir.path()},
        {{"--dry-run", "--all", "a\\b/Kunden.vbp"}, dir.path()},
        {{"--all", full}, "/"},
        // The current folder's own backslash counts as well.
        {{"--all", "Kunden.vbp"}, dir.path() / "a\\b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back() + " in " + c.cwd.string());
        const ToolRun r = RunTool(c.args, {c.cwd, std::nullopt});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, message + full + "\n");
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(TreeDifference(before, Snapshot(dir.path())), "");
    }
}

// A byte order mark in front of the project file hides no member, and stays
// in front when the reference is updated.
TEST(UpgradeToolPaths, AByteOrderMarkKeepsTheFirstMemberAndStays) {
    const std::string bom = "\xEF\xBB\xBF";
    const struct {
        const char* what;
        std::string project;
        std::string updated;
    } cases[] = {
        {"member line first", bom + "Form=v.frm\r\n" + kOldRef + "\r\nForm=w.frm\r\n",
         bom + "Form=v.frm\r\n" + kNewRef + "\r\nForm=w.frm\r\n\r\n"},
        {"reference line first", bom + kOldRef + "\r\nForm=v.frm\r\nForm=w.frm\r\n",
         bom + kNewRef + "\r\nForm=v.frm\r\nForm=w.frm\r\n\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        dir.write("p.vbp", c.project);
        dir.write("v.frm", kOldCode);
        dir.write("w.frm", kOldCode);
        EXPECT_EQ(RunTool({"--list", "p.vbp"}, {dir.path(), std::nullopt}).out, "v.frm\nw.frm\n");
        const ToolRun r = RunTool({"--all", "--no-backup", "p.vbp"}, {dir.path(), std::nullopt});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(r.out.starts_with("2 Datei(en) wurde(n) aktualisiert.\n")) << r.out;
        EXPECT_EQ(dir.read("p.vbp"), c.updated);
        EXPECT_EQ(dir.read("v.frm"), kNewCode);
        EXPECT_EQ(dir.read("w.frm"), kNewCode);
    }
}

}  // namespace
}  // namespace tulvex::test
