// tulvex-upgrade --restore, run as a user runs it: on copies of the real VB6
// projects with old names put in, and on small projects of our own.
#include <gtest/gtest.h>

#include <csignal>

#include "cli/prediction.h"
#include "cli/tool_process.h"
#include "cli/tree_snapshot.h"
#include "project/list_order.h"
#include "platform/paths.h"
#include "platform/sha256.h"
#include "project/project_reader.h"
#include "support/corpus.h"
#include "support/temp_folder.h"

namespace tulvex::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> EntriesOf(const fs::path& vbp) {
    return ListOrder(ReadProjectMembers(InternalPath(vbp.string())).entries);
}

ToolRun Convert(const fs::path& vbp, const std::vector<std::string>& members) {
    std::vector<std::string> args = {"--overwrite-backups"};
    if (members.empty()) args.push_back("--all");
    for (const auto& m : members) args.insert(args.end(), {"--member", m});
    args.push_back(vbp.string());
    return RunTool(args);
}

ToolRun Restore(const fs::path& vbp, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {"--restore"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(vbp.string());
    return RunTool(args);
}

// Every project in turn on one copy (projects share members and folders),
// converted whole or in two runs, then restored in turn: every file of every
// project is byte for byte its original again.
TEST(RestoreToolCorpus, EveryFileIsItsOriginalAfterARestore) {
    TULVEX_REQUIRE_CORPUS();
    for (const bool inTwoRuns : {false, true}) {
        SCOPED_TRACE(inTwoRuns ? "a subset, then the rest" : "all at once");
        TempFolder dir;
        PrepareCorpus(dir.path());
        const Tree prepared = Snapshot(dir.path());
        for (const auto& project : CorpusProjects()) {
            SCOPED_TRACE(project);
            const fs::path vbp = dir.path() / project;
            if (inTwoRuns) {
                const auto entries = EntriesOf(vbp);
                const std::size_t half = (entries.size() + 1) / 2;
                const ToolRun first = Convert(vbp, {entries.begin(), entries.begin() + half});
                EXPECT_EQ(first.status, 0) << first.err;
                if (half < entries.size()) {
                    const ToolRun rest = Convert(vbp, {entries.begin() + half, entries.end()});
                    EXPECT_EQ(rest.status, 0) << rest.err;
                }
            } else {
                const ToolRun run = Convert(vbp, {});
                EXPECT_EQ(run.status, 0) << run.err;
            }
        }
        ASSERT_NE(TreeDifference(WithoutBackups(prepared), WithoutBackups(Snapshot(dir.path()))), "");

        int restored = 0;
        for (const auto& project : CorpusProjects()) {
            SCOPED_TRACE(project);
            const ToolRun r = Restore(dir.path() / project);
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.err, "");
            restored += std::stoi(r.out);
        }
        EXPECT_GT(restored, 7);
        EXPECT_EQ(TreeDifference(WithoutBackups(prepared), WithoutBackups(Snapshot(dir.path()))), "");
        // The copies stay, and a second restore finds nothing to do.
        EXPECT_EQ(Restore(dir.path() / CorpusProjects().front()).out, "0 Datei(en) wurde(n) wiederhergestellt.\n");
    }
}

TEST(RestoreToolCorpus, ProjectsWhoseRunChangedNothingRestoreNothing) {
    TULVEX_REQUIRE_CORPUS();
    TempFolder dir;
    CopyCorpus(dir.path());  // no old names anywhere
    const Tree original = Snapshot(dir.path());
    for (const auto& project : CorpusProjects()) {
        SCOPED_TRACE(project);
        EXPECT_EQ(Convert(dir.path() / project, {}).status, 0);
        const ToolRun r = Restore(dir.path() / project);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "0 Datei(en) wurde(n) wiederhergestellt.\n");
    }
    EXPECT_EQ(TreeDifference(WithoutBackups(original), WithoutBackups(Snapshot(dir.path()))), "");
}

