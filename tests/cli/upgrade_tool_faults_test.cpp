// The whole console tool with the file layer failing from its N-th operation
// on, for every N: whatever fails (the run, the record, the JSON document,
// the page), the tool ends by itself with a status that says so, standard
// output still carries one document, every file is whole, and the record
// beside the copies is true: a later restore gives back every original.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "cli/tool_process.h"
#include "cli/tree_snapshot.h"
#include "cli/upgrade_tool.h"
#include "platform/fault_injection.h"
#include "platform/files.h"
#include "platform/run_error.h"
#include "support/reference_line.h"
#include "support/temp_folder.h"

namespace tulvex::test {
namespace {

namespace fs = std::filesystem;

struct FaultedRun {
    int status = -1;  // -1 when a signal ended it
    int signal = 0;
    std::string out;
    std::string err;
    std::uint64_t operations = 0;  // file operations it came to, the failing ones included
};

// The tool's whole body (what main runs) in a child process of the test,
// every file operation from `failFrom` on failing with `error`. A child, so
// that an exception that escapes aborts it and not the test.
FaultedRun RunWithFaults(const std::vector<std::string>& args, const fs::path& cwd, std::uint64_t failFrom, int error) {
    const TempFolder io(RamBackedBase());
    const std::string out = (io.path() / "out").string();
    const std::string err = (io.path() / "err").string();
    const std::string count = (io.path() / "count").string();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || o < 0 || e < 0 || ::dup2(in, 0) < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0 ||
            ::chdir(cwd.c_str()) != 0)
            ::_exit(125);
        fault::Arm(failFrom, error, true);
        int status = 0;
        try {
            status = cli::RunUpgradeTool(args);
        } catch (...) {
            // As out of the program's main: the process ends by an abort
            // (and never unwinds into the test's own code in this copy of it).
            std::abort();
        }
        const std::string operations = std::to_string(fault::OperationCount());
        fault::Disarm();
        const int c = ::open(count.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (c >= 0 && ::write(c, operations.data(), operations.size()) < 0) ::_exit(126);
        ::_exit(status);
    }
    FaultedRun run;
    int raw = 0;
    if (pid < 0 || ::waitpid(pid, &raw, 0) != pid) return run;
    if (WIFEXITED(raw)) run.status = WEXITSTATUS(raw);
    if (WIFSIGNALED(raw)) run.signal = WTERMSIG(raw);
    run.out = ReadBytes(out);
    run.err = ReadBytes(err);
    if (fs::exists(count)) run.operations = std::stoull(ReadBytes(count));
    return run;
}

// The files a user works with: no copies, and none of the temporary files
// that a run whose every operation fails cannot remove any more.
Tree UserFiles(const fs::path& root) {
    Tree files;
    for (const auto& [path, bytes] : WithoutBackups(Snapshot(root)))
        if (!fs::path(path).filename().string().starts_with(kTemporaryPrefix)) files[path] = bytes;
    return files;
}

// A project of two members, and a group of one project of one member.
void WriteProjects(const TempFolder& dir) {
    dir.write("P/P.vbp", "Type=Exe\r\n" + kOldReferenceLine + "\r\nForm=frmA.frm\r\nModule=M; M.bas\r\n");
    dir.write("P/frmA.frm", "Attribute VB_Name = \"frmA\"\r\nSub F()\r\n    Tulvex.PopUp Me\r\nEnd Sub\r\n");
    dir.write("P/M.bas", "Attribute VB_Name = \"M\"\r\nSub G()\r\n    Tulvex.Init\r\nEnd Sub\r\n");
    dir.write("G/G.vbg", "VBGROUP 5.0\r\nStartupProject=Q.vbp\r\n");
    dir.write("G/Q.vbp", "Type=Exe\r\n" + kOldReferenceLine + "\r\nModule=Q; Q.bas\r\n");
    dir.write("G/Q.bas", "Attribute VB_Name = \"Q\"\r\nSub Q()\r\n    Tulvex.Version\r\nEnd Sub\r\n");
}

struct SweepCase {
    const char* what;
    std::vector<std::string> args;  // the report page and --json are added
    bool startConverted;            // the projects are converted first (a restore's case)
};

void Sweep(const SweepCase& c) {
    SCOPED_TRACE(c.what);
    // In memory: hundreds of runs, each flushing its files.
    const TempFolder before(RamBackedBase());
    const TempFolder after(RamBackedBase());
    WriteProjects(before);
    WriteProjects(after);
    ASSERT_EQ(RunTool({"--all", "P/P.vbp", "G/G.vbg"}, {after.path(), std::nullopt}).status, 0);
    const Tree original = UserFiles(before.path());
    const Tree converted = UserFiles(after.path());
    const fs::path& start = c.startConverted ? after.path() : before.path();

    for (std::uint64_t n = 1;; ++n) {
        SCOPED_TRACE("Dateioperation " + std::to_string(n));
        const TempFolder dir(RamBackedBase());
        const TempFolder pages(RamBackedBase());
        fs::copy(start, dir.path(), fs::copy_options::recursive);
        std::vector<std::string> args = {"--json", "--report", (pages.path() / "b.html").string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const FaultedRun r = RunWithFaults(args, dir.path(), n, err::DiskFull);

        // It ended by itself, never by an abort, and said how in one document.
        ASSERT_EQ(r.signal, 0) << r.err;
        ASSERT_GE(r.status, 0);
        nlohmann::json document;
        ASSERT_NO_THROW(document = nlohmann::json::parse(r.out)) << r.out << r.err;
        EXPECT_EQ(document["exitStatus"], r.status);
        if (r.operations < n) {
            // Past the last operation: nothing failed.
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_GT(n, 10u);
            break;
        }
        // Something failed, and the tool says so.
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err, "");

        // Every file whole: as it was, or as the run makes it.
        const Tree now = UserFiles(dir.path());
        ASSERT_EQ(now.size(), original.size()) << TreeDifference(original, now);
        for (const auto& [path, bytes] : now)
            EXPECT_TRUE(bytes == original.at(path) || bytes == converted.at(path)) << path;
        // The record is true: a restore without faults gives back every original.
        if (now != original) {
            const ToolRun restore = RunTool({"--restore", "P/P.vbp", "G/G.vbg"}, {dir.path(), std::nullopt});
            EXPECT_EQ(TreeDifference(original, UserFiles(dir.path())), "") << restore.err;
        }
        ASSERT_LT(n, 5000u);
    }
}

TEST(ToolUnderFaults, ARunEndsByItselfWithTheFilesWholeAndTheRecordTrue) {
    Sweep({"a run", {"--all", "P/P.vbp"}, false});
}

TEST(ToolUnderFaults, ARestoreEndsByItselfWithTheFilesWholeAndTheRecordTrue) {
    Sweep({"a restore", {"--restore", "P/P.vbp"}, true});
}

TEST(ToolUnderFaults, ARunOverAFolderWithAGroupEndsByItselfWithTheFilesWholeAndTheRecordTrue) {
    Sweep({"a folder", {"--all", "."}, false});
}

// What the tool says when something fails that no layer expected: the
// cause, and that what changed stays as it is.
TEST(UnexpectedFailureText, NamesTheCauseInGerman) {
    const auto text = [](auto thrown) {
        try {
            throw thrown;
        } catch (...) {
            return cli::UnexpectedFailureText(std::current_exception());
        }
    };
    const std::string after = "; bereits geänderte Dateien bleiben, wie sie sind.";
    EXPECT_EQ(text(RunError(err::DiskFull)), "Unerwarteter Fehler (Fehler 61: Datenträger voll)" + after);
    EXPECT_EQ(text(std::bad_alloc()), "Unerwarteter Fehler (Fehler 7: " + ErrorDescription(7) + ")" + after);
    EXPECT_EQ(text(std::runtime_error("invalid UTF-8 byte")), "Unerwarteter Fehler (invalid UTF-8 byte)" + after);
    EXPECT_EQ(text(42), "Unerwarteter Fehler (unbekannte Ausnahme)" + after);
}

}  // namespace
}  // namespace tulvex::test
