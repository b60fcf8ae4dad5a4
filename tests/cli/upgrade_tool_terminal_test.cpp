// The built tulvex-upgrade on a terminal (a pseudo-terminal) and under Ctrl-C.
#include <signal.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>

#include "cli/demo_project.h"
#include "cli/tool_process.h"
#include "support/sweep_fixture.h"
#include "support/temp_folder.h"

namespace tulvex::test {
namespace {

namespace fs = std::filesystem;

const std::string kQuestion =
    "ACHTUNG!\r\nEs existiert bereits ein Unterordner \"_BACKUP\".\r\nSollen evtl. vorhandene Dateien überschrieben "
    "werden? [J/N] ";

class TerminalTest : public ::testing::Test {
protected:
    TempFolder m_dir;
    DemoProject m_demo{m_dir.path()};

    void earlierBackups() {
        m_dir.write("Demo/_Backup/Old.frm", "from an earlier run\r\n");
        m_before = Snapshot(m_dir.path());
    }
    Tree tree() const { return Snapshot(m_dir.path()); }

    Tree m_before;
};

TEST_F(TerminalTest, QuestionAnsweredYes) {
    earlierBackups();
    TerminalTool tool({"--all", m_demo.project()}, m_dir.path());
    ASSERT_TRUE(tool.waitFor(kQuestion)) << tool.screen();
    tool.type("j\n");
    const ToolRun r = tool.wait();
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("4 Datei(en) wurde(n) aktualisiert.\r\n"), std::string::npos) << r.out;
    Tree expected = m_demo.converted({}, true);
    expected["Demo/_Backup/Old.frm"] = "from an earlier run\r\n";
    EXPECT_EQ(TreeDifference(expected, tree()), "");
}

TEST_F(TerminalTest, QuestionAnsweredNoChangesNothing) {
    earlierBackups();
    const struct {
        const char* name;
        std::vector<std::string> keys;
    } cases[] = {
        {"n", {"n\n"}},
        {"nein after an answer that is neither", {"vielleicht\n", "Nein\n"}},
        {"end of input (Ctrl-D)", {"\x04"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TerminalTool tool({"--all", "--no-backup", m_demo.project()}, m_dir.path());
        ASSERT_TRUE(tool.waitFor(kQuestion)) << tool.screen();
        for (const auto& keys : c.keys) {
            if (&keys != &c.keys.front()) {
                ASSERT_TRUE(tool.waitFor("Bitte J (Ja) oder N (Nein) eingeben: ")) << tool.screen();
            }
            tool.type(keys);
        }
        const ToolRun r = tool.wait();
        EXPECT_EQ(r.status, 4) << r.out;
        EXPECT_EQ(TreeDifference(m_before, tree()), "");
    }
}

TEST_F(TerminalTest, CtrlCAtTheQuestionEndsAtOnce) {
    earlierBackups();
    TerminalTool tool({"--all", m_demo.project()}, m_dir.path());
    ASSERT_TRUE(tool.waitFor(kQuestion)) << tool.screen();
    tool.type("\x03");
    const ToolRun r = tool.wait();
    EXPECT_EQ(r.status, 3) << r.out;
    EXPECT_EQ(TreeDifference(m_before, tree()), "");
}

TEST_F(TerminalTest, ProgressLineOnlyWhenWanted) {
    TerminalTool tool({"--all", "--no-backup", m_demo.project()}, m_dir.path());
    const ToolRun r = tool.wait();
    EXPECT_EQ(r.status, 0);
    // Shown in place, then erased before the report.
    EXPECT_NE(r.out.find("\rDatei 1 von 5"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\r\x1b[K4 Datei(en) wurde(n) aktualisiert."), std::string::npos) << r.out;

    TempFolder quietDir;
    DemoProject quiet(quietDir.path());
    TerminalTool quietTool({"--all", "--no-backup", "--quiet", quiet.project()}, quietDir.path());
    const ToolRun q = quietTool.wait();
    EXPECT_EQ(q.status, 0);
    EXPECT_EQ(q.out,
              "4 Datei(en) wurde(n) aktualisiert.\r\nDie jeweiligen Sicherungsdateien befinden sich im Ordner "
              "\"_BACKUP\"\r\n");
}

// A name with escape sequences in it (a colour, a window title) reaches a
// terminal escaped in --list, the dry run's diff, error messages and usage
// errors; on a pipe --list gives the bytes as they are, for scripts.
TEST(TerminalEscapes, ControlCharactersInNames) {
    TempFolder dir;
    const std::string name = "B\x1b[31mse\x1b]0;x\x07.frm";
    const std::string shown = "B\\x1b[31mse\\x1b]0;x\\x07.frm";
    dir.write("P/P.vbp", "Type=Exe\r\nForm=" + name + "\r\nForm=Plain.frm\r\n");
    dir.write("P/" + name, "Attribute VB_Name = \"B\"\r\nSub B(): Tulvex.PopUp: End Sub\r\n");
    dir.write("P/Plain.frm", "Attribute VB_Name = \"Plain\"\r\n");
    dir.write("Q/Q.vbp", "Type=Exe\r\nForm=Fehlt\x1b[1m.frm\r\n");
    const std::string project = (dir.path() / "P" / "P.vbp").string();
    const Tree before = Snapshot(dir.path());

    EXPECT_EQ(TerminalTool({"--list", project}, dir.path()).wait().out, shown + "\r\nPlain.frm\r\n");
    EXPECT_EQ(RunTool({"--list", project}).out, name + "\nPlain.frm\n");

    const ToolRun dry = TerminalTool({"--dry-run", "--all", "--quiet", project}, dir.path()).wait();
    EXPECT_EQ(dry.status, 0) << dry.out;
    EXPECT_NE(dry.out.find("--- a/" + shown + "\r\n+++ b/" + shown + "\r\n"), std::string::npos) << dry.out;
    EXPECT_EQ(dry.out.find('\x1b'), std::string::npos) << dry.out;

    const ToolRun failed =
        TerminalTool({"--all", "--no-backup", "--quiet", (dir.path() / "Q" / "Q.vbp").string()}, dir.path()).wait();
    EXPECT_EQ(failed.status, 1);
    // The file named as --scan names it, relative to the current folder.
    EXPECT_EQ(failed.out, "Q/Fehlt\\x1b[1m.frm: Fehler 53: Datei nicht gefunden\r\n");

    const ToolRun usage = TerminalTool({"--member", "X\x1b[2J", project}, dir.path()).wait();
    EXPECT_EQ(usage.status, 2);
    EXPECT_EQ(usage.out, "tulvex-upgrade: Kein Eintrag \"X\\x1b[2J\" in der Projektdatei (siehe --list).\r\n");

    // Neither the dry run nor the failed runs changed P.
    const Tree after = Snapshot(dir.path());
    EXPECT_EQ(after.at("P/" + name), before.at("P/" + name));
    EXPECT_EQ(after.at("P/P.vbp"), before.at("P/P.vbp"));
}

// The project of the interrupt test: A.frm, a member of a megabyte
// (Big\Big.frm) and C.frm, all with old names, converted in that order
// without backups. The hold file lies outside the project.
class InterruptedRun {
public:
    static const std::string& big() {
        static const std::string text = [] {
            std::string t = "VERSION 5.00\r\nAttribute VB_Name = \"Big\"\r\n";
            const std::string filler = "    Text1.Text = Text1.Text & \"" + std::string(60, '.') + "\"";
            for (int i = 0; t.size() < 1024 * 1024; ++i) t += filler + (i % 20 == 0 ? " ' Tulvex.PopUp\r\n" : "\r\n");
            return t;
        }();
        return text;
    }
    static constexpr const char* kSmall = "Attribute VB_Name = \"S\"\r\nSub S(): TULVEX.init: End Sub\r\n";
    static constexpr const char* kSmallConverted = "Attribute VB_Name = \"S\"\r\nSub S(): Tulvex2.Init: End Sub\r\n";

    InterruptedRun() {
        m_dir.write("P/P.vbp",
                    "Form=A.frm\r\nForm=Big\\Big.frm\r\nForm=C.frm\r\n"
                    "Reference=*\\G{1}#1.0#0#C:\\x\\tulvex.dll#Tulvex 1.0\r\n");
        m_dir.write("P/A.frm", kSmall);
        m_dir.write("P/Big/Big.frm", big());
        m_dir.write("P/C.frm", kSmall);
    }

    // The tool on the project, held before file operation `operation`.
    std::unique_ptr<StartedTool> startHeldAt(std::uint64_t operation) const {
        return std::make_unique<StartedTool>(
            std::vector<std::string>{"--all", "--no-backup", (m_dir.path() / "P" / "P.vbp").string()},
            ToolSetup{m_dir.path(), std::nullopt, ToolOutput::Captured, HoldAtOperation(operation, holdFile())});
    }
    fs::path holdFile() const { return m_dir.path() / "held"; }
    const TempFolder& dir() const { return m_dir; }

    // The bytes the run has put into its temporary file for Big.frm so far;
    // none while it has none.
    std::optional<std::uintmax_t> bigTemporarySize() const {
        for (const auto& entry : fs::directory_iterator(m_dir.path() / "P" / "Big"))
            if (entry.path().filename().string().starts_with(".~tvx-")) return fs::file_size(entry.path());
        return std::nullopt;
    }

private:
    TempFolder m_dir;
};

// The first file operation at which the run stands in the middle of
// rewriting Big.frm: part of its new text written, the member still old.
std::uint64_t OperationInsideTheLargeMember() {
    for (std::uint64_t n = 1; n < 1000; ++n) {
        const InterruptedRun project;
        const auto tool = project.startHeldAt(n);
        if (!WaitUntilHeld(*tool, project.holdFile())) return 0;  // ran to its end without getting there
        const auto written = project.bigTemporarySize();
        if (written && *written > 0 && project.dir().read("P/Big/Big.frm") == InterruptedRun::big()) return n;
    }
    return 0;
}

// Ctrl-C comes (or the terminal closes, or the process is asked to end) while
// the run stands at a file operation in the middle of a large member: the run
// stops at its next line with status 3, the member keeps its old bytes, the
// member before it stays converted, the one after it is not touched, and no
// temporary file is left behind. The project file keeps the old reference
// beside the new one, for the members left as they were, and standard error
// says what had changed.
TEST(InterruptTest, ASignalInTheMiddleOfALargeMember) {
    const std::uint64_t n = OperationInsideTheLargeMember();
    ASSERT_GT(n, 0u) << "the run never stood inside the large member";

    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        const InterruptedRun project;
        const auto tool = project.startHeldAt(n);
        ASSERT_TRUE(WaitUntilHeld(*tool, project.holdFile())) << "the run ended before operation " << n;
        tool->sendSignal(signal);
        fs::remove(project.holdFile());
        const ToolRun r = tool->wait();

        const TempFolder& dir = project.dir();
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.status, 3) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err,
                  "Die Konvertierung wurde vorzeitig beendet; bis dahin wurde(n) 2 Datei(en) geändert.\n"
                  "Ohne Sicherungskopien lassen sie sich mit \"Wiederherstellen…\" nicht rückgängig machen.\n");
        EXPECT_EQ(dir.read("P/A.frm"), InterruptedRun::kSmallConverted);
        EXPECT_TRUE(dir.read("P/Big/Big.frm") == InterruptedRun::big()) << "the interrupted member changed";
        EXPECT_EQ(dir.read("P/C.frm"), InterruptedRun::kSmall);
        EXPECT_NE(dir.read("P/P.vbp").find("Tulvex2.dll"), std::string::npos);
        EXPECT_NE(dir.read("P/P.vbp").find("tulvex.dll#Tulvex 1.0"), std::string::npos);
        for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
            const std::string name = entry.path().filename().string();
            EXPECT_FALSE(name == "~form.tmp" || IsTemporaryName(name)) << entry.path();
        }
    }
}

}  // namespace
}  // namespace tulvex::test