// A member edited after the run is named on standard error and left alone
// (status 1); --force keeps it in its backup folder and restores it.
TEST(RestoreToolCorpus, AnEditedMemberIsNamedAndForcedBack) {
    TULVEX_REQUIRE_CORPUS();
    TempFolder dir;
    PrepareCorpus(dir.path());
    const Tree prepared = Snapshot(dir.path());
    const std::string project = "olimilo/List_GenericNLinq/PGenericListNLinq.vbp";
    const fs::path vbp = dir.path() / project;
    ASSERT_EQ(Convert(vbp, {}).status, 0);
    // An edited member that the run converted.
    std::string edited;
    for (const auto& entry : EntriesOf(vbp)) {
        std::string relative = entry;
        std::replace(relative.begin(), relative.end(), '\\', '/');
        const fs::path file = vbp.parent_path() / relative;
        if (ReadBytes(file).find("Tulvex2.") != std::string::npos) {
            edited = entry;
            WriteBytes(file, ReadBytes(file) + "' edited after the run\r\n");
            break;
        }
    }
    ASSERT_FALSE(edited.empty());

    const ToolRun left = Restore(vbp);
    EXPECT_EQ(left.status, 1);
    EXPECT_EQ(left.err, "Nicht wiederhergestellt, seit der Umstellung geändert: " + edited + "\n");
    // The project file still names the new library beside the old one.
    const std::string projectNow = ReadBytes(vbp);
    EXPECT_NE(projectNow.find("Tulvex2.dll"), std::string::npos);
    EXPECT_NE(projectNow.find("tulvex.dll#"), std::string::npos);

    const ToolRun forced = Restore(vbp, {"--force"});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(forced.err, "");
    EXPECT_NE(forced.out.find("Vorher aufbewahrt: " + edited + " unter "), std::string::npos) << forced.out;
    EXPECT_NE(forced.out.find(".~tvx-bearbeitet-1-"), std::string::npos) << forced.out;
    EXPECT_EQ(TreeDifference(WithoutBackups(prepared), WithoutBackups(Snapshot(dir.path()))), "");
}

// A restore undoes the runs and nothing else: new work after it stays, and a
// second restore, forced or not, finds nothing to do.
TEST(RestoreToolCorpus, ASecondRestoreNeverTouchesWorkDoneSince) {
    TULVEX_REQUIRE_CORPUS();
    TempFolder dir;
    PrepareCorpus(dir.path());
    for (const auto& project : CorpusProjects()) ASSERT_EQ(Convert(dir.path() / project, {}).status, 0);
    for (const auto& project : CorpusProjects()) ASSERT_EQ(Restore(dir.path() / project).status, 0) << project;
    // New work in every member of every project, none with old names.
    for (const auto& project : CorpusProjects()) {
        const fs::path vbp = dir.path() / project;
        for (const auto& entry : EntriesOf(vbp)) {
            std::string relative = entry;
            std::replace(relative.begin(), relative.end(), '\\', '/');
            const fs::path file = vbp.parent_path() / relative;
            if (fs::is_regular_file(file) && ReadBytes(file).find("' new work") == std::string::npos)
                WriteBytes(file, ReadBytes(file) + "' new work\r\n");
        }
    }
    const Tree worked = Snapshot(dir.path());
    for (const auto& extra : {std::vector<std::string>{}, std::vector<std::string>{"--force"}}) {
        for (const auto& project : CorpusProjects()) {
            SCOPED_TRACE(project);
            const ToolRun r = Restore(dir.path() / project, extra);
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.out, "0 Datei(en) wurde(n) wiederhergestellt.\n");
            EXPECT_EQ(r.err, "");
        }
    }
    EXPECT_EQ(TreeDifference(worked, Snapshot(dir.path())), "");
}

// The dry run shows exactly what the restore then does, on every project.
TEST(RestoreToolCorpus, DryRunPredictsTheRestore) {
    TULVEX_REQUIRE_CORPUS();
    TempFolder dir;
    PrepareCorpus(dir.path());
    for (const auto& project : CorpusProjects()) ASSERT_EQ(Convert(dir.path() / project, {}).status, 0);
    for (const auto& project : CorpusProjects()) {
        SCOPED_TRACE(project);
        ExpectPredictionHolds(dir.path(), fs::path(project).parent_path().generic_string(),
                              (dir.path() / project).string(), {"--restore"}, PredictedWork::Restore);
    }
}

