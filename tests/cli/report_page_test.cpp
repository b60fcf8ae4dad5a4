// --report of the built tulvex-upgrade: one self-contained, well-formed HTML
// page in every mode, written whole, never into a backup folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/shop_group.h"
#include "cli/tool_process.h"
#include "cli/tree_snapshot.h"
#include "support/temp_folder.h"

namespace tulvex::test {
namespace {

namespace fs = std::filesystem;

// Whether a strict XML parser takes the page; nothing when none is there.
std::optional<bool> WellFormed(const fs::path& page) {
    // The first call probes for the interpreter and its XML module, so a machine without them
    // gives nothing instead of a false "malformed".
    if (std::system("python3 -c 'import xml.etree.ElementTree' >/dev/null 2>&1") != 0) return std::nullopt;
    // The page travels as an argument in single quotes, so its path must not contain one itself. A
    // page that is not well-formed makes the parser raise, which ends python3 with a non-zero
    // status.
    const std::string command =
        "python3 -c 'import sys, xml.etree.ElementTree as E; E.parse(sys.argv[1])' '" + page.string() + "' 2>&1";
    return std::system(command.c_str()) == 0;
}

// Reads the bytes unchanged; a file that cannot be opened gives an empty string.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteTreeWithFindings(const TempFolder& dir) {
    WriteShop(dir);
    dir.write("Shop/Kasse.frm",
              "Attribute VB_Name = \"Kasse\"\r\nSub K()\r\n    Tulvex.PopUp 1\r\n"
              "    objTulvex.Init\r\n    Tulvex.Hide\r\nEnd Sub\r\n");
}

TEST(ReportOption, AWellFormedPageInEveryMode) {
    // `before` holds the arguments of a preparing run, empty where the mode needs none. `args`
    // must begin with the mode, since its first entry is also looked up in the page as part of the
    // command.
    const struct {
        const char* what;
        std::vector<std::string> before;
        std::vector<std::string> args;
        int status;
        std::vector<std::string> shows;
    } cases[] = {
        {"--scan", {}, {"--scan"}, 0, {"unverändert", "Kasse.frm:3", "Kasse.frm:4", "objTulvex.Init", "Tulvex.Hide"}},
        {"--check", {}, {"--check"}, 5, {"würde geändert", "Kasse.frm:3"}},
        {"--dry-run", {}, {"--dry-run", "--all"}, 0, {"würde geändert"}},
        {"a run", {}, {"--all"}, 0, {"umgestellt", "Sicherungskopien:", "_Backup"}},
        {"--restore", {"--all"}, {"--restore"}, 0, {"wiederhergestellt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        WriteTreeWithFindings(dir);
        const ToolSetup setup{dir.path(), std::nullopt};
        // Restoring needs backup copies, so that case first converts the group in the same folder.
        if (!c.before.empty()) {
            std::vector<std::string> first = c.before;
            first.push_back("Shop/Shop.vbg");
            ASSERT_EQ(RunTool(first, setup).status, 0);
        }
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--report", "Berichte/bericht.html", "Shop/Shop.vbg"});
        // The folder has to exist before the run, as a report into a missing one fails. Holding
        // nothing but the page, it also shows up a leftover temporary file.
        fs::create_directory(dir.path() / "Berichte");
        const ToolRun r = RunTool(args, setup);
        EXPECT_EQ(r.status, c.status) << r.err;
        const fs::path page = dir.path() / "Berichte" / "bericht.html";
        ASSERT_TRUE(fs::exists(page));
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir.path() / "Berichte")) names.push_back(e.path().filename());
        EXPECT_EQ(names, std::vector<std::string>{"bericht.html"}) << "no temporary file left";
        const std::string html = ReadFile(page);
        EXPECT_TRUE(html.starts_with("<!DOCTYPE html>"));
        EXPECT_NE(html.find("lang=\"de\""), std::string::npos);
        // The closing slash matters: HTML does without it, but the XML parser below would reject
        // an unclosed element.
        EXPECT_NE(html.find("<meta charset=\"utf-8\"/>"), std::string::npos);
        EXPECT_NE(html.find("<svg"), std::string::npos) << "the bar chart";
        EXPECT_NE(html.find("@page{size:A4"), std::string::npos);
        EXPECT_EQ(html.find("<script"), std::string::npos);
        EXPECT_EQ(html.find("src="), std::string::npos) << "nothing loaded from elsewhere";
        EXPECT_EQ(html.find("<link"), std::string::npos) << "nothing loaded from elsewhere";
        EXPECT_NE(html.find("tulvex-upgrade " + c.args.front()), std::string::npos) << "the command";
        for (const auto& text : c.shows) EXPECT_NE(html.find(text), std::string::npos) << text;
        const std::optional<bool> wellFormed = WellFormed(page);
        if (!wellFormed) GTEST_SKIP() << "python3 with xml.etree is not installed: well-formedness not checked";
        EXPECT_TRUE(*wellFormed);
    }
}

// The bars go largest first; names that would open a tag are text.
TEST(ReportOption, BarsLargestFirstAndNamesAsText) {
    TempFolder dir;
    WriteTreeWithFindings(dir);
    // Four old names, three of them on one line split by colons, against three in Kasse.frm. Kasse
    // is named first on the command line, so an order taken from the arguments would fail the
    // test.
    dir.write("Shop/Lager.frm",
              "Attribute VB_Name = \"L\"\r\nSub L()\r\n    Tulvex.PopUp: Tulvex.Init: Tulvex.Version\r\n"
              "    Tulvex.Init\r\nEnd Sub\r\n");
    dir.write("Shop/a<b>&c.vbp", "Type=Exe\r\nForm=Kasse.frm\r\n");
    const ToolRun r = RunTool({"--scan", "--report", "r.html", "Shop/Kasse.vbp", "Shop/a<b>&c.vbp", "Shop/Lager.vbp"},
                              {dir.path(), std::nullopt});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string html = ReadFile(dir.path() / "r.html");
    const std::size_t chart = html.find("<svg");
    ASSERT_NE(chart, std::string::npos);
    // Searching from the chart onwards, and with the closing tag, skips mentions of the project
    // elsewhere in the page.
    const std::size_t lager = html.find(">Lager.vbp</text>", chart);
    const std::size_t kasse = html.find(">Kasse.vbp</text>", chart);
    ASSERT_NE(lager, std::string::npos) << html;
    ASSERT_NE(kasse, std::string::npos) << html;
    EXPECT_LT(lager, kasse) << "Lager has more old names";
    EXPECT_NE(html.find("a&lt;b&gt;&amp;c.vbp"), std::string::npos);
    EXPECT_EQ(html.find("a<b>"), std::string::npos);
    if (const std::optional<bool> wellFormed = WellFormed(dir.path() / "r.html")) {
        EXPECT_TRUE(*wellFormed);
    }
}

// Backup folders hold copies of originals only; a page that cannot be
// written is an error after the run, which stays done.
TEST(ReportOption, NeverIntoABackupFolderAndAFailedPageIsAnError) {
    TempFolder dir;
    WriteShop(dir);
    const Tree before = Snapshot(dir.path());
    // The folder is spelled in capitals here, so the refusal has to ignore letter case. It comes
    // before the conversion: despite --all the tree stays as it was.
    const ToolRun refused =
        RunTool({"--all", "--report", "Shop/_BACKUP/r.html", "Shop/Shop.vbg"}, {dir.path(), std::nullopt});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err,
              "tulvex-upgrade: Der Bericht wird nicht in einen Ordner \"_Backup\" geschrieben: Shop/_BACKUP/r.html\n");
    EXPECT_EQ(Snapshot(dir.path()), before);

    // --check leaves the sources alone, so the tree can be compared afterwards. The failed page
    // decides the status: 1, not the 5 that --check gives when there is something to convert.
    const ToolRun lost = RunTool({"--check", "--report", "Fehlt/r.html", "Shop/Shop.vbg"}, {dir.path(), std::nullopt});
    EXPECT_EQ(lost.status, 1);
    EXPECT_NE(lost.err.find("tulvex-upgrade: Der Bericht konnte nicht geschrieben werden: Fehlt/r.html (Fehler 76"),
              std::string::npos)
        << lost.err;
    EXPECT_EQ(Snapshot(dir.path()), before);
}

}  // namespace
}  // namespace tulvex::test
