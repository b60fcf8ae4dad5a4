// The paths a call of the tool meets on the way: backup folders that are not
// folders of their own, and the errors that name them, in every mode.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/tool_process.h"
#include "cli/tree_snapshot.h"
#include "support/reference_line.h"
#include "support/temp_folder.h"

namespace tulvex::test {
namespace {

namespace fs = std::filesystem;

const std::string kForm = "Attribute VB_Name = \"F\"\r\nSub X()\r\n    Tulvex.PopUp 1\r\nEnd Sub\r\n";

std::string Project(const std::vector<std::string>& entries) {
    std::string text = "Type=Exe\r\n" + kOldReferenceLine + "\r\n";
    for (const auto& entry : entries) text += "Form=" + entry + "\r\n";
    return text;
}

// Every mode that would write copies or a record (or shows what a run would
// do) refuses a "_Backup" folder that leads elsewhere, before anything
// changes, with the run's own error naming the folder; nothing lands in the
// folder the link leads to.
TEST(ToolPaths, ABackupFolderThatIsALinkStopsEveryModeBeforeAnyChange) {
    const struct {
        const char* what;
        const char* linkAt;  // below P
        const char* target;
        const char* named;  // as standard error names the folder
    } places[] = {
        {"the project's own", "_Backup", "../Elsewhere", "P/_Backup"},
        {"a member's own", "Sub/_Backup", "../../Elsewhere", "P/Sub/_Backup"},
    };
    const std::vector<std::vector<std::string>> modes = {
        {"--all"}, {"--all", "--overwrite-backups"}, {"--check"}, {"--dry-run", "--all"}};
    for (const auto& place : places) {
        for (const auto& mode : modes) {
            SCOPED_TRACE(std::string(place.what) + ", " + mode.front() + (mode.size() > 1 ? " " + mode[1] : ""));
            TempFolder dir;
            dir.write("P/P.vbp", Project({"a.frm", "Sub\\b.frm"}));
            dir.write("P/a.frm", kForm);
            dir.write("P/Sub/b.frm", kForm);
            dir.write("Elsewhere/a.frm", "someone else's\r\n");
            fs::create_directory_symlink(place.target, dir.path() / "P" / place.linkAt);
            const Tree before = Snapshot(dir.path());
            std::vector<std::string> args = mode;
            args.push_back("P/P.vbp");
            const ToolRun run = RunTool(args, {dir.path(), std::nullopt});
            EXPECT_EQ(run.status, 1) << run.err;
            EXPECT_NE(run.err.find(std::string(place.named) + ": Fehler 75: Fehler beim Zugriff auf Pfad/Datei"),
                      std::string::npos)
                << run.err;
            EXPECT_EQ(TreeDifference(before, Snapshot(dir.path())), "");
            EXPECT_EQ(Snapshot(dir.path() / "Elsewhere"), (Tree{{"a.frm", "someone else's\r\n"}}));
        }
    }
}

}  // namespace
}  // namespace tulvex::test