// A project of our own: a.frm and Sub\b.bas with old names.
class SmallProject {
public:
    SmallProject() {
        m_dir.write("P/P.vbp", kProject);
        m_dir.write("P/a.frm", kA);
        m_dir.write("P/Sub/b.bas", kB);
    }
    fs::path vbp() const { return m_dir.path() / "P" / "P.vbp"; }
    const TempFolder& dir() const { return m_dir; }

    static constexpr const char* kProject =
        "Type=Exe\r\nReference=*\\G{1}#1.0#0#C:\\x\\tulvex.dll#Tulvex 1.0\r\nForm=a.frm\r\nModule=B; Sub\\b.bas\r\n";
    static constexpr const char* kA = "Attribute VB_Name = \"A\"\r\nSub S(): Tulvex.PopUp 1: End Sub\r\n";
    static constexpr const char* kB = "Attribute VB_Name = \"B\"\r\nSub T(): TULVEX.init: End Sub\r\n";

private:
    TempFolder m_dir;
};

TEST(RestoreTool, MemberLimitsTheRestoreAndTheProjectFileFitsTheRest) {
    SmallProject p;
    ASSERT_EQ(Convert(p.vbp(), {}).status, 0);
    const ToolRun r = Restore(p.vbp(), {"--member", "a.frm"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The members are counted; the project file is named on a line of its own.
    EXPECT_EQ(r.out,
              "1 Datei(en) wurde(n) wiederhergestellt.\n"
              "Projektdatei angepasst (Verweise auf Tulvex 1.0 und 2.0): P.vbp\n");
    EXPECT_EQ(p.dir().read("P/a.frm"), SmallProject::kA);
    EXPECT_NE(p.dir().read("P/Sub/b.bas"), SmallProject::kB);
    const std::string project = p.dir().read("P/P.vbp");
    EXPECT_NE(project.find("Tulvex2.dll"), std::string::npos);
    EXPECT_NE(project.find("tulvex.dll#"), std::string::npos);

    const ToolRun unknown = Restore(p.vbp(), {"--member", "x.frm"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(Restore(p.vbp()).out, "1 Datei(en) wurde(n) wiederhergestellt.\nProjektdatei wiederhergestellt: P.vbp\n");
    EXPECT_EQ(p.dir().read("P/P.vbp"), SmallProject::kProject);
}

// A copy that is a link to a file elsewhere is never read: the dry run does
// not show it, the forced restore does not write it, and the member is named.
TEST(RestoreTool, ACopyThatIsALinkIsNeverRead) {
#ifdef _WIN32
    GTEST_SKIP() << "links need privileges on Windows";
#else
    SmallProject p;
    ASSERT_EQ(Convert(p.vbp(), {}).status, 0);
    const std::string converted = p.dir().read("P/a.frm");
    const fs::path outside = p.dir().write("elsewhere.txt", "Geheimnis von nebenan\r\n");
    fs::remove(p.dir().path() / "P" / "_Backup" / "a.frm");
    fs::create_symlink(outside, p.dir().path() / "P" / "_Backup" / "a.frm");
    const std::string line =
        "Nicht wiederhergestellt, die Sicherungskopie fehlt, ist keine gewöhnliche Datei oder wurde verändert: a.frm\n";

    const ToolRun dry = Restore(p.vbp(), {"--dry-run", "--force"});
    EXPECT_EQ(dry.status, 1);
    EXPECT_EQ(dry.out.find("Geheimnis"), std::string::npos) << dry.out;
    EXPECT_EQ(dry.err, line);
    const ToolRun forced = Restore(p.vbp(), {"--force"});
    EXPECT_EQ(forced.status, 1);
    EXPECT_EQ(forced.err, line);
    EXPECT_EQ(p.dir().read("P/a.frm"), converted);
    EXPECT_EQ(p.dir().read("P/Sub/b.bas"), SmallProject::kB);
#endif
}

// --json names the record the restore followed, and what became of the
// project file; without a record nothing is restored.
TEST(RestoreTool, JsonNamesTheRecordAndWithoutOneNothingIsRestored) {
    SmallProject p;
    ASSERT_EQ(Convert(p.vbp(), {}).status, 0);
    const ToolRun r = Restore(p.vbp(), {"--json"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"record\": \"_Backup\\\\.~tvx-protokoll-P.vbp.txt\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"projectFile\": \"restored\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"changedCount\": 2"), std::string::npos) << r.out;

    ASSERT_EQ(Convert(p.vbp(), {}).status, 0);
    fs::remove(p.dir().path() / "P" / "_Backup" / ".~tvx-protokoll-P.vbp.txt");
    const Tree before = Snapshot(p.dir().path());
    const ToolRun none = Restore(p.vbp());
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err,
              "Es wurde nichts wiederhergestellt: Das Protokoll der Umstellung "
              "(_Backup\\.~tvx-protokoll-P.vbp.txt) fehlt.\n"
              "Ohne Protokoll ist nicht sicher, welche Dateien umgestellt wurden. Die Sicherungskopien im Ordner "
              "\"_Backup\" bleiben unverändert und können von Hand zurückkopiert werden.\n");
    EXPECT_EQ(TreeDifference(before, Snapshot(p.dir().path())), "");
}

TEST(RestoreTool, OptionsOfARunDoNotGoWithARestore) {
    SmallProject p;
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--force", p.vbp().string()},
             {"--restore", "--all", p.vbp().string()},
             {"--restore", "--no-backup", p.vbp().string()},
             {"--restore", "--overwrite-backups", p.vbp().string()},
             {"--restore", "--list", p.vbp().string()},
         }) {
        SCOPED_TRACE(args[1]);
        const ToolRun r = RunTool(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("--restore"), std::string::npos) << r.err;
    }
}

TEST(RestoreTool, ErrorsAreReportedWithStatusOne) {
    SmallProject p;
    ASSERT_EQ(Convert(p.vbp(), {}).status, 0);
    const std::string converted = p.dir().read("P/a.frm");
    MakeReadOnly(p.dir().path() / "P" / "a.frm");
    const ToolRun r = Restore(p.vbp());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Fehler: 75\nFehler beim Zugriff auf Pfad/Datei\n");
    EXPECT_EQ(p.dir().read("P/a.frm"), converted);
}

// On a terminal --force asks before it overwrites an edited file; "n"
// changes nothing (status 4), "j" restores it.
TEST(RestoreTool, ForceAsksOnATerminal) {
    const std::string question =
        "ACHTUNG!\r\n1 Datei(en) wurde(n) seit der Umstellung geändert.\r\n"
        "Sollen sie im Ordner \"_Backup\" aufbewahrt und dann ebenfalls wiederhergestellt werden? [J/N] ";
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "Ja" : "Nein");
        SmallProject p;
        ASSERT_EQ(Convert(p.vbp(), {}).status, 0);
        const std::string edited = p.dir().read("P/a.frm") + "' edited\r\n";
        p.dir().write("P/a.frm", edited);
        const Tree before = Snapshot(p.dir().path());
        TerminalTool tool({"--restore", "--force", p.vbp().string()}, p.dir().path());
        ASSERT_TRUE(tool.waitFor(question)) << tool.screen();
        tool.type(yes ? "j\n" : "n\n");
        const ToolRun r = tool.wait();
        if (yes) {
            EXPECT_EQ(r.status, 0) << r.out;
            EXPECT_EQ(p.dir().read("P/a.frm"), SmallProject::kA);
            EXPECT_EQ(p.dir().read("P/_Backup/.~tvx-bearbeitet-1-a.frm"), edited);
        } else {
            EXPECT_EQ(r.status, 4) << r.out;
            EXPECT_EQ(TreeDifference(before, Snapshot(p.dir().path())), "");
        }
    }
}

