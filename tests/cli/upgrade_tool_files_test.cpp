// The built tulvex-upgrade on the files a user's machine really holds: named
// pipes where a member or the project should be, sources that belong to
// another user than the one running the tool (a build script run as root),
// and a member folder its user may write to but not read.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "cli/tool_process.h"
#include "support/file_access.h"
#include "support/temp_folder.h"

namespace tulvex::test {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

const std::string kMember = "Attribute VB_Name = \"S\"\r\nSub S(): TULVEX.init: End Sub\r\n";
const std::string kMemberConverted = "Attribute VB_Name = \"S\"\r\nSub S(): Tulvex2.Init: End Sub\r\n";
const std::string kReference = "Reference=*\\G{1}#1.0#0#C:\\x\\tulvex.dll#Tulvex 1.0\r\n";

// Whether `user` may run `program` and write into `folder`: asked of the
// kernel by a child that has become that user.
bool UserCanRunIn(uid_t user, const fs::path& program, const fs::path& folder) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0) ::_exit(1);
        ::_exit(::access(program.c_str(), X_OK) == 0 && ::access(folder.c_str(), W_OK | X_OK) == 0 ? 0 : 1);
    }
    int raw = 0;
    return pid > 0 && ::waitpid(pid, &raw, 0) == pid && WIFEXITED(raw) && WEXITSTATUS(raw) == 0;
}

