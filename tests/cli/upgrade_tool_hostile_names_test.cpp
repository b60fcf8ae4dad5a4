// Every output of the built tulvex-upgrade stays valid for every name a file
// system allows: one table of hostile names, each put into a folder's and a
// project file's name, run through --scan, --check, a run and --restore, and
// read back from the text (a pipe and a terminal), from the JSON document (as
// a parser reads it) and from the --report page (as a strict XML parser
// reads it).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>

#include "cli/json_read_back.h"
#include "cli/tool_process.h"
#include "cli/tree_snapshot.h"
#include "support/corpus.h"
#include "support/reference_line.h"
#include "support/temp_folder.h"

namespace tulvex::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const struct HostileName {
    const char* what;
    std::string name;
    std::string onTerminal;  // as --scan and --check show it on a terminal
    std::string onPage;      // as the page shows it
} kHostileNames[] = {
    {"raw Windows-1252 bytes", "M\xfc\xdf", "M\\xfc\\xdf", "M\\xfc\\xdf"},
    {"an encoded surrogate (CESU-8)", "S\xed\xa0\x80", "S\\xed\\xa0\\x80", "S\\xed\\xa0\\x80"},
    {"an overlong slash", "O\xc0\xaf", "O\\xc0\\xaf", "O\\xc0\\xaf"},
    {"an overlong form of three bytes", "E\xe0\x80\x80", "E\\xe0\\x80\\x80", "E\\xe0\\x80\\x80"},
    {"a code point above U+10FFFF", "G\xf4\x90\x80\x80", "G\\xf4\\x90\\x80\\x80", "G\\xf4\\x90\\x80\\x80"},
    {"a sequence cut short", "T\xe2\x82", "T\\xe2\\x82", "T\\xe2\\x82"},
    {"valid UTF-8 beside them", "\xc3\xbc\xf0\x9f\x98\x80", "\xc3\xbc\xf0\x9f\x98\x80", "\xc3\xbc\xf0\x9f\x98\x80"},
    // The findings' lines are text of several lines, with the file's tabs.
    {"a line feed", "L\nF", "L\nF", "L\nF"},
    {"a tab", "T\tB", "T\tB", "T\tB"},
    {"quotes", "Q\"'", "Q\"'", "Q&quot;&#39;"},
    {"markup", "<b>&amp;", "<b>&amp;", "&lt;b&gt;&amp;amp;"},
};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

bool HasXmllint() { return std::system("command -v xmllint >/dev/null 2>&1") == 0; }

// Parsed by a strict XML parser, which also refuses a byte that is no UTF-8.
void ExpectWellFormed(const fs::path& page) {
    if (!HasXmllint()) return;
    const std::string command = "xmllint --noout '" + page.string() + "' 2>/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << ReadBytes(page).substr(0, 2000);
}

json Parsed(const ToolRun& r) {
    json document;
    EXPECT_NO_THROW(document = json::parse(r.out)) << r.out.substr(0, 2000) << r.err;
    return document;
}

std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> ReadBackAll(const json& list) {
    std::vector<std::string> names;
    for (const auto& n : list) names.push_back(ReadBackFileName(n.get<std::string>()));
    std::sort(names.begin(), names.end());
    return names;
}

std::string FormWithOldName() {
    return "Attribute VB_Name = \"frmA\"\r\nSub F()\r\n    Tulvex.PopUp Me\r\nEnd Sub\r\n";
}

// A project of two members, one with an old name, in folder "D" + name
// (below `base`), its project file named after the name.
void WriteProject(const TempFolder& dir, const std::string& name, const std::string& base = "") {
    const std::string folder = base + "D" + name;
    dir.write(folder + "/" + name + ".vbp",
              "Type=Exe\r\n" + kOldReferenceLine + "\r\nForm=frmA.frm\r\nModule=M; M.bas\r\n");
    dir.write(folder + "/frmA.frm", FormWithOldName());
    dir.write(folder + "/M.bas", "Attribute VB_Name = \"M\"\r\n");
}