// Ctrl-C at any file operation of a restore: status 3 (or the restore had
// already got past its last chance to stop), and every file is its converted
// or its original content.
TEST(RestoreTool, CtrlCStopsTheRestoreWithStatusThree) {
    int stopped = 0;
    for (std::uint64_t n = 1;; ++n) {
        SCOPED_TRACE("Ctrl-C at operation " + std::to_string(n));
        ASSERT_LT(n, 200u);
        SmallProject p;
        ASSERT_EQ(Convert(p.vbp(), {}).status, 0);
        const std::string a = p.dir().read("P/a.frm");
        const std::string b = p.dir().read("P/Sub/b.bas");
        const std::string project = p.dir().read("P/P.vbp");
        const fs::path hold = p.dir().path() / "held";
        StartedTool tool({"--restore", p.vbp().string()},
                         {p.dir().path(), std::nullopt, ToolOutput::Captured, HoldAtOperation(n, hold)});
        const bool held = WaitUntilHeld(tool, hold);
        if (held) {
            tool.sendSignal(SIGINT);
            fs::remove(hold);
        }
        const ToolRun r = tool.wait();
        EXPECT_EQ(r.signal, 0);
        const std::string aNow = p.dir().read("P/a.frm");
        const std::string bNow = p.dir().read("P/Sub/b.bas");
        const std::string projectNow = p.dir().read("P/P.vbp");
        EXPECT_TRUE(aNow == a || aNow == SmallProject::kA);
        EXPECT_TRUE(bNow == b || bNow == SmallProject::kB);
        EXPECT_TRUE(projectNow == project || projectNow == SmallProject::kProject);
        if (r.status == 3) {
            ++stopped;
            EXPECT_EQ(r.out, "");
        } else {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.out, "2 Datei(en) wurde(n) wiederhergestellt.\nProjektdatei wiederhergestellt: P.vbp\n");
            EXPECT_EQ(projectNow, SmallProject::kProject);
        }
        if (!held) break;
        if (HasFailure()) return;
    }
    EXPECT_GT(stopped, 3);
}

