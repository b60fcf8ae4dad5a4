// The built tulvex-upgrade on runs that end before their end, and on runs
// that follow earlier ones: what the files are afterwards, and what the tool
// says about them.
#include <gtest/gtest.h>

#include <filesystem>

#include "cli/tool_process.h"
#include "support/reference_line.h"
#include "support/temp_folder.h"

namespace tulvex::test {
namespace {

namespace fs = std::filesystem;

const std::string kOldReference = "Reference=*\\G{1}#1.0#0#C:\\x\\tulvex.dll#Tulvex 1.0";

std::string Member(const std::string& name, const std::string& code) {
    return "Attribute VB_Name = \"" + name + "\"\r\n" + code + "\r\n";
}

std::string EarlyEndNote(int changed, bool copies) {
    return "Die Konvertierung wurde vorzeitig beendet; bis dahin wurde(n) " + std::to_string(changed) +
           " Datei(en) geändert.\n" +
           (copies ? "Mit \"Wiederherstellen…\" lassen sich diese Änderungen rückgängig machen."
                   : "Ohne Sicherungskopien lassen sie sich mit \"Wiederherstellen…\" nicht rückgängig machen.");
}

// P/P.vbp lists a module in a folder that is not there (a module shared from
// another repository), which the list shows first, and Z.frm.
struct MissingFirst {
    MissingFirst() {
        dir.write("P/P.vbp", "Type=Exe\r\n" + kOldReference + "\r\nModule=M; Fehlt\\M.bas\r\nForm=Z.frm\r\n");
        dir.write("P/Z.frm", Member("Z", "Sub Z(): Tulvex.Init: End Sub"));
    }
    TempFolder dir;
};

// Every error the tool reports about a file names the file as --scan does,
// "PATH: Fehler N: description", in every mode that runs the conversion; a
// real run that had changed files says so, and how to undo it.
TEST(RunEndingsTool, AnErrorNamesItsFileInEveryMode) {
    const std::string error = "P/Fehlt/M.bas: Fehler 76: Pfad nicht gefunden\n";
    struct Case {
        std::vector<std::string> args;
        std::string err;
        bool changes;
    };
    const Case cases[] = {
        {{"--check"}, error, false},
        {{"--dry-run", "--all"}, error, false},
        {{"--all"}, error + EarlyEndNote(1, true) + "\n", true},
        {{"--all", "--no-backup"}, error + EarlyEndNote(1, false) + "\n", true},
        // The same as --scan has always said it.
        {{"--scan"}, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front() + (c.args.size() > 1 ? " " + c.args[1] : ""));
        const MissingFirst fixture;
        const TempFolder& dir = fixture.dir;
        std::vector<std::string> args = c.args;
        args.push_back("P/P.vbp");
        const ToolRun r = RunTool(args, {dir.path(), std::nullopt});
        if (c.args.front() == "--scan") {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_NE(r.out.find(error), std::string::npos) << r.out;
            continue;
        }
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.err);
        // The run stopped before any member was converted: the project file
        // keeps the old reference beside the new one, so the project builds.
        const std::string project = dir.read("P/P.vbp");
        if (c.changes) {
            EXPECT_EQ(project, "Type=Exe\r\n" + kNewReferenceLine + "\r\n" + kOldReference +
                                   "\r\nModule=M; Fehlt\\M.bas\r\nForm=Z.frm\r\n\r\n");
        } else {
            EXPECT_EQ(project, "Type=Exe\r\n" + kOldReference + "\r\nModule=M; Fehlt\\M.bas\r\nForm=Z.frm\r\n");
        }
        EXPECT_EQ(dir.read("P/Z.frm"), Member("Z", "Sub Z(): Tulvex.Init: End Sub"));
    }
}

// Run, edit a converted member, run again with --overwrite-backups, restore:
// the copy of the first original is never overwritten; the second run's copy
// of the edited file lies beside it, and the restore follows the newest run.
TEST(RunEndingsTool, RunEditRunAgainAndRestoreKeepTheFirstOriginal) {
    TempFolder dir;
    const std::string original = Member("A", "Sub A(): Tulvex.Init: End Sub");
    const std::string edited = Member("A", "Sub A(): Tulvex2.Init: End Sub\r\nSub B(): Tulvex.PopUp 1: End Sub");
    dir.write("P/P.vbp", "Type=Exe\r\n" + kOldReference + "\r\nForm=Z.frm\r\n");
    dir.write("P/Z.frm", original);
    const ToolRun first = RunTool({"--all", "P/P.vbp"}, {dir.path(), std::nullopt});
    ASSERT_EQ(first.status, 0) << first.err;
    dir.write("P/Z.frm", edited);
    const ToolRun second = RunTool({"--all", "--overwrite-backups", "P/P.vbp"}, {dir.path(), std::nullopt});
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(dir.read("P/_Backup/Z.frm"), original);
    EXPECT_EQ(dir.read("P/_Backup/.~tvx-vorher-1-Z.frm"), edited);

    RunTool({"--restore", "P/P.vbp"}, {dir.path(), std::nullopt});
    EXPECT_EQ(dir.read("P/Z.frm"), edited);
    EXPECT_EQ(dir.read("P/_Backup/Z.frm"), original);
}

// Two runs that both convert the same file: a first one with code page 932,
// where a double-byte character hides an old name, and a second with 1252,
// which finds it. The second goes on with the first run's line of the record,
// so a restore gives back the first original, not what the first run made.
TEST(RunEndingsTool, ASecondRunThatFindsMoreIsUndoneToTheFirstOriginal) {
    TempFolder dir;
    const std::string project = "Type=Exe\r\n" + kOldReference + "\r\nForm=Z.frm\r\n";
    const std::string original = Member("A", "Sub A(): Tulvex.Init: End Sub\r\n' \x82Tulvex.PopUp");
    dir.write("P/P.vbp", project);
    dir.write("P/Z.frm", original);
    const ToolRun first = RunTool({"--codepage", "932", "--all", "P/P.vbp"}, {dir.path(), std::nullopt});
    ASSERT_EQ(first.status, 0) << first.err;
    ASSERT_EQ(dir.read("P/Z.frm"), Member("A", "Sub A(): Tulvex2.Init: End Sub\r\n' \x82Tulvex.PopUp"));
    const ToolRun second =
        RunTool({"--codepage", "1252", "--all", "--overwrite-backups", "P/P.vbp"}, {dir.path(), std::nullopt});
    ASSERT_EQ(second.status, 0) << second.err;
    ASSERT_EQ(dir.read("P/Z.frm"), Member("A", "Sub A(): Tulvex2.Init: End Sub\r\n' \x82Tulvex2.PopUp"));

    const ToolRun restore = RunTool({"--restore", "P/P.vbp"}, {dir.path(), std::nullopt});
    EXPECT_EQ(restore.status, 0) << restore.err;
    EXPECT_EQ(dir.read("P/Z.frm"), original);
    EXPECT_EQ(dir.read("P/P.vbp"), project);
}

}  // namespace
}  // namespace tulvex::test
