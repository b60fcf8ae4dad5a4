// Operands and folder walks as the built tulvex-upgrade takes them: the
// backup copies in "_Backup" are never a project, and what a walk cannot read
// is named, never left out without a word.
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <fcntl.h>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cli/tool_process.h"
#include "cli/tree_snapshot.h"
#include "support/temp_folder.h"

namespace tulvex::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const std::string kReference = "Reference=*\\G{1}#1.0#0#C:\\x\\tulvex.dll#Tulvex 1.0\r\n";
const std::string kMember = "Attribute VB_Name = \"A\"\r\nSub A(): Tulvex.PopUp 1: End Sub\r\n";

std::string Note(const std::string& text) { return "tulvex-upgrade: " + text + "\n"; }

std::string BackupOperand(const std::string& shown) {
    return Note("Im Ordner \"_Backup\" liegen Sicherungskopien, kein Projekt: " + shown);
}

// A project converted once: P/_Backup holds the copies of P.vbp and A.frm.
class BackupOperandTest : public ::testing::Test {
protected:
    BackupOperandTest() {
        m_dir.write("P/P.vbp", "Type=Exe\r\n" + kReference + "Form=A.frm\r\n");
        m_dir.write("P/A.frm", kMember);
        const ToolRun first = RunTool({"--all", "P/P.vbp"}, {m_dir.path(), std::nullopt});
        EXPECT_EQ(first.status, 0) << first.err;
        EXPECT_TRUE(m_dir.exists("P/_Backup/P.vbp"));
    }

    TempFolder m_dir;
};

// Whatever leads to the copies (the folder itself in any letter case, a file
// in it, the current folder inside it, a link, a shell's "*" in the project
// folder), in every mode: a usage error before anything is read or changed,
// so that a later restore still finds its originals.
TEST_F(BackupOperandTest, TheBackupFolderIsNoProjectInAnyMode) {
    fs::create_directory_symlink(m_dir.path() / "P" / "_Backup", m_dir.path() / "Kopien");
    const std::string real = fs::canonical(m_dir.path() / "P" / "_Backup").string();
    const struct {
        const char* what;
        std::string cwd;
        std::vector<std::string> args;
        std::string shown;
    } cases[] = {
        {"the folder", "P", {"--all", "_Backup"}, "_Backup"},
        {"in another letter case", "P", {"--all", "_BACKUP"}, "_BACKUP"},
        {"with a slash", "P", {"--all", "_Backup/"}, "_Backup/"},
        {"a project file in it", "P", {"--all", "_Backup/P.vbp"}, "_Backup/P.vbp"},
        {"the current folder inside it", "P/_Backup", {"--all", "."}, ". (" + real + ")"},
        {"a project file from inside it", "P/_Backup", {"--all", "P.vbp"}, "P.vbp (" + real + ")"},
        {"a link to it", "", {"--all", "Kopien"}, "Kopien (" + real + ")"},
        {"a shell's * in the project folder", "P", {"--all", "A.frm", "P.vbp", "_Backup"}, "_Backup"},
        {"--list", "P", {"--list", "_Backup"}, "_Backup"},
        {"--scan", "P", {"--scan", "_Backup/P.vbp"}, "_Backup/P.vbp"},
        {"--check", "P", {"--check", "_Backup"}, "_Backup"},
        {"--dry-run", "P", {"--dry-run", "--all", "_Backup"}, "_Backup"},
        {"--restore", "P", {"--restore", "_Backup"}, "_Backup"},
        {"before --member is looked at", "P", {"--member", "A.frm", "_Backup/P.vbp"}, "_Backup/P.vbp"},
    };
    const Tree before = Snapshot(m_dir.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ToolRun r = RunTool(c.args, {m_dir.path() / c.cwd, std::nullopt});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, BackupOperand(c.shown));
        EXPECT_EQ(TreeDifference(before, Snapshot(m_dir.path())), "");
    }

    // With --json: the document of several projects, none run.
    const ToolRun j = RunTool({"--check", "--json", "_Backup/P.vbp"}, {m_dir.path() / "P", std::nullopt});
    EXPECT_EQ(j.status, 2);
    EXPECT_EQ(j.err, BackupOperand("_Backup/P.vbp"));
    const json d = json::parse(j.out, nullptr, false);
    ASSERT_TRUE(d.is_object()) << j.out;
    EXPECT_EQ(d["result"], "usage");
    EXPECT_EQ(d["projects"], json::array());

    // The originals are still there to restore.
    const ToolRun restore = RunTool({"--restore", "P/P.vbp"}, {m_dir.path(), std::nullopt});
    EXPECT_EQ(restore.status, 0) << restore.err;
    EXPECT_EQ(m_dir.read("P/A.frm"), kMember);
}