// A record line of its writer's choosing: a file outside through "..\",
// given its hash, replaced by a copy of the writer's choice; a planned line
// naming a file outside (no hash is checked), forced; a line whose copy is
// a file outside, shown by a forced dry run. Each stops every kind of
// restore before anything is read or written (status 1), and nothing of the
// file outside reaches standard output.
TEST(RestoreTool, ForgedRecordLinesAreRefused) {
    const std::string secret = "Geheimnis von nebenan\r\n";
    const std::string record = "P/_Backup/.~tvx-protokoll-P.vbp.txt";
    const std::string explain =
        "\nEine Wiederherstellung liest und schreibt nur die Projektdatei, die Dateien, die sie nennt, und deren "
        "Sicherungskopien im Ordner \"_Backup\" der jeweiligen Datei.\n";
    struct Case {
        const char* what;
        std::string fields;  // after the run number
        std::string message;
    } cases[] = {
        {"a converted file outside with its own hash",
         "umgestellt\tDatei\ta.frm\t..\\outside\\secret.txt\t_Backup\\a.frm\t" + Sha256Hex(SmallProject::kA) + "\t" +
             Sha256Hex(secret) + "\t-",
         "nennt eine Datei, die nicht zum Projekt gehört: ..\\outside\\secret.txt"},
        {"a planned file outside", "geplant\tDatei\ta.frm\t..\\outside\\secret.txt\t_Backup\\a.frm\t-\t-\t-",
         "nennt eine Datei, die nicht zum Projekt gehört: ..\\outside\\secret.txt"},
        {"a copy outside", "geplant\tDatei\ta.frm\ta.frm\t..\\outside\\secret.txt\t-\t-\t-",
         "nennt eine Sicherungskopie, die nicht im Ordner \"_Backup\" ihrer Datei liegt: ..\\outside\\secret.txt"},
    };
    for (const auto& c : cases) {
        for (const auto& extra :
             std::vector<std::vector<std::string>>{{}, {"--force"}, {"--dry-run", "--force"}, {"--json", "--force"}}) {
            SCOPED_TRACE(std::string(c.what) + (extra.empty() ? "" : " " + extra[0]));
            SmallProject p;
            p.dir().write("outside/secret.txt", secret);
            ASSERT_EQ(Convert(p.vbp(), {}).status, 0);
            std::string text = p.dir().read(record);
            std::size_t at = 0;
            for (int i = 0; i < 4; ++i) at = text.find("\r\n", at) + 2;
            p.dir().write(record, text.insert(at, "1\t" + c.fields + "\r\n"));
            const Tree before = Snapshot(p.dir().path());
            const ToolRun r = Restore(p.vbp(), extra);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.out.find("Geheimnis"), std::string::npos) << r.out;
            const std::string message =
                "Es wurde nichts wiederhergestellt: Zeile 5 des Protokolls "
                "(_Backup\\.~tvx-protokoll-P.vbp.txt) " +
                c.message;
            if (extra.empty() || extra[0] != "--json")
                EXPECT_EQ(r.err, message + explain);
            else
                EXPECT_NE(r.out.find("Zeile 5 des Protokolls"), std::string::npos) << r.out;
            EXPECT_EQ(TreeDifference(before, Snapshot(p.dir().path())), "");
        }
    }
}