TEST(HostileNames, EveryOutputOfEveryModeStaysValidAndReadsBack) {
    if (!HasXmllint()) GTEST_SKIP() << "xmllint fehlt (libxml2-utils): die Seiten werden nicht geprüft";
    for (const HostileName& n : kHostileNames) {
        SCOPED_TRACE(n.what);
        const TempFolder dir;
        const TempFolder pages;
        WriteProject(dir, n.name);
        const Tree original = Snapshot(dir.path());
        const std::string folder = "D" + n.name;
        const std::string project = folder + "/" + n.name + ".vbp";
        const fs::path absoluteFolder = dir.path() / folder;
        const ToolSetup setup{dir.path(), std::nullopt};

        // --scan: every finding names the member's path.
        {
            const ToolRun text = RunTool({"--scan", project}, setup);
            EXPECT_EQ(text.status, 0) << text.err;
            EXPECT_TRUE(Contains(text.out, folder + "/frmA.frm:3: \"Tulvex.PopUp\" wird zu \"Tulvex2.PopUp\"\n"))
                << text.out;
            const fs::path page = pages.path() / "scan.html";
            const ToolRun r = RunTool({"--scan", "--json", "--report", page.string(), project}, setup);
            EXPECT_EQ(r.status, 0) << r.err;
            const json d = Parsed(r);
            EXPECT_EQ(ReadBackFileName(d.value("project", "")), (absoluteFolder / (n.name + ".vbp")).string());
            ASSERT_EQ(d["files"].size(), 2u) << r.out;
            EXPECT_EQ(ReadBackFileName(d["files"][0]["path"]), (absoluteFolder / "frmA.frm").string());
            EXPECT_EQ(d["files"][0]["oldNames"].size(), 1u);
            const std::string shown = ReadBytes(page);
            EXPECT_TRUE(Contains(shown, "D" + n.onPage + "/frmA.frm:3</a>")) << shown;
            EXPECT_FALSE(Contains(shown, "<b>"));
            ExpectWellFormed(page);
        }
        // --check: the files a run would change, the project file by its name.
        {
            const ToolRun text = RunTool({"--check", project}, setup);
            EXPECT_EQ(text.status, 5) << text.err;
            EXPECT_TRUE(Contains("\n" + text.out, "\n" + n.name + ".vbp\n")) << text.out;
            EXPECT_TRUE(Contains("\n" + text.out, "\nfrmA.frm\n")) << text.out;
            const fs::path page = pages.path() / "check.html";
            const ToolRun r = RunTool({"--check", "--json", "--report", page.string(), project}, setup);
            EXPECT_EQ(r.status, 5) << r.err;
            const json d = Parsed(r);
            EXPECT_EQ(ReadBackAll(d["changedFiles"]), Sorted({"frmA.frm", n.name + ".vbp"}));
            const std::string shown = ReadBytes(page);
            EXPECT_TRUE(Contains(shown, "<li class=\"pfad\">" + n.onPage + ".vbp</li>")) << shown;
            ExpectWellFormed(page);
        }
        // A run and a restore, first as text, then with the document and the
        // page: the files change and change back, the copies read back.
        for (const bool document : {false, true}) {
            SCOPED_TRACE(document ? "--json --report" : "text");
            const fs::path runPage = pages.path() / "run.html";
            const fs::path restorePage = pages.path() / "restore.html";
            std::vector<std::string> run = {"--all", "--overwrite-backups", project};
            std::vector<std::string> restore = {"--restore", project};
            if (document) {
                run.insert(run.begin(), {"--json", "--report", runPage.string()});
                restore.insert(restore.begin(), {"--json", "--report", restorePage.string()});
            }
            const ToolRun converted = RunTool(run, setup);
            EXPECT_EQ(converted.status, 0) << converted.err;
            EXPECT_NE(WithoutBackups(Snapshot(dir.path())), original);
            if (document) {
                const json d = Parsed(converted);
                EXPECT_EQ(d["exitStatus"], 0);
                EXPECT_EQ(ReadBackAll(d["changedFiles"]), Sorted({"frmA.frm", n.name + ".vbp"}));
                ASSERT_EQ(d["backupCopies"].size(), 2u) << converted.out;
                for (const std::string& copy : ReadBackAll(d["backupCopies"]))
                    EXPECT_TRUE(fs::is_regular_file(copy)) << copy;
                const std::string shown = ReadBytes(runPage);
                EXPECT_TRUE(Contains(shown, "D" + n.onPage + "/_Backup/frmA.frm</li>")) << shown;
                ExpectWellFormed(runPage);
            } else {
                EXPECT_TRUE(converted.out.starts_with("1 Datei(en) wurde(n) aktualisiert.")) << converted.out;
            }
            const ToolRun restored = RunTool(restore, setup);
            EXPECT_EQ(restored.status, 0) << restored.err;
            EXPECT_EQ(TreeDifference(original, WithoutBackups(Snapshot(dir.path()))), "");
            if (document) {
                const json d = Parsed(restored);
                EXPECT_EQ(d["exitStatus"], 0);
                EXPECT_EQ(d["leftAlone"].size(), 0u);
                EXPECT_EQ(ReadBackFileName(d.value("project", "")), (absoluteFolder / (n.name + ".vbp")).string());
                ExpectWellFormed(restorePage);
                EXPECT_TRUE(Contains(ReadBytes(restorePage), "wiederhergestellt</span>"));
            }
        }
    }
}

