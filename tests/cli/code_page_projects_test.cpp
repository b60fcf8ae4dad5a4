// Projects written on Windows systems with other ANSI code pages, run
// through the built tulvex-upgrade with --codepage or TULVEX_CODEPAGE: the
// member files are stored under their UTF-8 names, as a checkout on Linux
// stores them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli/tool_process.h"
#include "support/reference_line.h"
#include "support/temp_folder.h"

namespace tulvex::test {
namespace {

using nlohmann::json;

struct CodePageProject {
    int codePage;
    // WriteProject reads these by position: [0] becomes the Module entry, [1] the Form and [2] the
    // Class. Each row therefore keeps the order .bas, .frm, .cls.
    std::vector<std::string> written;  // the form's, the module's and the class's file names in the code page
    // This is the order --list has to print, which differs from the order of the written names:
    // the 1250 row is written .bas first but listed .frm first.
    std::vector<std::string> listed;   // the same as UTF-8, in list order
    std::string comment;               // a comment line in the code page
    std::string commentText;           // ... as UTF-8
    // Double-byte only: a character whose trail byte may be a lead byte too,
    // and one whose trail byte is "T".
    std::string lead;
    std::string trailT;
};

// Some literals are cut in two because a hex escape takes every hex digit that follows it: in the
// first name, the "d" after \xF3 would otherwise become part of the escape. The 932 and 950 rows
// also hold names with a backslash byte inside a character, such as "\x95\\" in the 932 form,
// which must not be taken for a folder separator.
const CodePageProject kProjects[] = {
    {1250,
     {"\xA3\xF3"
      "d\x9F.bas",
      "\xB3\xB9ka.frm",
      "\xAF"
      "aba.cls"},
     {"\xC5\x82\xC4\x85ka.frm",
      "\xC5\x81\xC3\xB3"
      "d\xC5\xBA.bas",
      "\xC5\xBB"
      "aba.cls"},
     "' Men\xFC f\xFCr \xAF\xF3\xB3w",
     "' Men\xC3\xBC f\xC3\xBCr \xC5\xBB\xC3\xB3\xC5\x82w",
     "",
     ""},
    {1251,
     {"\xCC\xE5\xED\xFE.bas", "\xE6\xF3\xF0\xED\xE0\xEB.frm", "\xA8\xEB\xEA\xE0.cls"},
     {"\xD0\x81\xD0\xBB\xD0\xBA\xD0\xB0.cls", "\xD0\xB6\xD1\x83\xD1\x80\xD0\xBD\xD0\xB0\xD0\xBB.frm",
      "\xD0\x9C\xD0\xB5\xD0\xBD\xD1\x8E.bas"},
     "' \xCE\xF2\xEA\xF0\xFB\xF2\xFC \xEC\xE5\xED\xFE",
     "' \xD0\x9E\xD1\x82\xD0\xBA\xD1\x80\xD1\x8B\xD1\x82\xD1\x8C \xD0\xBC\xD0\xB5\xD0\xBD\xD1\x8E",
     "",
     ""},
    {1253,
     {"\xC1\xF1\xF7\xDE.bas", "\xE2\xEF\xDE\xE8\xE5\xE9\xE1.frm", "\xBF\xF1\xE1.cls"},
     {"\xCE\x91\xCF\x81\xCF\x87\xCE\xAE.bas", "\xCE\xB2\xCE\xBF\xCE\xAE\xCE\xB8\xCE\xB5\xCE\xB9\xCE\xB1.frm",
      "\xCE\x8F\xCF\x81\xCE\xB1.cls"},
     "' \xA2\xED\xEF\xE9\xE3\xEC\xE1 \xEC\xE5\xED\xEF\xFD",
     "' \xCE\x86\xCE\xBD\xCE\xBF\xCE\xB9\xCE\xB3\xCE\xBC\xCE\xB1 \xCE\xBC\xCE\xB5\xCE\xBD\xCE\xBF\xCF\x8D",
     "",
     ""},
    {932,
     {"\x83\x81\x83j\x83\x85\x81[.bas", "\x95\\\x8E\xA6.frm", "\x83\\\x83t\x83g.cls"},
     {"\xE3\x82\xBD\xE3\x83\x95\xE3\x83\x88.cls", "\xE3\x83\xA1\xE3\x83\x8B\xE3\x83\xA5\xE3\x83\xBC.bas",
      "\xE8\xA1\xA8\xE7\xA4\xBA.frm"},
     "' \x83\x81\x83j\x83\x85\x81[\x82\xF0\x95\\\x8E\xA6",
     "' \xE3\x83\xA1\xE3\x83\x8B\xE3\x83\xA5\xE3\x83\xBC\xE3\x82\x92\xE8\xA1\xA8\xE7\xA4\xBA",
     "\x83\x83",
     "\x81T"},
    {936,
     {"\xB2\xCB\xB5\xA5.bas", "\xCF\xD4\xCA\xBE.frm", "\xC8\xED\xBC\xFE.cls"},
     {"\xE6\x98\xBE\xE7\xA4\xBA.frm", "\xE8\x8F\x9C\xE5\x8D\x95.bas", "\xE8\xBD\xAF\xE4\xBB\xB6.cls"},
     "' \xCF\xD4\xCA\xBE\xB2\xCB\xB5\xA5",
     "' \xE6\x98\xBE\xE7\xA4\xBA\xE8\x8F\x9C\xE5\x8D\x95",
     "\xB2\xCB",
     "\x81T"},
    {949,
     {"\xB8\xDE\xB4\xBA.bas", "\xC7\xA5\xBD\xC3.frm", "\xBC\xD2\xC7\xC1\xC6\xAE.cls"},
     {"\xEB\xA9\x94\xEB\x89\xB4.bas", "\xEC\x86\x8C\xED\x94\x84\xED\x8A\xB8.cls", "\xED\x91\x9C\xEC\x8B\x9C.frm"},
     "' \xB8\xDE\xB4\xBA \xC7\xA5\xBD\xC3",
     "' \xEB\xA9\x94\xEB\x89\xB4 \xED\x91\x9C\xEC\x8B\x9C",
     "\xB8\xDE",
     "\x81T"},
    {950,
     {"\xBF\xEF\xB3\xE6.bas", "\xA5\\\xAF\xE0.frm", "\xB3n\xC5\xE9.cls"},
     {"\xE5\x8A\x9F\xE8\x83\xBD.frm", "\xE8\xBB\x9F\xE9\xAB\x94.cls", "\xE9\x81\xB8\xE5\x96\xAE.bas"},
     "' \xC5\xE3\xA5\xDC\xBF\xEF\xB3\xE6",
     "' \xE9\xA1\xAF\xE7\xA4\xBA\xE9\x81\xB8\xE5\x96\xAE",
     "\xA4\xA4",
     "\xA1T"},
};

// A member's code: the comment, an old name, and in a double-byte code page
// an old name right after a character and two that only look like one.
std::string MemberBefore(const CodePageProject& p) {
    // The comment appears twice on purpose: alone on a line that stays unchanged, and at the end
    // of the line with the old name. The dry run can then be checked for both a context line and a
    // changed line.
    std::string code =
        "Attribute VB_Name = \"M\"\r\n" + p.comment + "\r\nSub Zeigen()\r\n    Tulvex.PopUp Me " + p.comment + "\r\n";
    if (!p.lead.empty()) {
        // A real old name that must be converted. For 932 the bytes are \x83 \x83 T: a scanner
        // that starts a character at the second \x83 would swallow the T and miss the name.
        code += "    " + p.lead + "Tulvex.Init Me\r\n";
        // Here the T is the second byte of a character, so the bytes only spell "Tulvex.Init".
        // This line and the next, which puts the lead character in front as well, must come
        // through unchanged.
        code += "    s = \"" + p.trailT + "ulvex.Init\"\r\n";
        code += "    s = \"" + p.lead + p.trailT + "ulvex.Version\"\r\n";
    }
    return code + "End Sub\r\n";
}

std::string MemberAfter(const CodePageProject& p) {
    // Starting from the unconverted text and replacing just the real names means that every other
    // byte, including the comments and the two lookalikes, is expected back as it was.
    std::string code = MemberBefore(p);
    // The 12 is the length of "Tulvex.PopUp", and the 11 below that of "Tulvex.Init". The second
    // search includes the lead character, so it can match only the real name and not the
    // lookalike.
    code.replace(code.find("Tulvex.PopUp"), 12, "Tulvex2.PopUp");
    if (!p.lead.empty()) code.replace(code.find(p.lead + "Tulvex.Init"), p.lead.size() + 11, p.lead + "Tulvex2.Init");
    return code;
}

// This works because each row has three different extensions of four characters, dot included.
// With two .bas names in a row, both would get the first listed one.
std::string Utf8Name(const CodePageProject& p, const std::string& written) {
    // The listed names are the written ones in another order: find by the extension.
    const std::string ext = written.substr(written.size() - 4);
    for (const auto& name : p.listed)
        if (name.ends_with(ext)) return name;
    return {};
}

// Only the names on disk are UTF-8. The project file and the members' contents stay in the code
// page, so the tool has to decode an entry before it can find its file.
void WriteProject(const TempFolder& dir, const CodePageProject& p) {
    dir.write("P/P.vbp", "Type=Exe\r\n" + kOldReferenceLine + "\r\nModule=M; " + p.written[0] +
                             "\r\nForm=" + p.written[1] + "\r\nClass=C; " + p.written[2] + "\r\n");
    for (const auto& written : p.written) dir.write("P/" + Utf8Name(p, written), MemberBefore(p));
}

// All modes share one folder, so their order matters: the listing, scan and dry run need the old
// names still in place, and the real run, which rewrites the members, comes last.
TEST(CodePageProjects, ListedScannedPreviewedAndConverted) {
    for (const auto& p : kProjects) {
        SCOPED_TRACE(p.codePage);
        const TempFolder dir;
        WriteProject(dir, p);
        const std::string number = std::to_string(p.codePage);

        // The environment variable sets the default, the option does as much.
        const ToolRun list = RunTool({"--list", "P/P.vbp"},
                                     {dir.path(), std::nullopt, ToolOutput::Captured, {"TULVEX_CODEPAGE=" + number}});
        EXPECT_EQ(list.status, 0) << list.err;
        EXPECT_EQ(list.out, p.listed[0] + "\n" + p.listed[1] + "\n" + p.listed[2] + "\n");
        EXPECT_EQ(RunTool({"--codepage", number, "--list", "P/P.vbp"}, {dir.path(), std::nullopt}).out, list.out);

        const ToolRun scan =
            RunTool({"--codepage=" + number, "--scan", "--json", "P/P.vbp"}, {dir.path(), std::nullopt});
        EXPECT_EQ(scan.status, 0) << scan.err;
        json document;
        ASSERT_NO_THROW(document = json::parse(scan.out)) << scan.out;  // throws on bytes that are no UTF-8
        // The loop below indexes three entries, so a wrong count has to stop here. A failed ASSERT
        // leaves the whole test, and the code pages after this one are then not tried.
        ASSERT_EQ(document["files"].size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            const json& file = document["files"][i];
            EXPECT_EQ(file["entry"], p.listed[i]);
            EXPECT_EQ(file["state"], "found");
            EXPECT_TRUE(file["path"].get<std::string>().ends_with("/P/" + p.listed[i]));
            // One for the PopUp call, and a second for the Init call after the lead character. For
            // 932 that makes 2; a count of 4 would mean that the two lookalikes were taken for
            // names.
            EXPECT_EQ(file["oldNames"].size(), p.lead.empty() ? 1u : 2u);
        }

        const ToolRun diff = RunTool({"--codepage", number, "--dry-run", "--member", p.listed[0], "P/P.vbp"},
                                     {dir.path(), std::nullopt});
        EXPECT_EQ(diff.status, 0) << diff.err;
        // The leading space marks an unchanged line of the diff. The text is expected as UTF-8
        // although the file holds code page bytes, and with the line feed directly after it, so no
        // carriage return may be shown.
        EXPECT_NE(diff.out.find("\n " + p.commentText + "\n"), std::string::npos) << diff.out;
        EXPECT_NE(diff.out.find("+    Tulvex2.PopUp Me " + p.commentText + "\n"), std::string::npos) << diff.out;
        EXPECT_NE(diff.out.find("+++ b/" + p.listed[0] + "\n"), std::string::npos) << diff.out;

        const ToolRun run =
            RunTool({"--codepage", number, "--all", "--no-backup", "P/P.vbp"}, {dir.path(), std::nullopt});
        EXPECT_EQ(run.status, 0) << run.err;
        // The comparison is byte for byte against code page text, so a run that wrote the members
        // back as UTF-8 would fail here.
        for (const auto& name : p.listed) EXPECT_EQ(dir.read("P/" + name), MemberAfter(p)) << name;
    }
}

TEST(CodePageProjects, UnknownCodePagesAreUsageErrors) {
    const TempFolder dir;
    WriteProject(dir, kProjects[0]);
    // Has to match the message word for word, so a change to the supported code pages needs a
    // change here too.
    const std::string known = "874, 932, 936, 949, 950, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257 und 1258";
    const ToolRun option = RunTool({"--codepage", "65001", "--list", "P/P.vbp"}, {dir.path(), std::nullopt});
    EXPECT_EQ(option.status, 2);
    EXPECT_NE(option.err.find("Unbekannte Codepage: 65001. Bekannt sind " + known + "."), std::string::npos)
        << option.err;
    const ToolRun variable = RunTool({"--scan", "--json", "P/P.vbp"},
                                     {dir.path(), std::nullopt, ToolOutput::Captured, {"TULVEX_CODEPAGE=latin2"}});
    EXPECT_EQ(variable.status, 2);
    EXPECT_NE(variable.err.find("TULVEX_CODEPAGE: Unbekannte Codepage: latin2."), std::string::npos) << variable.err;
    // Even when the arguments are refused, --json still has to put a parsable document on standard
    // output, next to the message on standard error.
    EXPECT_EQ(json::parse(variable.out)["result"], "usage");
    // --codepage wins over the variable.
    const ToolRun both = RunTool({"--codepage", "1250", "--list", "P/P.vbp"},
                                 {dir.path(), std::nullopt, ToolOutput::Captured, {"TULVEX_CODEPAGE=latin2"}});
    // The variable still holds a value that is refused on its own, so success shows that it is not
    // even checked when the option is given.
    EXPECT_EQ(both.status, 0) << both.err;
}

}  // namespace
}  // namespace tulvex::test