// Run, edit a member, run again (as any later run over the project must,
// with --overwrite-backups), restore: the member gets back what the second
// run started from, which still calls the new names; so the project file
// keeps both references, the member is named, and the status is 1.
TEST(RestoreTool, RunEditRunRestoreNeverEndsZeroWithAProjectThatDoesNotBuild) {
    SmallProject p;
    ASSERT_EQ(Convert(p.vbp(), {}).status, 0);
    const std::string edited = p.dir().read("P/a.frm") + "Sub More(): Tulvex.Init: End Sub\r\n";
    p.dir().write("P/a.frm", edited);
    ASSERT_EQ(Convert(p.vbp(), {}).status, 0);
    const ToolRun r = Restore(p.vbp());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out,
              "2 Datei(en) wurde(n) wiederhergestellt.\n"
              "Projektdatei angepasst (Verweise auf Tulvex 1.0 und 2.0): P.vbp\n");
    EXPECT_EQ(r.err, "Verwendet weiter Tulvex 2.0, die Projektdatei behält beide Verweise: a.frm\n");
    EXPECT_EQ(p.dir().read("P/a.frm"), edited);
    EXPECT_EQ(p.dir().read("P/Sub/b.bas"), SmallProject::kB);
    const std::string project = p.dir().read("P/P.vbp");
    EXPECT_NE(project.find("Tulvex2.dll"), std::string::npos);
    EXPECT_NE(project.find("tulvex.dll#"), std::string::npos);
}

