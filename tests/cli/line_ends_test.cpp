// Line ends through the built tulvex-upgrade: --scan, its --json document
// and its --report page name the line ends a run changes (every line of a
// file it rewrites gets CR LF) and the lone ones it leaves in a member it does
// not change; the run itself then does exactly what they said.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli/tool_process.h"
#include "support/reference_line.h"
#include "support/temp_folder.h"

namespace tulvex::test {
namespace {

using nlohmann::json;

const std::string kRewritten =
    "Warnung: Zeilen enden nicht mit CR LF; die Umstellung schreibt alle Zeilen mit CR LF zurück, wie die "
    "VB6-Entwicklungsumgebung sie braucht";
const std::string kLeftBroken =
    "Warnung: Zeilen enden nicht mit CR LF; die Datei bleibt unverändert, und die VB6-Entwicklungsumgebung lädt "
    "sie so nicht";

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The line ends of a text, line by line ("" for a last line without one).
std::vector<std::string> LineEndsOf(const std::string& text) {
    std::vector<std::string> ends;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        const bool pair = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
        ends.emplace_back(pair ? "\r\n" : std::string(1, text[i]));
        i += pair ? 1 : 0;
        start = i + 1;
    }
    if (start < text.size()) ends.emplace_back();
    return ends;
}

TEST(LineEnds, ScanJsonAndPageNameTheLineEndsARunChangesAndTheRunDoesJustThat) {
    struct Case {
        const char* name;
        std::string ends[4];
        int changedAt;    // converted: the line the finding names, 0 for none
        int leftAloneAt;  // left alone: the same
    };
    const std::vector<Case> cases{
        {"CR LF", {"\r\n", "\r\n", "\r\n", "\r\n"}, 0, 0},
        {"LF", {"\n", "\n", "\n", "\n"}, 1, 1},
        {"lone CR", {"\r", "\r", "\r", "\r"}, 1, 1},
        {"mixed", {"\r\n", "\r\n", "\n", "\r\n"}, 3, 3},
        {"the last line without an end", {"\r\n", "\r\n", "\r\n", ""}, 4, 0},
    };
    for (const auto& c : cases) {
        for (const bool oldName : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (oldName ? ", converted" : ", left alone"));
            TempFolder dir;
            const std::string lines[] = {"Attribute VB_Name = \"M\"", "Sub S()",
                                         oldName ? "    Tulvex.PopUp Me" : "    x = 1", "End Sub"};
            std::string member;
            for (int i = 0; i < 4; ++i) member += lines[i] + c.ends[i];
            dir.write("P/M.bas", member);
            dir.write("P/P.vbp", "Type=Exe\r\n" + kOldReferenceLine + "\r\nModule=M; M.bas\r\n");
            const ToolSetup setup{dir.path(), std::nullopt};
            const int at = oldName ? c.changedAt : c.leftAloneAt;
            const std::string& text = oldName ? kRewritten : kLeftBroken;

            const ToolRun scan = RunTool({"--scan", "--report", "bericht.html", "P/P.vbp"}, setup);
            ASSERT_EQ(scan.status, 0) << scan.err;
            const std::string finding = "P/M.bas:" + std::to_string(at) + ": " + text + "\n";
            EXPECT_EQ(Contains(scan.out, finding), at != 0) << scan.out;
            EXPECT_EQ(Contains(scan.out, "Zeilen enden"), at != 0) << scan.out;
            const std::string summary =
                std::string(oldName ? "1 alte(r) Name(n) in 1 Datei(en), " : "0 alte(r) Name(n) in 0 Datei(en), ") +
                (at != 0 ? "1" : "0") + " Warnung(en).\n";
            EXPECT_TRUE(scan.out.ends_with(summary)) << scan.out;
            const std::string page = dir.read("bericht.html");
            EXPECT_EQ(Contains(page, text), at != 0) << page;

            const ToolRun listed = RunTool({"--scan", "--json", "P/P.vbp"}, setup);
            const json document = json::parse(listed.out);
            const json& warnings = document["files"][0]["warnings"];
            if (at == 0) {
                EXPECT_TRUE(warnings.empty()) << warnings.dump();
            } else {
                ASSERT_EQ(warnings.size(), 1u) << warnings.dump();
                EXPECT_EQ(warnings[0]["kind"], oldName ? "line-ends-rewritten" : "line-ends");
                EXPECT_EQ(warnings[0]["line"], at);
                EXPECT_EQ(warnings[0]["text"], text);
            }

            // The run: a member it converts gets CR LF after every line, a
            // change named above exactly when a line end really changes.
            const ToolRun run = RunTool({"--all", "--no-backup", "P/P.vbp"}, setup);
            ASSERT_EQ(run.status, 0) << run.err;
            const std::string after = dir.read("P/M.bas");
            if (oldName) {
                EXPECT_EQ(LineEndsOf(after), (std::vector<std::string>(4, "\r\n")));
                EXPECT_EQ(at != 0, LineEndsOf(after) != LineEndsOf(member));
            } else {
                EXPECT_EQ(after, member) << "a member without old names keeps every byte";
            }
        }
    }
}

}  // namespace
}  // namespace tulvex::test
