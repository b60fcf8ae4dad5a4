// The paths a call of the tool meets on the way: backup folders that are not
// folders of their own, and the errors that name them, in every mode.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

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

// What stands under a copy's name and cannot take the copy (a named pipe, a
// folder) stops the run with an error that names the copy, not the file it
// was to keep.
TEST(ToolPaths, AnErrorAtACopysNameNamesTheCopy) {
    const struct {
        const char* copy;  // below P
        bool pipe;         // else a folder
        const char* file;  // the file the copy was for, as standard error would name it
    } cases[] = {
        {"_Backup/P.vbp", true, "P/P.vbp"},
        {"_Backup/a.frm", true, "P/a.frm"},
        {"Sub/_Backup/b.frm", true, "P/Sub/b.frm"},
        {"_Backup/a.frm", false, "P/a.frm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.copy) + (c.pipe ? " (pipe)" : " (folder)"));
        TempFolder dir;
        dir.write("P/P.vbp", Project({"a.frm", "Sub\\b.frm"}));
        dir.write("P/a.frm", kForm);
        dir.write("P/Sub/b.frm", kForm);
        const fs::path copy = dir.path() / "P" / c.copy;
        fs::create_directories(copy.parent_path());
        if (c.pipe)
            ASSERT_EQ(::mkfifo(copy.c_str(), 0644), 0);
        else
            fs::create_directory(copy);
        const ToolRun run = RunTool({"--all", "--overwrite-backups", "P/P.vbp"}, {dir.path(), std::nullopt});
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.err.find("P/" + std::string(c.copy) + ": Fehler 75: Fehler beim Zugriff auf Pfad/Datei"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(run.err.find(std::string(c.file) + ": Fehler"), std::string::npos) << run.err;
    }
}

// An entry that separates its folder with a slash names one file in every
// mode: the looks find it, the run converts it, the restore puts it back.
TEST(ToolPaths, AnEntryWithASlashIsOneFileInEveryMode) {
    TempFolder dir;
    const std::string project = Project({"a.frm", "Sub/b.frm"});
    dir.write("P/P.vbp", project);
    dir.write("P/a.frm", kForm);
    dir.write("P/Sub/b.frm", kForm);
    const auto run = [&](std::vector<std::string> args) {
        args.push_back("P/P.vbp");
        return RunTool(args, {dir.path(), std::nullopt});
    };
    const ToolRun scan = run({"--scan"});
    EXPECT_EQ(scan.status, 0) << scan.err;
    EXPECT_NE(scan.out.find("P/Sub/b.frm:3:"), std::string::npos) << scan.out;
    const ToolRun check = run({"--check"});
    EXPECT_EQ(check.status, 5) << check.err;
    EXPECT_NE(check.out.find("Sub/b.frm\n"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("2 Datei(en) würden aktualisiert."), std::string::npos) << check.out;
    const ToolRun dryRun = run({"--dry-run", "--all"});
    EXPECT_EQ(dryRun.status, 0) << dryRun.err;
    EXPECT_NE(dryRun.out.find("+++ b/Sub/b.frm"), std::string::npos) << dryRun.out;
    EXPECT_EQ(dir.read("P/Sub/b.frm"), kForm);

    const ToolRun all = run({"--all"});
    EXPECT_EQ(all.status, 0) << all.err;
    EXPECT_NE(dir.read("P/Sub/b.frm"), kForm);
    EXPECT_EQ(dir.read("P/Sub/_Backup/b.frm"), kForm);
    const ToolRun restore = run({"--restore"});
    EXPECT_EQ(restore.status, 0) << restore.err;
    EXPECT_EQ(dir.read("P/Sub/b.frm"), kForm);
    EXPECT_EQ(dir.read("P/P.vbp"), project);
}

// The tool with standard output and standard error each appended to a file
// (as "tool >>out 2>>err" runs it); its exit status, -1 when it did not end.
int RunAppending(const std::vector<std::string>& args, const fs::path& cwd, const fs::path& out, const fs::path& err) {
    const std::string program = ToolBinary().string();
    std::vector<std::string> texts = {program};
    texts.insert(texts.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int o = ::open(out.c_str(), O_WRONLY | O_APPEND);
        const int e = ::open(err.c_str(), O_WRONLY | O_APPEND);
        if (in < 0 || o < 0 || e < 0 || ::dup2(in, 0) < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0 ||
            ::chdir(cwd.c_str()) != 0)
            ::_exit(125);
        ::execv(program.c_str(), argv.data());
        ::_exit(126);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A page sent to a name of the tool's own standard output or error (or a
// link to one) goes through that descriptor, as a shell redirect writes:
// after what the file held and what the tool wrote before, and the file a
// shell redirected the stream to stays that file; with --json on the same
// descriptor both documents are there whole.
TEST(ToolPaths, APageToTheToolsOwnOutputGoesThroughItsDescriptor) {
    TempFolder dir;
    dir.write("P/P.vbp", Project({"a.frm"}));
    dir.write("P/a.frm", kForm);
    fs::create_symlink("/dev/stdout", dir.path() / "mine");
    const struct {
        const char* report;
        bool json;
        bool toError;  // the page lands in the file standard error goes to
    } cases[] = {
        {"/dev/stdout", false, false}, {"/dev/stdout", true, false},    {"/dev/stderr", false, true},
        {"/dev/fd/1", true, false},    {"/proc/self/fd/2", true, true}, {"mine", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.report) + (c.json ? " --json" : ""));
        const fs::path out = dir.write("out.txt", "earlier output\n");
        const fs::path err = dir.write("err.txt", "earlier errors\n");
        struct stat before {};
        ASSERT_EQ(::stat((c.toError ? err : out).c_str(), &before), 0);
        std::vector<std::string> args = {"--check", "--report", c.report, "P/P.vbp"};
        if (c.json) args.insert(args.begin(), "--json");
        EXPECT_EQ(RunAppending(args, dir.path(), out, err), 5);
        const std::string text = dir.read(c.toError ? "err.txt" : "out.txt");
        EXPECT_TRUE(text.starts_with(c.toError ? "earlier errors\n" : "earlier output\n")) << text.substr(0, 100);
        const std::size_t page = text.find("<!DOCTYPE html>");
        ASSERT_NE(page, std::string::npos) << text;
        const std::size_t pageEnd = text.find("</html>\n", page);
        ASSERT_NE(pageEnd, std::string::npos);
        struct stat after {};
        ASSERT_EQ(::stat((c.toError ? err : out).c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        const std::string output = dir.read("out.txt");
        if (c.json) {
            // The document follows the page on the same descriptor, or stands alone.
            const std::size_t start = c.toError ? std::string("earlier output\n").size() : pageEnd + 8;
            const nlohmann::json document = nlohmann::json::parse(output.substr(start));
            EXPECT_EQ(document["exitStatus"], 5);
        } else {
            EXPECT_NE(output.find("1 Datei(en) würden aktualisiert."), std::string::npos) << output;
        }
    }
}

}  // namespace
}  // namespace tulvex::test