// On a terminal the same names are escaped where they are no text; what the
// terminal shows reads as the table says.
TEST(HostileNames, ATerminalShowsEachNameEscaped) {
    for (const HostileName& n : kHostileNames) {
        SCOPED_TRACE(n.what);
        const TempFolder dir;
        WriteProject(dir, n.name);
        const std::string project = "D" + n.name + "/" + n.name + ".vbp";
        for (const char* mode : {"--scan", "--check"}) {
            TerminalTool tool({mode, project}, dir.path());
            ToolRun r = tool.wait();
            // The terminal turns each line feed into CR LF.
            std::string screen;
            for (std::size_t i = 0; i < r.out.size(); ++i)
                if (!(r.out[i] == '\r' && i + 1 < r.out.size() && r.out[i + 1] == '\n')) screen += r.out[i];
            const std::string expected =
                std::string(mode) == "--scan" ? "D" + n.onTerminal + "/frmA.frm:3: " : n.onTerminal + ".vbp\n";
            EXPECT_TRUE(Contains(screen, expected)) << mode << "\n" << screen;
        }
    }
}

// Over a folder that holds a project of each name: one document, one page,
// each project named so that it reads back, in every mode; and the run and
// the restore finish every project.
TEST(HostileNames, AFolderOfThemIsOneValidDocumentAndPage) {
    if (!HasXmllint()) GTEST_SKIP() << "xmllint fehlt (libxml2-utils): die Seiten werden nicht geprüft";
    const TempFolder dir;
    const TempFolder pages;
    std::vector<std::string> expected;
    for (const HostileName& n : kHostileNames) WriteProject(dir, n.name, "Q/");
    const Tree original = Snapshot(dir.path());
    for (const HostileName& n : kHostileNames)
        expected.push_back((dir.path() / "Q" / ("D" + n.name)).string() + "/" + n.name + ".vbp");
    std::sort(expected.begin(), expected.end());

    const struct {
        std::vector<std::string> mode;
        int status;
    } modes[] = {
        {{"--scan"}, 0}, {{"--check"}, 5}, {{"--dry-run", "--all"}, 0}, {{"--all"}, 0}, {{"--restore"}, 0},
    };
    for (const auto& m : modes) {
        SCOPED_TRACE(m.mode.front());
        const fs::path page = pages.path() / "b.html";
        std::vector<std::string> args = {"--json", "--report", page.string()};
        args.insert(args.end(), m.mode.begin(), m.mode.end());
        args.push_back("Q");
        const ToolRun r = RunTool(args, {dir.path(), std::nullopt});
        EXPECT_EQ(r.status, m.status) << r.err;
        const json d = Parsed(r);
        ASSERT_EQ(d["projects"].size(), std::size(kHostileNames)) << r.out.substr(0, 3000);
        std::vector<std::string> projects;
        for (const auto& p : d["projects"]) {
            projects.push_back(ReadBackFileName(p["project"].get<std::string>()));
            EXPECT_EQ(p["exitStatus"], m.status) << p["messages"];
        }
        std::sort(projects.begin(), projects.end());
        EXPECT_EQ(projects, expected);
        ExpectWellFormed(page);
    }
    EXPECT_EQ(TreeDifference(original, WithoutBackups(Snapshot(dir.path()))), "");
}

// Real projects in a folder whose name only looks like UTF-8.
TEST(HostileNames, CopiesOfTheRealProjectsUnderAHostileFolder) {
    TULVEX_REQUIRE_CORPUS();
    if (!HasXmllint()) GTEST_SKIP() << "xmllint fehlt (libxml2-utils): die Seiten werden nicht geprüft";
    const TempFolder dir;
    const TempFolder pages;
    const fs::path root = dir.path() / "Quellen\xed\xa0\x80<b>\xc0\xaf";
    PrepareCorpus(root);
    const Tree prepared = Snapshot(root);
    for (const char* mode : {"--all", "--restore"}) {
        SCOPED_TRACE(mode);
        const fs::path page = pages.path() / "b.html";
        const ToolRun r = RunTool({mode, "--json", "--report", page.string(), root.string()});
        EXPECT_EQ(r.status, 0) << r.err;
        const json d = Parsed(r);
        EXPECT_EQ(d["exitStatus"], 0);
        EXPECT_EQ(d["projects"].size(), CorpusProjects().size());
        for (const auto& p : d["projects"])
            EXPECT_TRUE(ReadBackFileName(p["project"].get<std::string>()).starts_with(root.string()));
        ExpectWellFormed(page);
    }
    EXPECT_EQ(TreeDifference(prepared, WithoutBackups(Snapshot(root))), "");
}

}  // namespace
}  // namespace tulvex::test