// Two projects share a member, converted in one invocation: the first
// project's record names it. Restoring the second one alone keeps both
// references in its project file while the shared member uses the new
// names, and says so; once the first project is restored, so is the second.
TEST(RestoreTool, ASharedMemberKeepsTheOtherProjectOnBothReferences) {
    TempFolder dir;
    const std::string reference = "Reference=*\\G{1}#1.0#0#C:\\x\\tulvex.dll#Tulvex 1.0\r\n";
    const std::string p1 = "Type=Exe\r\n" + reference + "Module=S; ..\\Common\\S.bas\r\nForm=F1.frm\r\n";
    const std::string p2 = "Type=Exe\r\n" + reference + "Module=S; ..\\Common\\S.bas\r\nForm=F2.frm\r\n";
    dir.write("Common/S.bas", "Attribute VB_Name = \"S\"\r\nSub S(): Tulvex.Init: End Sub\r\n");
    dir.write("P1/P1.vbp", p1);
    dir.write("P1/F1.frm", SmallProject::kA);
    dir.write("P2/P2.vbp", p2);
    dir.write("P2/F2.frm", SmallProject::kA);
    const Tree original = Snapshot(dir.path());
    const fs::path vbp1 = dir.path() / "P1" / "P1.vbp";
    const fs::path vbp2 = dir.path() / "P2" / "P2.vbp";
    ASSERT_EQ(RunTool({"--all", vbp1.string(), vbp2.string()}).status, 0);

    const ToolRun second = Restore(vbp2, {"--json"});
    EXPECT_EQ(second.status, 1);
    EXPECT_NE(second.out.find("\"stillOnTulvex2\": [\n    \"..\\\\Common\\\\S.bas\"\n  ]"), std::string::npos)
        << second.out;
    EXPECT_NE(second.out.find("\"projectFile\": \"both-references\""), std::string::npos) << second.out;
    EXPECT_EQ(second.err, "Verwendet weiter Tulvex 2.0, die Projektdatei behält beide Verweise: ..\\Common\\S.bas\n");
    EXPECT_NE(dir.read("P2/P2.vbp").find("Tulvex2.dll"), std::string::npos);

    const ToolRun first = Restore(vbp1);
    EXPECT_EQ(first.status, 0) << first.err;
    const ToolRun again = Restore(vbp2);
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, "0 Datei(en) wurde(n) wiederhergestellt.\nProjektdatei wiederhergestellt: P2.vbp\n");
    EXPECT_EQ(TreeDifference(WithoutBackups(original), WithoutBackups(Snapshot(dir.path()))), "");
}

// Restored in one invocation, the project whose shared member another
// project's run converted comes first: it keeps both references and counts
// as failed in the summary; the next restore of it finishes the job.
TEST(RestoreTool, ASharedMemberRestoredLaterIsToldInTheSummary) {
    TempFolder dir;
    const std::string reference = "Reference=*\\G{1}#1.0#0#C:\\x\\tulvex.dll#Tulvex 1.0\r\n";
    const std::string p2 = "Type=Exe\r\n" + reference + "Module=S; ..\\Common\\S.bas\r\nForm=F2.frm\r\n";
    dir.write("Common/S.bas", "Attribute VB_Name = \"S\"\r\nSub S(): Tulvex.Init: End Sub\r\n");
    dir.write("P1/P1.vbp", "Type=Exe\r\n" + reference + "Module=S; ..\\Common\\S.bas\r\nForm=F1.frm\r\n");
    dir.write("P1/F1.frm", SmallProject::kA);
    dir.write("P2/P2.vbp", p2);
    dir.write("P2/F2.frm", SmallProject::kA);
    const ToolSetup here{dir.path(), std::nullopt};
    ASSERT_EQ(RunTool({"--all", "P1/P1.vbp", "P2/P2.vbp"}, here).status, 0);
    const ToolRun both = RunTool({"--restore", "P2/P2.vbp", "P1/P1.vbp"}, here);
    EXPECT_EQ(both.status, 1);
    EXPECT_EQ(both.err, "Verwendet weiter Tulvex 2.0, die Projektdatei behält beide Verweise: ..\\Common\\S.bas\n");
    EXPECT_TRUE(
        both.out.ends_with("\nZusammenfassung:\n"
                           "  P2/P2.vbp: 1 Datei(en) wiederhergestellt; Dateien weiter mit Tulvex 2.0: 1\n"
                           "  P1/P1.vbp: 2 Datei(en) wiederhergestellt\n"
                           "Gesamt: 3 Datei(en) wiederhergestellt in 2 Projekt(en); mit Fehler: 1\n"))
        << both.out;
    const ToolRun again = RunTool({"--restore", "P2/P2.vbp"}, here);
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(dir.read("P2/P2.vbp"), p2);
}

