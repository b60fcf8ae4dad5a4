// --report of the built tulvex-upgrade: the page each mode writes, over one
// project and over a group, where it may go and what a failed write does.
#include <signal.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <regex>

#include "cli/demo_project.h"
#include "cli/shop_group.h"
#include "cli/tool_process.h"
#include "cli/tree_snapshot.h"
#include "support/reference_line.h"
#include "support/temp_folder.h"

namespace tulvex::test {
namespace {

namespace fs = std::filesystem;

bool HasXmllint() { return std::system("command -v xmllint >/dev/null 2>&1") == 0; }

// Parsed by a strict parser, which fails on any error of form.
void ExpectWellFormed(const fs::path& page) {
    if (!HasXmllint())
        GTEST_SKIP() << "xmllint fehlt (libxml2-utils): der Bericht wird nicht auf Wohlgeformtheit geprüft";
    const std::string command = "xmllint --noout '" + page.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << ReadBytes(page);
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A project with a form holding an old name and a warning, a clean module,
// and a member whose name a page must escape.
class PageProject : public ::testing::Test {
protected:
    PageProject() {
        m_dir.write("P/P.vbp", "Type=Exe\r\n" + kOldReferenceLine +
                                   "\r\nForm=frmA.frm\r\nModule=M; M.bas\r\nModule=Q; a&<b>\"c\".bas\r\n");
        m_dir.write("P/frmA.frm",
                    "Attribute VB_Name = \"frmA\"\r\nSub F()\r\n    Tulvex.PopUp Me\r\n    Tulvex.Hide\r\nEnd Sub\r\n");
        m_dir.write("P/M.bas", "Attribute VB_Name = \"M\"\r\n");
        m_dir.write("P/a&<b>\"c\".bas", "Attribute VB_Name = \"Q\"\r\nSub Q()\r\n    Tulvex.Init\r\nEnd Sub\r\n");
    }

    ToolRun run(std::vector<std::string> args) const { return RunTool(args, {m_dir.path(), std::nullopt}); }
    std::string page() const { return m_dir.read("bericht.html"); }
    fs::path pagePath() const { return m_dir.path() / "bericht.html"; }

    void expectWellFormed() const { ExpectWellFormed(pagePath()); }

    TempFolder m_dir;
};

TEST_F(PageProject, EveryModeWritesItsPage) {
    const struct {
        std::vector<std::string> args;
        int status;
        std::string title;
        std::string state;
    } cases[] = {
        {{"--list"}, 0, "Liste der Dateien (--list)", "würde geändert"},
        {{"--scan"}, 0, "Durchsicht (--scan)", "würde geändert"},
        {{"--check"}, 5, "Prüfung (--check)", "würde geändert"},
        {{"--dry-run", "--all"}, 0, "Probelauf (--dry-run)", "würde geändert"},
        {{"--all"}, 0, "Umstellung", "umgestellt"},
        {{"--check"}, 0, "Prüfung (--check)", "unverändert"},
        {{"--restore", "--dry-run"},
         0,
         "Probelauf der Wiederherstellung (--dry-run --restore)",
         "würde wiederhergestellt"},
        {{"--restore"}, 0, "Wiederherstellung (--restore)", "wiederhergestellt"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--report", "bericht.html", "P/P.vbp"});
        const ToolRun r = run(args);
        EXPECT_EQ(r.status, c.status) << c.title << r.err;
        const std::string page = this->page();
        EXPECT_TRUE(Contains(page, "<h1>Tulvex 2.0 \xe2\x80\x93 Bericht: " + c.title + "</h1>")) << c.title;
        EXPECT_TRUE(Contains(page, "<span class=\"zustand geaendert\">" + c.state + "</span>") ||
                    Contains(page, "<span class=\"zustand gleich\">" + c.state + "</span>"))
            << c.title;
        EXPECT_TRUE(Contains(page, "<th>Rückgabewert</th><td>" + std::to_string(c.status) + " ("));
        EXPECT_TRUE(Contains(page, "<th>Version</th><td>tulvex-upgrade 2.0.0</td>"));
        EXPECT_TRUE(
            std::regex_search(page, std::regex("<th>Datum</th><td>\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d</td>")));
        EXPECT_TRUE(Contains(page, "<code>tulvex-upgrade " + c.args.front()));
        expectWellFormed();
        fs::remove(pagePath());
    }
}

TEST_F(PageProject, MembersWithTheirCountsAndEachFindingAsFileAndLine) {
    const ToolRun r = run({"--scan", "--report", "bericht.html", "P/P.vbp"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string page = this->page();
    EXPECT_TRUE(Contains(page, "<td>frmA.frm</td><td class=\"zahl\">1</td><td class=\"zahl\">1</td>")) << page;
    EXPECT_TRUE(Contains(page, "<td>M.bas</td><td class=\"zahl\">0</td><td class=\"zahl\">0</td>"));
    EXPECT_TRUE(Contains(page, "\">P/frmA.frm:3</a> &quot;Tulvex.PopUp&quot; wird zu &quot;Tulvex2.PopUp&quot;</li>"));
    EXPECT_TRUE(
        Contains(page, "class=\"warnung\"><a href=\"#p1-f3\">P/frmA.frm:4</a> Warnung: &quot;Tulvex.Hide&quot;"));
    // The hostile name, escaped wherever it shows.
    EXPECT_TRUE(Contains(page, "P/a&amp;&lt;b&gt;&quot;c&quot;.bas:3</a>"));
    EXPECT_FALSE(Contains(page, "<b>"));
    EXPECT_TRUE(Contains(page, "<th>Alte Namen</th><td class=\"zahl\">2</td>"));
    EXPECT_TRUE(Contains(page, "<th>Warnungen</th><td class=\"zahl\">1</td>"));
    expectWellFormed();
}

TEST_F(PageProject, ARunListsItsChangedFilesAndBackupCopies) {
    const ToolRun r = run({"--all", "--report", "bericht.html", "P/P.vbp"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string page = this->page();
    EXPECT_TRUE(Contains(page, "<h3>Geänderte Dateien (3)</h3>")) << page;
    EXPECT_TRUE(Contains(page, "<h3>Sicherungskopien (3)</h3>")) << page;
    EXPECT_TRUE(Contains(page, "_Backup/frmA.frm</li>"));
    EXPECT_TRUE(Contains(page, "<th>Dateien aktualisiert</th><td class=\"zahl\">2</td>"));
    EXPECT_TRUE(Contains(page, "<p>2 Dateien aktualisiert.</p>"));
    // The record the run wrote beside its copies, which a restore follows.
    EXPECT_TRUE(Contains(page, "Protokoll des Laufs")) << page;
    EXPECT_TRUE(Contains(page, "_Backup/.~tvx-protokoll-P.vbp.txt</li>")) << page;
    expectWellFormed();
}

TEST(HtmlReportOverAGroup, EachProjectItsStateAndTheChartLargestFirst) {
    const TempFolder dir;
    WriteShop(dir);
    dir.write("Lager/Lager.vbp", "Type=Exe\r\nModule=X; X.bas\r\n");
    dir.write("Lager/X.bas",
              "Attribute VB_Name = \"X\"\r\nSub X()\r\n    Tulvex.Init\r\n    Tulvex.Version\r\n"
              "    Tulvex.PopUp\r\nEnd Sub\r\n");
    const ToolRun r = RunTool({"--scan", "--report", "b.html", "Shop/Shop.vbg", "Lager/Lager.vbp", "Fehlt.vbp"},
                              {dir.path(), std::nullopt});
    EXPECT_EQ(r.status, 1) << r.err;
    const std::string page = dir.read("b.html");
    // Kasse and Lager of the shop have one old name in their form and one in the shared module.
    const std::regex bar("<title>([^<]*): (\\d+)</title>");
    std::vector<std::string> order;
    for (auto it = std::sregex_iterator(page.begin(), page.end(), bar); it != std::sregex_iterator(); ++it)
        order.push_back((*it)[1].str() + "=" + (*it)[2].str());
    ASSERT_EQ(order.size(), 4u) << page;
    EXPECT_EQ(order[0], "Lager/Lager.vbp=3");
    EXPECT_EQ(order[3], "Fehlt.vbp=0");
    EXPECT_TRUE(Contains(page, "<span class=\"zustand fehler\">Fehler: Projektdatei nicht gefunden: Fehlt.vbp</span>"))
        << page;
    EXPECT_TRUE(Contains(page, "<th>Projekte</th><td class=\"zahl\">4</td>"));
    EXPECT_TRUE(Contains(page, "<th>mit Fehler</th><td class=\"zahl\">1</td>"));
    ExpectWellFormed(dir.path() / "b.html");
}

// Ctrl-C at a file operation once the projects have started: the page is
// still written, by the read-only modes too, and it names the status the tool
// ended with. --check passes several hundred operations (the look at the
// members, the dry run in its view, the predicted changes, for each project,
// then the page); every seventh of them is a stop in each of these.
TEST(HtmlReportOverAGroup, CtrlCOnceTheProjectsRunStillWritesThePage) {
    const std::regex statusRow("<th>Rückgabewert</th><td>(\\d+) \\(");
    int interrupted = 0;
    for (std::uint64_t operation = 1;; operation += 7) {
        SCOPED_TRACE("Strg+C at operation " + std::to_string(operation));
        const TempFolder dir;
        WriteShop(dir);
        const fs::path hold = dir.path() / "held";
        StartedTool tool({"--check", "--report", "b.html", "Shop/Shop.vbg"},
                         ToolSetup{dir.path(), std::nullopt, ToolOutput::Captured, HoldAtOperation(operation, hold)});
        if (!WaitUntilHeld(tool, hold)) break;  // past the tool's last operation
        // Before the projects start (the page's own checks) Ctrl-C may still end the tool at once.
        const bool started = Contains(tool.outputSoFar(), "Shop/Kasse.vbp:\n");
        tool.sendSignal(SIGINT);
        fs::remove(hold);
        const ToolRun r = tool.wait();
        EXPECT_EQ(r.signal, 0);
        if (!started) continue;
        ++interrupted;
        ASSERT_TRUE(fs::exists(dir.path() / "b.html")) << r.out << r.err;
        const std::string page = dir.read("b.html");
        std::smatch status;
        ASSERT_TRUE(std::regex_search(page, status, statusRow)) << page;
        EXPECT_EQ(std::stoi(status[1].str()), r.status) << page;
    }
    EXPECT_GT(interrupted, 20);
}

TEST_F(PageProject, RefusedInABackupFolderAndAnErrorWhenItCannotBeWritten) {
    const Tree before = Snapshot(m_dir.path());
    const ToolRun refused = run({"--all", "--report", "P/_backup/b.html", "P/P.vbp"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err,
              "tulvex-upgrade: Der Bericht darf nicht in einem Ordner \"_Backup\" liegen: P/_backup/b.html\n");
    EXPECT_EQ(Snapshot(m_dir.path()), before);  // nothing converted either

    const ToolRun missing = run({"--scan", "--report", "fehlt/b.html", "P/P.vbp"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(
        Contains(missing.err, "tulvex-upgrade: Der Bericht kann nicht geschrieben werden: fehlt/b.html (Fehler 76: "))
        << missing.err;
    EXPECT_FALSE(fs::exists(m_dir.path() / "fehlt"));

    const ToolRun json = run({"--scan", "--json", "--report", "fehlt/b.html", "P/P.vbp"});
    EXPECT_EQ(json.status, 1);
    EXPECT_TRUE(Contains(json.out, "Der Bericht kann nicht geschrieben werden: fehlt/b.html")) << json.out;

    const ToolRun noName = run({"--scan", "P/P.vbp", "--report"});
    EXPECT_EQ(noName.status, 2);
    EXPECT_TRUE(Contains(noName.err, "Die Option --report verlangt einen Dateinamen.")) << noName.err;
}

TEST(HtmlReportOfTheDemo, ARunOfTheDemoProjectIsWellFormed) {
    const TempFolder dir;
    const TempFolder pages;
    const DemoProject demo(dir.path());
    const ToolRun r = RunTool({"--all", "--report", (pages.path() / "b.html").string(), demo.project()});
    ASSERT_EQ(r.status, 0) << r.err;
    // The report changes nothing of what the run does.
    EXPECT_EQ(Snapshot(dir.path()), demo.converted({}, true));
    const std::string page = pages.read("b.html");
    EXPECT_TRUE(Contains(page, "<span class=\"zustand geaendert\">umgestellt</span>"));
    ExpectWellFormed(pages.path() / "b.html");
}

}  // namespace
}  // namespace tulvex::test
