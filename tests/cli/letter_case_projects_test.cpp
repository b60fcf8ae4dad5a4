// Projects written on Windows name their members in any letter case, and
// Windows ignores the case of every letter of the code page, not only A to
// Z. The built tulvex-upgrade finds such a member on Linux, where the file
// bears its name in UTF-8 in another case, in every mode.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli/tool_process.h"
#include "platform/codepage.h"
#include "support/temp_folder.h"

namespace tulvex::test {
namespace {

using nlohmann::json;

const std::string kReference = "Reference=*\\G{1}#1.0#0#C:\\x\\tulvex.dll#Tulvex 1.0\r\n";
const std::string kMember = "Attribute VB_Name = \"M\"\r\nSub M(): Tulvex.PopUp 1: End Sub\r\n";
const std::string kConverted = "Attribute VB_Name = \"M\"\r\nSub M(): Tulvex2.PopUp 1: End Sub\r\n";

TEST(LetterCaseProjects, AMemberInAnotherLetterCaseIsFoundInEveryCodePage) {
    const struct {
        int codePage;
        std::string entry;  // as the project file names it (UTF-8 here, the code page's bytes there)
        std::string file;   // as the disk has it
    } cases[] = {
        {1250, "ŁÓDŹ.bas", "łódź.bas"},      {1251, "ФОРМА.frm", "Форма.frm"}, {1251, "ЯЩИК.bas", "ящик.bas"},
        {1252, "ÄRGER.frm", "ärger.frm"},    {1253, "ΦΟΡΜΑ.frm", "Φορμα.frm"}, {1254, "ĞÜŞ.frm", "ğüş.frm"},
        {1257, "ĄŽŲ.frm", "ąžų.frm"},        {1258, "ƠƯĐ.frm", "ơưđ.frm"},     {932, "ＦＯＲＭ.frm", "ｆｏｒｍ.frm"},
        {936, "ФＯＲＭ.frm", "фｏｒｍ.frm"}, {949, "ⓐΩ.bas", "Ⓐω.bas"},        {950, "ⅨΣ.bas", "ⅸσ.bas"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.codePage) + " " + c.entry);
        const CodePage page(c.codePage);
        const std::string written = page.fromUtf8(c.entry);
        ASSERT_EQ(page.toUtf8(written), c.entry);
        TempFolder dir;
        dir.write("P/P.vbp", "Type=Exe\r\n" + kReference + "Form=Anfang.frm\r\nForm=" + written + "\r\n");
        dir.write("P/Anfang.frm", kMember);
        dir.write("P/" + c.file, kMember);
        const std::string codePage = std::to_string(c.codePage);

        const ToolRun scan =
            RunTool({"--codepage", codePage, "--scan", "--json", "P/P.vbp"}, {dir.path(), std::nullopt});
        EXPECT_EQ(scan.status, 0) << scan.err;
        const json d = json::parse(scan.out, nullptr, false);
        ASSERT_TRUE(d.is_object()) << scan.out;
        ASSERT_EQ(d["files"].size(), 2u);
        for (const auto& file : d["files"]) {
            EXPECT_EQ(file["state"], "found") << file;
            EXPECT_EQ(file["oldNames"].size(), 1u) << file;
        }

        const ToolRun run = RunTool({"--codepage", codePage, "--all", "P/P.vbp"}, {dir.path(), std::nullopt});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(dir.read("P/" + c.file), kConverted);
        EXPECT_EQ(dir.read("P/Anfang.frm"), kConverted);
        EXPECT_FALSE(dir.exists("P/" + c.entry));

        const ToolRun restore = RunTool({"--codepage", codePage, "--restore", "P/P.vbp"}, {dir.path(), std::nullopt});
        EXPECT_EQ(restore.status, 0) << restore.err;
        EXPECT_EQ(dir.read("P/" + c.file), kMember);
    }
}

// The same file named twice, in two letter cases of a letter beyond ASCII,
// is converted and counted once.
TEST(LetterCaseProjects, OneFileUnderTwoLetterCasesCountsOnce) {
    TempFolder dir;
    const CodePage page(1251);
    dir.write("P/P.vbp", "Type=Exe\r\n" + kReference + "Form=" + page.fromUtf8("ФОРМА.frm") +
                             "\r\nForm=" + page.fromUtf8("форма.frm") + "\r\n");
    dir.write("P/Форма.frm", kMember);
    const ToolRun run = RunTool({"--codepage", "1251", "--all", "P/P.vbp"}, {dir.path(), std::nullopt});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind("1 Datei(en) wurde(n) aktualisiert.", 0), 0u) << run.out;
    EXPECT_EQ(dir.read("P/Форма.frm"), kConverted);
}

}  // namespace
}  // namespace tulvex::test
