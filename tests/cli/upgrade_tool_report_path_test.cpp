// Where --report may write its page: never over an input of the same call,
// and never in place of anything that is not an ordinary file. A character
// device or a named pipe is written through as a shell redirect would write
// to it; a folder, a socket or a block device is refused before anything runs.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <future>

#include "cli/shop_group.h"
#include "cli/tool_process.h"
#include "cli/tree_snapshot.h"
#include "support/reference_line.h"
#include "support/temp_folder.h"

namespace tulvex::test {
namespace {

namespace fs = std::filesystem;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

mode_t TypeOf(const fs::path& node) {
    struct stat st {};
    return ::lstat(node.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

// A project whose form is named in another letter case than its entry, and
// a folder "N" beside it for the nodes a page may be sent to.
class ReportPaths : public ::testing::Test {
protected:
    ReportPaths() {
        m_dir.write("P/P.vbp", "Type=Exe\r\n" + kOldReferenceLine + "\r\nForm=frmMain.frm\r\nModule=M; M.bas\r\n");
        m_dir.write("P/frmMain.frm",
                    "Attribute VB_Name = \"frmMain\"\r\nSub F()\r\n    Tulvex.PopUp Me\r\nEnd Sub\r\n");
        m_dir.write("P/M.bas", "Attribute VB_Name = \"M\"\r\nSub G()\r\n    Tulvex.Init\r\nEnd Sub\r\n");
        fs::create_directory(m_dir.path() / "N");
    }

    ToolRun run(const std::vector<std::string>& args) const { return RunTool(args, {m_dir.path(), std::nullopt}); }
    Tree project() const { return Snapshot(m_dir.path() / "P"); }
    fs::path node(const std::string& name) const { return m_dir.path() / "N" / name; }

    // A device node of our own (as root), so that no test ever writes to the
    // machine's own /dev/null; nothing when the system refuses to make one.
    bool makeDevice(const std::string& name, mode_t type, unsigned major, unsigned minor) const {
        return ::mknod(node(name).c_str(), type | 0666, makedev(major, minor)) == 0;
    }

    TempFolder m_dir;
};

TEST_F(ReportPaths, ACharacterDeviceIsWrittenThroughNeverReplaced) {
    if (!makeDevice("null", S_IFCHR, 1, 3) || !makeDevice("full", S_IFCHR, 1, 7))
        GTEST_SKIP() << "keine Gerätedatei anlegbar (mknod verlangt root): der Bericht an ein Gerät wird nicht geprüft";
    fs::create_symlink("null", node("link-to-null"));
    const Tree before = project();
    const struct {
        std::string report;
        int status;
        std::string err;
    } cases[] = {
        {"N/null", 0, ""},
        {"N/link-to-null", 0, ""},
        // A device that refuses the bytes: an error, the node stays.
        {"N/full", 1,
         "tulvex-upgrade: Der Bericht kann nicht geschrieben werden: N/full (Fehler 61: Datenträger voll)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.report);
        const ToolRun r = run({"--scan", "--report", c.report, "P/P.vbp"});
        EXPECT_EQ(r.status, c.status) << r.err;
        if (!c.err.empty()) {
            EXPECT_EQ(r.err, c.err);
        }
        EXPECT_EQ(TypeOf(node("null")), static_cast<mode_t>(S_IFCHR));
        EXPECT_EQ(TypeOf(node("full")), static_cast<mode_t>(S_IFCHR));
        EXPECT_EQ(TypeOf(node("link-to-null")), static_cast<mode_t>(S_IFLNK));
    }
    // Nothing beside the nodes either: no temporary file of the writer.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(m_dir.path() / "N")) ++entries;
    EXPECT_EQ(entries, 3u);
    EXPECT_EQ(project(), before);

    // A real run writes its page to the device too, and converts as always.
    const ToolRun converted = run({"--all", "--report", "N/null", "P/P.vbp"});
    EXPECT_EQ(converted.status, 0) << converted.err;
    EXPECT_EQ(TypeOf(node("null")), static_cast<mode_t>(S_IFCHR));
    EXPECT_NE(project(), before);
}

TEST_F(ReportPaths, ANamedPipeGetsThePageAndOneWithoutAReaderIsAnErrorBeforeAnythingRuns) {
    ASSERT_EQ(::mkfifo(node("pipe").c_str(), 0600), 0);
    // A reader as `cat pipe` would be, from before the tool starts.
    std::promise<void> opened;
    std::future<std::string> read = std::async(std::launch::async, [&] {
        const int fd = ::open(node("pipe").c_str(), O_RDONLY | O_NONBLOCK);
        opened.set_value();
        std::string bytes;
        if (fd < 0) return bytes;
        // Until the writer has come and gone.
        const int flags = ::fcntl(fd, F_GETFL);
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        bool written = false;
        for (int idle = 0; idle < 3000;) {
            char block[4096];
            const ssize_t n = ::read(fd, block, sizeof block);
            if (n > 0) {
                bytes.append(block, static_cast<std::size_t>(n));
                written = true;
            } else if (n == 0 && written) {
                break;
            } else if (n == 0) {
                ++idle;  // no writer yet: a read without one returns at once
                ::usleep(10000);
            }
        }
        ::close(fd);
        return bytes;
    });
    opened.get_future().wait();
    const ToolRun r = run({"--check", "--report", "N/pipe", "P/P.vbp"});
    EXPECT_EQ(r.status, 5) << r.err;
    const std::string page = read.get();
    EXPECT_TRUE(page.starts_with("<!DOCTYPE html>")) << page.substr(0, 200);
    EXPECT_TRUE(page.ends_with("</html>\n"));
    EXPECT_EQ(TypeOf(node("pipe")), static_cast<mode_t>(S_IFIFO));

    // Nobody reads: the tool says so at once, converts nothing, and does not
    // wait; the pipe stays a pipe.
    const Tree before = project();
    for (const bool json : {false, true}) {
        std::vector<std::string> args = {"--all", "--report", "N/pipe", "P/P.vbp"};
        if (json) args.insert(args.begin(), "--json");
        const ToolRun alone = run(args);
        EXPECT_EQ(alone.status, 1) << alone.err;
        EXPECT_EQ(alone.err,
                  "tulvex-upgrade: Der Bericht kann nicht geschrieben werden: N/pipe (niemand liest aus der Pipe)\n");
        EXPECT_EQ(project(), before);
        EXPECT_EQ(TypeOf(node("pipe")), static_cast<mode_t>(S_IFIFO));
        if (json) {
            const nlohmann::json d = nlohmann::json::parse(alone.out);
            EXPECT_EQ(d["exitStatus"], 1);
            EXPECT_EQ(d["messages"][0],
                      "Der Bericht kann nicht geschrieben werden: N/pipe (niemand liest aus der Pipe)");
        }
    }
}

TEST_F(ReportPaths, AFolderASocketOrABlockDeviceIsRefusedBeforeAnythingRuns) {
    fs::create_directory(node("ordner.html"));
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = node("socket").string();
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const bool block = makeDevice("block", S_IFBLK, 7, 0);
    fs::create_symlink("ordner.html", node("link-to-folder"));

    const std::string other =
        "Der Bericht kann nur in eine gewöhnliche Datei, ein Zeichengerät oder eine benannte Pipe geschrieben werden: ";
    struct Case {
        std::string report;
        std::string message;
    };
    std::vector<Case> cases = {
        {"N/ordner.html", "Der Bericht kann nicht in einen Ordner geschrieben werden: N/ordner.html"},
        {"N/link-to-folder", "Der Bericht kann nicht in einen Ordner geschrieben werden: N/link-to-folder"},
        {"N/socket", other + "N/socket"},
    };
    if (block) cases.push_back({"N/block", other + "N/block"});
    const Tree before = project();
    for (const auto& c : cases) {
        for (const char* mode : {"--all", "--scan"}) {
            SCOPED_TRACE(c.report + " " + mode);
            const ToolRun r = run({mode, "--report", c.report, "P/P.vbp"});
            EXPECT_EQ(r.status, 2);
            EXPECT_EQ(r.err, "tulvex-upgrade: " + c.message + "\n");
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(project(), before);
        }
    }
    EXPECT_TRUE(fs::is_directory(node("ordner.html")));
    EXPECT_TRUE(fs::is_empty(node("ordner.html")));
    EXPECT_EQ(TypeOf(node("socket")), static_cast<mode_t>(S_IFSOCK));
    if (block) {
        EXPECT_EQ(TypeOf(node("block")), static_cast<mode_t>(S_IFBLK));
    }
    ::close(sock);
}

// Every input of the call, named in any letter case or through a link, in
// every mode (also those that promise to change nothing): refused as a usage
// error, and nothing changes.
TEST_F(ReportPaths, AnInputOfTheCallIsNeverReplacedByThePage) {
    WriteShop(m_dir);
    fs::create_symlink("frmMain.frm", m_dir.path() / "P" / "link.html");
    fs::create_hard_link(m_dir.path() / "P" / "M.bas", m_dir.path() / "N" / "hard.html");
    // A converted project, for its record and its copies.
    m_dir.write("R/R.vbp", "Type=Exe\r\n" + kOldReferenceLine + "\r\nModule=M; M.bas\r\n");
    m_dir.write("R/M.bas", "Attribute VB_Name = \"M\"\r\nSub G()\r\n    Tulvex.Init\r\nEnd Sub\r\n");
    ASSERT_EQ(run({"--all", "R/R.vbp"}).status, 0);
    fs::create_hard_link(m_dir.path() / "R" / "_Backup" / ".~tvx-protokoll-R.vbp.txt", node("record.html"));
    fs::create_hard_link(m_dir.path() / "R" / "_Backup" / "M.bas", node("copy.html"));

    const std::string reads = "Der Bericht darf keine Datei überschreiben, die dieser Aufruf liest: ";
    const struct {
        std::string cwd;
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        // A slip of tab completion: the project file itself.
        {"P", {"--check", "--report", "P.vbp", "P.vbp"}, reads + "P.vbp ist die Projektdatei P.vbp"},
        {"P",
         {"--scan", "--report", "frmMain.frm", "P.vbp"},
         reads + "frmMain.frm ist die Datei des Eintrags \"frmMain.frm\" in P.vbp"},
        // Another letter case finds the member as the writer would.
        {"P",
         {"--list", "--report", "FRMMAIN.FRM", "P.vbp"},
         reads + "FRMMAIN.FRM ist die Datei des Eintrags \"frmMain.frm\" in P.vbp"},
        {"P", {"--all", "--report", "m.BAS", "P.vbp"}, reads + "m.BAS ist die Datei des Eintrags \"M.bas\" in P.vbp"},
        {"P",
         {"--dry-run", "--all", "--report", "link.html", "P.vbp"},
         reads + "link.html ist die Datei des Eintrags \"frmMain.frm\" in P.vbp"},
        {".",
         {"--scan", "--report", "N/hard.html", "P/P.vbp"},
         reads + "N/hard.html ist die Datei des Eintrags \"M.bas\" in P/P.vbp"},
        // A folder operand, several operands, a group and its projects' members.
        {".",
         {"--scan", "--report", "P/FrmMain.frm", "."},
         reads + "P/FrmMain.frm ist die Datei des Eintrags \"frmMain.frm\" in ./P/P.vbp"},
        {".",
         {"--check", "--report", "shop/shop.VBG", "Shop/Shop.vbg"},
         reads + "shop/shop.VBG ist die Projektgruppe " + (m_dir.path() / "Shop" / "Shop.vbg").string()},
        {".",
         {"--all", "--report", "Common/Gemeinsam.bas", "P/P.vbp", "Shop/Shop.vbg"},
         reads + "Common/Gemeinsam.bas ist die Datei des Eintrags \"..\\Common\\Gemeinsam.bas\" in Shop/Kasse.vbp"},
        {".",
         {"--check", "--report", "Shop/Lager.vbp", "Shop"},
         reads + "Shop/Lager.vbp ist die Projektdatei Shop/Lager.vbp"},
        // What a restore reads: the record and a copy, here through hard links.
        {".",
         {"--restore", "--report", "N/record.html", "R/R.vbp"},
         reads + "N/record.html ist das Protokoll der Umstellung von R/R.vbp"},
        {".",
         {"--restore", "--report", "N/copy.html", "R/R.vbp"},
         reads + "N/copy.html ist die Sicherungskopie des Eintrags \"M.bas\" in R/R.vbp"},
    };
    for (const auto& c : cases) {
        for (const bool json : {false, true}) {
            if (json && c.args[0] == "--list") continue;  // no document for --list
            SCOPED_TRACE(c.args[0] + " " + c.args[2] + (json ? " --json" : ""));
            std::vector<std::string> args = c.args;
            if (json) args.insert(args.begin(), "--json");
            const Tree before = Snapshot(m_dir.path());
            const ToolRun r = RunTool(args, {m_dir.path() / c.cwd, std::nullopt});
            EXPECT_EQ(r.status, 2) << r.err;
            EXPECT_TRUE(Contains(r.err, "tulvex-upgrade: " + c.message + "\n")) << r.err;
            EXPECT_EQ(TreeDifference(before, Snapshot(m_dir.path())), "");
            if (json) {
                const nlohmann::json d = nlohmann::json::parse(r.out);
                EXPECT_EQ(d["exitStatus"], 2);
            } else if (c.args[0] != "--list") {
                EXPECT_EQ(r.out, "");
            }
        }
    }
    // The same page beside the inputs is written as always.
    const ToolRun beside = RunTool({"--scan", "--report", "bericht.html", "P.vbp"}, {m_dir.path() / "P", std::nullopt});
    EXPECT_EQ(beside.status, 0) << beside.err;
    EXPECT_TRUE(m_dir.read("P/bericht.html").starts_with("<!DOCTYPE html>"));
    // An old page of the same name is replaced, being no input.
    const ToolRun again = RunTool({"--scan", "--report", "BERICHT.html", "P.vbp"}, {m_dir.path() / "P", std::nullopt});
    EXPECT_EQ(again.status, 0) << again.err;
}

// A link under the page's name that leads into a "_Backup" folder: the copy
// or the record there would be replaced through it.
TEST_F(ReportPaths, ALinkIntoABackupFolderIsRefusedAsThatFolderIs) {
    ASSERT_EQ(run({"--all", "P/P.vbp"}).status, 0);
    fs::create_symlink(m_dir.path() / "P" / "_Backup" / "frmMain.frm", node("copy.html"));
    const Tree before = Snapshot(m_dir.path() / "P");
    fs::create_symlink(m_dir.path() / "P" / "_Backup" / ".~tvx-protokoll-P.vbp.txt", node("record.html"));
    for (const std::string report : {"N/copy.html", "N/record.html"}) {
        const ToolRun r = run({"--scan", "--report", report, "P/P.vbp"});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "tulvex-upgrade: Der Bericht darf nicht in einem Ordner \"_Backup\" liegen: " + report + "\n");
    }
    EXPECT_EQ(Snapshot(m_dir.path() / "P"), before);
}

}  // namespace
}  // namespace tulvex::test