// A group that names a project among the copies: that project fails, the
// others run.
TEST_F(BackupOperandTest, AGroupsProjectAmongTheCopiesFails) {
    m_dir.write("Q/Q.vbp", "Type=Exe\r\n" + kReference + "Form=B.frm\r\n");
    m_dir.write("Q/B.frm", kMember);
    m_dir.write("Alle.vbg", "VBGROUP 5.0\r\nProject=P\\_Backup\\P.vbp\r\nProject=Q\\Q.vbp\r\n");
    const std::string copy = m_dir.read("P/_Backup/P.vbp");
    const ToolRun r = RunTool({"--all", "Alle.vbg"}, {m_dir.path(), std::nullopt});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(BackupOperand("P/_Backup/P.vbp")), std::string::npos) << r.err;
    EXPECT_EQ(m_dir.read("P/_Backup/P.vbp"), copy);
    EXPECT_NE(m_dir.read("Q/B.frm"), kMember);
}

// A "_Backup" met below a folder operand is passed over with a note, which
// --json and the page carry too; it is no error.
TEST_F(BackupOperandTest, ABackupFolderBelowAFolderOperandIsNamedAndPassedOver) {
    const fs::path page = m_dir.path() / "bericht.html";
    const ToolRun r = RunTool({"--scan", "--json", "--report", page.string(), "P"}, {m_dir.path(), std::nullopt});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find(Note("Ordner \"_Backup\" übergangen (Sicherungskopien): P/_Backup")), 0u) << r.err;
    const json d = json::parse(r.out, nullptr, false);
    ASSERT_TRUE(d.is_object()) << r.out;
    ASSERT_EQ(d["projects"].size(), 1u);
    ASSERT_EQ(d["skipped"].size(), 1u);
    EXPECT_EQ(d["skipped"][0]["path"], (m_dir.path() / "P" / "_Backup").string());
    EXPECT_EQ(d["skipped"][0]["kind"], "folder");
    EXPECT_EQ(d["skipped"][0]["reason"], "backup-folder");
    EXPECT_EQ(d["skipped"][0]["error"], nullptr);
    const std::string html = ReadBytes(page);
    EXPECT_NE(html.find("<h2>Übergangen (1)</h2>"), std::string::npos);
    EXPECT_NE(html.find("<span class=\"pfad\">P/_Backup</span>: Ordner &quot;_Backup&quot; übergangen"),
              std::string::npos)
        << html;
}

// --- folders the walk cannot read -------------------------------------------

constexpr uid_t kNobody = 65534;

// Whether `user` may enter and read `folder` and run `program`: asked of the
// kernel by a child that has become that user.
bool UserCanReach(uid_t user, const fs::path& program, const fs::path& folder) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0) ::_exit(1);
        ::_exit(::access(program.c_str(), X_OK) == 0 && ::access(folder.c_str(), R_OK | X_OK) == 0 ? 0 : 1);
    }
    int raw = 0;
    return pid > 0 && ::waitpid(pid, &raw, 0) == pid && WIFEXITED(raw) && WEXITSTATUS(raw) == 0;
}