// The built tool copied where another user can run it: the checkout may lie
// below a folder only its owner can enter (root's home, a `mktemp -d`
// folder), whose binary another user could not reach.
class ProgramForOtherUsers {
public:
    ProgramForOtherUsers() {
        fs::permissions(m_folder.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                             fs::perms::others_read | fs::perms::others_exec);
        fs::copy_file(ToolBinary(), path());
        fs::permissions(path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    }
    fs::path path() const { return m_folder.path() / ToolBinary().filename(); }

private:
    TempFolder m_folder;
};

// Runs `program` (the built tool unless given) with no input, as `user` when
// given (the test then runs as root). A tool that waits for ever fails the
// test instead of hanging it: it is given a generous while, then killed.
ToolRun RunToolOrKill(const std::vector<std::string>& args, std::optional<uid_t> user = std::nullopt,
                      const fs::path& program = ToolBinary()) {
    const TempFolder streams;
    const fs::path out = streams.path() / "out";
    const fs::path err = streams.path() / "err";
    std::vector<std::string> texts{program.string()};
    texts.insert(texts.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& t : texts) argv.push_back(t.data());
    argv.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (in < 0 || o < 0 || e < 0 || ::dup2(in, 0) < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0) ::_exit(125);
        if (user && (::setgroups(0, nullptr) != 0 || ::setgid(*user) != 0 || ::setuid(*user) != 0)) ::_exit(126);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    if (pid < 0) ADD_FAILURE() << "fork failed";
    ToolRun run;
    int raw = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    pid_t done = 0;
    while (pid > 0 && (done = ::waitpid(pid, &raw, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (pid > 0 && done == 0) {
        ADD_FAILURE() << "the tool did not end by itself";
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &raw, 0);
    }
    if (WIFEXITED(raw)) run.status = WEXITSTATUS(raw);
    if (WIFSIGNALED(raw)) run.signal = WTERMSIG(raw);
    run.out = ReadBytes(out);
    run.err = ReadBytes(err);
    return run;
}

std::string Report(int changed) {
    return std::to_string(changed) +
           " Datei(en) wurde(n) aktualisiert.\nDie jeweiligen Sicherungsdateien befinden sich im Ordner \"_BACKUP\"\n";
}

// A pipe has no writer here: opening it for reading would wait for one for
// ever. As project or as member, in any letter case, it is refused at once
// with a clear message, like a folder.
TEST(ToolFileKinds, NamedPipesAreRefusedAtOnce) {
    TempFolder dir;
    ASSERT_EQ(::mkfifo((dir.path() / "Pipe.vbp").c_str(), 0644), 0);
    dir.write("P/P.vbp", kReference + "Form=A.frm\r\nForm=PIPE.frm\r\n");
    dir.write("P/A.frm", kMember);
    ASSERT_EQ(::mkfifo((dir.path() / "P" / "Pipe.frm").c_str(), 0644), 0);
    const std::string pipeProject = (dir.path() / "pipe.VBP").string();
    const std::string project = (dir.path() / "P" / "P.vbp").string();
    // Named as the disk names it, as --scan names files.
    const std::string refused =
        (dir.path() / "P" / "Pipe.frm").string() + ": Fehler 75: Fehler beim Zugriff auf Pfad/Datei\n";

    const struct {
        std::vector<std::string> args;
        int status;
        std::string err;  // the start of standard error
    } cases[] = {
        {{"--list", pipeProject},
         2,
         "tulvex-upgrade: Die Projektdatei ist keine gewöhnliche Datei: " + pipeProject + "\n"},
        {{"--all", pipeProject},
         2,
         "tulvex-upgrade: Die Projektdatei ist keine gewöhnliche Datei: " + pipeProject + "\n"},
        {{"--all", "--dry-run", project}, 1, refused},
        {{"--all", "--no-backup", project}, 1, refused},
        {{"--all", "--overwrite-backups", project}, 1, refused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const ToolRun r = RunToolOrKill(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(r.err.starts_with(c.err)) << r.err << "\nexpected: " << c.err;
    }
    // The member before the pipe was converted by the runs that changed files.
    EXPECT_EQ(dir.read("P/A.frm"), kMemberConverted);
    EXPECT_FALSE(dir.exists("P/_Backup/Pipe.frm"));
}

// A build script run as root must leave the user's files theirs: the
// converted sources keep owner, group and mode, the copies take those of
// their source, the backup folders those of the folder they are made in.
TEST(ToolFileOwners, RunAsRootKeepsTheUsersFilesTheirs) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may hand files to other users";
    TempFolder dir;
    dir.write("P/P.vbp", kReference + "Form=A.frm\r\nModule=M; Sub\\M.bas\r\n");
    dir.write("P/A.frm", kMember);
    dir.write("P/Sub/M.bas", kMember);
    const fs::path p = dir.path() / "P";
    const struct {
        fs::path path;
        Access access;
    } owned[] = {
        {p, {1234, 1235, 0755}},           {p / "Sub", {1236, 1237, 0770}},           {p / "P.vbp", {1234, 1235, 0640}},
        {p / "A.frm", {1234, 1235, 0600}}, {p / "Sub" / "M.bas", {1236, 1237, 0664}},
    };
    for (const auto& o : owned) {
        ASSERT_EQ(::chown(o.path.c_str(), o.access.owner, o.access.group), 0);
        ASSERT_EQ(::chmod(o.path.c_str(), o.access.mode), 0);
    }

    const ToolRun r = RunToolOrKill({"--all", (p / "P.vbp").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, Report(2));
    EXPECT_EQ(dir.read("P/A.frm"), kMemberConverted);
    EXPECT_EQ(dir.read("P/Sub/M.bas"), kMemberConverted);
    EXPECT_NE(dir.read("P/P.vbp").find("Tulvex2.dll"), std::string::npos);
    for (const auto& o : owned) EXPECT_EQ(AccessOf(o.path), o.access) << o.path;
    const struct {
        fs::path path;
        Access access;
    } made[] = {
        {p / "_Backup" / "P.vbp", {1234, 1235, 0640}},
        {p / "_Backup" / "A.frm", {1234, 1235, 0600}},
        {p / "Sub" / "_Backup" / "M.bas", {1236, 1237, 0664}},
    };
    for (const auto& m : made) EXPECT_EQ(AccessOf(m.path), m.access) << m.path;
    for (const fs::path& folder : {p / "_Backup", p / "Sub" / "_Backup"}) {
        const Access access = AccessOf(folder);
        const Access parent = AccessOf(folder.parent_path());
        EXPECT_EQ(access.owner, parent.owner) << folder;
        EXPECT_EQ(access.group, parent.group) << folder;
    }
}

// A member folder its user may write to but not read (mode 0300): the run
// converts everything in it, and the folder that cannot be opened to be
// flushed does not turn that into a failure.
TEST(ToolFolderFlush, WriteOnlyMemberFolderStillCompletes) {
    TempFolder dir;
    dir.write("P/P.vbp", kReference + "Form=A.frm\r\nModule=M; Sub\\M.bas\r\n");
    dir.write("P/A.frm", kMember);
    dir.write("P/Sub/M.bas", kMember);
    const fs::path p = dir.path() / "P";
    // Root may open any folder: the run is made by an ordinary user.
    const std::optional<uid_t> user = ::geteuid() == 0 ? std::optional<uid_t>(kNobody) : std::nullopt;
    if (user) {
        for (const fs::path& each : {p, p / "P.vbp", p / "A.frm", p / "Sub", p / "Sub" / "M.bas"})
            ASSERT_EQ(::chown(each.c_str(), *user, *user), 0);
    }
    ASSERT_EQ(::chmod((p / "Sub").c_str(), 0300), 0);
    const ProgramForOtherUsers program;
    if (user && !UserCanRunIn(*user, program.path(), p))
        GTEST_SKIP() << "user " << *user << " cannot reach the temporary folders " << program.path() << " and " << p
                     << " (a folder above them is closed to other users; set TULVEX_TEST_TMPDIR to an open one)";

    const ToolRun r = RunToolOrKill({"--all", (p / "P.vbp").string()}, user, program.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, Report(2));
    ASSERT_EQ(::chmod((p / "Sub").c_str(), 0700), 0);
    EXPECT_EQ(dir.read("P/Sub/M.bas"), kMemberConverted);
    EXPECT_EQ(dir.read("P/Sub/_Backup/M.bas"), kMember);
}

}  // namespace
}  // namespace tulvex::test