// --member finds the file by the file its entry names: after the entry was
// re-spelled, and as the second of two entries naming one file, also when
// the file was deleted since the run (which --force restores).
TEST(RestoreTool, MemberFindsTheFileItsEntryNames) {
    struct Case {
        const char* what;
        std::string entries;
        std::string chosen;
        std::string shownInJson;
        bool deleted;
    } cases[] = {
        {"re-spelled", "Module=B; Sub\\..\\Sub\\b.bas\r\n", "Sub\\..\\Sub\\b.bas", "Sub\\\\..\\\\Sub\\\\b.bas", false},
        {"re-spelled, deleted", "Module=B; Sub\\..\\Sub\\b.bas\r\n", "Sub\\..\\Sub\\b.bas", "Sub\\\\..\\\\Sub\\\\b.bas",
         true},
        {"the second of two entries", "Module=B; Sub\\b.bas\r\nModule=B2; .\\Sub\\b.bas\r\n", ".\\Sub\\b.bas",
         "Sub\\\\b.bas", false},
        {"the second of two entries, deleted", "Module=B; Sub\\b.bas\r\nModule=B2; .\\Sub\\b.bas\r\n", ".\\Sub\\b.bas",
         "Sub\\\\b.bas", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SmallProject p;
        ASSERT_EQ(Convert(p.vbp(), {}).status, 0);
        const std::string convertedA = p.dir().read("P/a.frm");
        // The project file edited since: left alone and named, or kept when forced.
        p.dir().write("P/P.vbp",
                      "Type=Exe\r\nReference=*\\G{1}#1.0#0#C:\\x\\tulvex.dll#Tulvex 1.0\r\nForm=a.frm\r\n" + c.entries);
        if (c.deleted) fs::remove(p.dir().path() / "P" / "Sub" / "b.bas");
        std::vector<std::string> args = {"--member", c.chosen, "--json"};
        if (c.deleted) args.push_back("--force");
        const ToolRun r = Restore(p.vbp(), args);
        EXPECT_NE(r.out.find("\"restoredFiles\": [\n    \"" + c.shownInJson + "\"\n  ]"), std::string::npos) << r.out;
        if (c.deleted) {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, "Nicht wiederhergestellt, seit der Umstellung geändert: P.vbp\n");
        }
        EXPECT_EQ(p.dir().read("P/Sub/b.bas"), SmallProject::kB);
        EXPECT_EQ(p.dir().read("P/a.frm"), convertedA);
    }
}

// A link under the record's name, to another project's record: the run and
// the restore both stop with error 58 and change nothing.
TEST(RestoreTool, ALinkUnderTheRecordsNameIsRefused) {
#ifdef _WIN32
    GTEST_SKIP() << "links need privileges on Windows";
#else
    SmallProject other;
    ASSERT_EQ(Convert(other.vbp(), {}).status, 0);
    SmallProject p;
    fs::create_directories(p.dir().path() / "P" / "_Backup");
    fs::create_symlink(other.dir().path() / "P" / "_Backup" / ".~tvx-protokoll-P.vbp.txt",
                       p.dir().path() / "P" / "_Backup" / ".~tvx-protokoll-P.vbp.txt");
    const Tree before = Snapshot(p.dir().path());
    const Tree otherBefore = Snapshot(other.dir().path());
    for (const auto& args : std::vector<std::vector<std::string>>{{"--all", "--overwrite-backups"}, {"--restore"}}) {
        SCOPED_TRACE(args[0]);
        std::vector<std::string> call = args;
        call.push_back(p.vbp().string());
        const ToolRun r = RunTool(call);
        EXPECT_EQ(r.status, 1);
        // The run names the file it stopped at; the restore's answer is the record's own.
        const std::string record = (p.dir().path() / "P" / "_Backup" / ".~tvx-protokoll-P.vbp.txt").string();
        EXPECT_EQ(r.err, args[0] == "--all" ? record + ": Fehler 58: Datei existiert bereits\n"
                                            : "Fehler: 58\nDatei existiert bereits\n");
        EXPECT_EQ(TreeDifference(before, Snapshot(p.dir().path())), "");
        EXPECT_EQ(TreeDifference(otherBefore, Snapshot(other.dir().path())), "");
    }
#endif
}

}  // namespace
}  // namespace tulvex::test