// Runs `program` in `cwd` with no input, as `user` when given.
ToolRun RunAs(const fs::path& program, const std::vector<std::string>& args, const fs::path& cwd,
              std::optional<uid_t> user) {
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
        if (::chdir(cwd.c_str()) != 0) ::_exit(124);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ToolRun run;
    int raw = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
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

// A tree with a project that can be read, a folder that cannot be listed
// (mode 000) and one that can be listed but not searched (mode 0444), each
// holding a project, walked by a user the modes apply to: every mode names
// both folders on standard error, in the summary, in --json and on the page,
// and ends with 1, while the readable project is still looked at.
TEST(UnreadableWalk, EveryFolderTheWalkCannotReadIsNamedAndEndsWithOne) {
    TempFolder dir;
    dir.write("Quellen/A/A.vbp", "Type=Exe\r\n" + kReference + "Form=A.frm\r\n");
    dir.write("Quellen/A/A.frm", kMember);
    dir.write("Quellen/Geheim/G.vbp", "Type=Exe\r\n" + kReference);
    dir.write("Quellen/Blind/B.vbp", "Type=Exe\r\n" + kReference);
    dir.write("Quellen/Zu.vbg", "VBGROUP 5.0\r\nProject=A\\A.vbp\r\n");
    fs::create_directory(dir.path() / "Berichte");
    // Root reads any folder: the walk is made by an ordinary user.
    const std::optional<uid_t> user = ::geteuid() == 0 ? std::optional<uid_t>(kNobody) : std::nullopt;
    TempFolder programFolder;
    const fs::path program = programFolder.path() / ToolBinary().filename();
    fs::copy_file(ToolBinary(), program);
    for (const fs::path& p : {programFolder.path(), program, dir.path()}) fs::permissions(p, fs::perms(0755));
    if (user) {
        for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
            ASSERT_EQ(::lchown(entry.path().c_str(), *user, *user), 0);
        if (!UserCanReach(*user, program, dir.path()))
            GTEST_SKIP() << "user " << *user << " cannot reach the temporary folders " << program << " and "
                         << dir.path() << " (a folder above them is closed to other users; set TULVEX_TEST_TMPDIR "
                         << "to an open one)";
    }
    ASSERT_EQ(::chmod((dir.path() / "Quellen" / "Geheim").c_str(), 0000), 0);
    ASSERT_EQ(::chmod((dir.path() / "Quellen" / "Blind").c_str(), 0444), 0);
    ASSERT_EQ(::chmod((dir.path() / "Quellen" / "Zu.vbg").c_str(), 0000), 0);
    struct Reopen {
        fs::path root;
        ~Reopen() {
            ::chmod((root / "Quellen" / "Geheim").c_str(), 0755);
            ::chmod((root / "Quellen" / "Blind").c_str(), 0755);
        }
    } reopen{dir.path()};

    // The folders as the walk meets them, then the group it found but could not open.
    const std::string notes =
        Note("Ordner kann nicht gelesen werden: Quellen/Blind (Fehler 70: Zugriff verweigert)") +
        Note("Ordner kann nicht gelesen werden: Quellen/Geheim (Fehler 70: Zugriff verweigert)") +
        Note("Projektgruppe kann nicht gelesen werden: Quellen/Zu.vbg (Fehler 70: Zugriff verweigert)");
    const std::string summary =
        "  Quellen/Blind: Ordner kann nicht gelesen werden (Fehler 70: Zugriff verweigert)\n"
        "  Quellen/Geheim: Ordner kann nicht gelesen werden (Fehler 70: Zugriff verweigert)\n"
        "  Quellen/Zu.vbg: Projektgruppe kann nicht gelesen werden (Fehler 70: Zugriff verweigert)\n";
    const std::string page = (dir.path() / "Berichte" / "walk.html").string();
    const ToolRun j = RunAs(program, {"--check", "--json", "--report", page, "Quellen"}, dir.path(), user);
    EXPECT_EQ(j.status, 1) << j.err;
    EXPECT_EQ(j.err.find(notes), 0u) << j.err;
    const json d = json::parse(j.out, nullptr, false);
    ASSERT_TRUE(d.is_object()) << j.out;
    EXPECT_EQ(d["exitStatus"], 1);
    EXPECT_EQ(d["projects"].size(), 1u);
    ASSERT_EQ(d["skipped"].size(), 3u) << j.out;
    const char* names[] = {"Blind", "Geheim", "Zu.vbg"};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(d["skipped"][i]["path"], (dir.path() / "Quellen" / names[i]).string());
        EXPECT_EQ(d["skipped"][i]["kind"], i < 2 ? "folder" : "file");
        EXPECT_EQ(d["skipped"][i]["reason"], "unreadable");
        EXPECT_EQ(d["skipped"][i]["error"], (json{{"number", 70}, {"description", "Zugriff verweigert"}}));
    }
    const std::string html = ReadBytes(page);
    EXPECT_NE(html.find("<h2>Übergangen (3)</h2>"), std::string::npos) << html;
    EXPECT_NE(html.find("<span class=\"pfad\">Quellen/Geheim</span>: Ordner kann nicht gelesen werden (Fehler 70: "
                        "Zugriff verweigert)"),
              std::string::npos)
        << html;

    // Every mode; the run last, since it makes a "_Backup" folder.
    const struct {
        std::vector<std::string> args;
        bool summarised;
    } cases[] = {
        {{"--list"}, false}, {{"--scan"}, true}, {{"--check"}, true}, {{"--dry-run", "--all"}, true}, {{"--all"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front());
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--quiet", "Quellen"});
        const ToolRun r = RunAs(program, args, dir.path(), user);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(r.err.find(notes), 0u) << r.err;
        EXPECT_NE(r.out.find("Quellen/A/A.vbp:\n"), std::string::npos) << r.out;
        if (c.summarised) {
            EXPECT_NE(r.out.find(summary), std::string::npos) << r.out;
            EXPECT_NE(r.out.find("; nicht gelesen: 3\n"), std::string::npos) << r.out;
        }
    }
    // The readable project was converted by the run.
    EXPECT_NE(dir.read("Quellen/A/A.frm"), kMember);
}

// A group that a walk finds but cannot read stops nothing: it is named, the
// other projects run, and the end is 1 (a group given by name is still a
// usage error).
TEST(UnreadableWalk, AGroupTheWalkCannotReadIsNamed) {
    TempFolder dir;
    dir.write("Quellen/A/A.vbp", "Type=Exe\r\n" + kReference + "Form=A.frm\r\n");
    dir.write("Quellen/A/A.frm", kMember);
    ASSERT_EQ(::mkfifo((dir.path() / "Quellen" / "Rohr.vbg").c_str(), 0600), 0);
    fs::create_symlink("Nirgends.vbg", dir.path() / "Quellen" / "Tot.vbg");
    const ToolRun r = RunTool({"--check", "Quellen"}, {dir.path(), std::nullopt});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err,
              Note("Projektgruppe kann nicht gelesen werden: Quellen/Rohr.vbg (Fehler 75: Fehler beim Zugriff auf "
                   "Pfad/Datei)") +
                  Note("Projektgruppe kann nicht gelesen werden: Quellen/Tot.vbg (Fehler 53: Datei nicht gefunden)"));
    EXPECT_NE(r.out.find("Quellen/A/A.vbp:\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("; mit Änderungen: 1; nicht gelesen: 2\n"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace tulvex::test
