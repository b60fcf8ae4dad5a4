/*
 * Checks how a project file is turned into the list of its member files, first line by line with
 * MemberEntryOfLine, then for whole files with ReadProjectMembers, which also gives the project's
 * folder. Entries keep file order, duplicates and empty texts, and come out as UTF-8 decoded from
 * the run's code page. The corpus test works out the wanted entries by a second, independent way
 * and compares them with the reader's.
 */
#include "project/project_reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "platform/codepage.h"
#include "platform/paths.h"
#include "platform/run_error.h"
#include "support/corpus.h"
#include "support/temp_folder.h"

namespace tulvex {
namespace {

using test::TempFolder;

TEST(ProjectReader, MemberLinesGiveTheirEntries) {
    // Keys count only at the start of the line and in this letter case. Module and Class entries
    // begin after the first "; ", semicolon and blank together: "Class=A; B; C.cls" gives "B;
    // C.cls". With no such pair the wanted entry is the line less its first character.
    struct Case {
        const char* line;
        bool member;
        const char* entry;
    } cases[] = {
        {"Form=Main.frm", true, "Main.frm"},
        {"UserControl=..\\Shared\\Bar.ctl", true, "..\\Shared\\Bar.ctl"},
        {"Module=Tools; Tools.bas", true, "Tools.bas"},
        {"Class=Parser; Lib\\Parser.cls", true, "Lib\\Parser.cls"},
        {"Form=  Main.frm   ", true, "Main.frm"},
        {"Form=", true, ""},
        {"Form=    ", true, ""},
        {"Module=Tools;Tools.bas", true, "odule=Tools;Tools.bas"},
        {"Class=A; B; C.cls", true, "B; C.cls"},
        {"form=Main.frm", false, ""},
        {" Form=Main.frm", false, ""},
        {"PropertyPage=Page.pag", false, ""},
        {"Reference=*\\G{00020430-0000-0000-C000-000000000046}#2.0#0#x; y", false, ""},
        {"Object={831FDD16-0C5C-11D2-A9FC-0000F8754DA1}#2.0#0; MSCOMCTL.OCX", false, ""},
        {"Form", false, ""},
        {"", false, ""},
        {"Form=Bot\xE3o.frm", true, "Botão.frm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        std::string entry;
        EXPECT_EQ(MemberEntryOfLine(c.line, entry), c.member);
        // For a line that is no member, the content of entry is left open, so nothing may rely on
        // it.
        if (c.member) {
            EXPECT_EQ(entry, c.entry);
        }
    }
}

TEST(ProjectReader, ReadsEntriesInFileOrderWithDuplicates) {
    TempFolder dir;
    // Mixes CR LF, LF, a lone CR and a last line without an end. "Form=" before the lone CR is a
    // member with an empty entry and keeps its place in the list; the Reference line gives none.
    dir.write("Demo.vbp",
              "Type=Exe\r\nForm=Zeta.frm\r\nModule=M; alpha.bas\r\nReference=x; y\r\nClass=C; Beta.cls\r\n"
              "Form=Zeta.frm\nForm=\rForm=last.frm");
    const auto project = ReadProjectMembers(dir.internal("Demo.vbp"));
    EXPECT_EQ(project.folder, dir.internal());
    EXPECT_EQ(project.entries,
              (std::vector<std::string>{"Zeta.frm", "alpha.bas", "Beta.cls", "Zeta.frm", "", "last.frm"}));
}

// A byte order mark in front of the first line is not part of it; anywhere
// else it is part of its line like any other bytes.
TEST(ProjectReader, AByteOrderMarkInFrontIsNoPartOfTheFirstLine) {
    const std::string bom = "\xEF\xBB\xBF";
    // One mark is taken off, and only at the start of the file. With two in front, the second
    // stays before "Form=", so the line no longer starts with a key and gives no entry.
    const struct {
        const char* what;
        std::string text;
        std::vector<std::string> entries;
    } cases[] = {
        {"member line first", bom + "Form=Main.frm\r\nModule=M; M.bas\r\n", {"Main.frm", "M.bas"}},
        {"member line first and only, no line end", bom + "Class=C; C.cls", {"C.cls"}},
        {"other line first", bom + "Type=Exe\r\nForm=Main.frm\r\n", {"Main.frm"}},
        {"on a later line", "Form=Main.frm\r\n" + bom + "Form=B.frm\r\n", {"Main.frm"}},
        {"twice in front", bom + bom + "Form=Main.frm\r\n", {}},
        {"only the mark", bom, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        dir.write("Demo.vbp", c.text);
        EXPECT_EQ(ReadProjectMembers(dir.internal("Demo.vbp")).entries, c.entries);
    }
}

TEST(ProjectReader, EmptyProjectGivesNoEntriesButAFolder) {
    TempFolder dir;
    dir.write("Empty.vbp", "");
    const auto project = ReadProjectMembers(dir.internal("Empty.vbp"));
    EXPECT_TRUE(project.entries.empty());
    // The folder comes from the path, not from the content, so an empty file has one too. A bare
    // file name gives an empty folder.
    EXPECT_EQ(project.folder, dir.internal());
    EXPECT_EQ(ProjectFolderOf("Demo.vbp"), "");
}

TEST(ProjectReader, AMissingProjectIsARunError) {
    TempFolder dir;
    try {
        ReadProjectMembers(dir.internal("missing.vbp"));
        FAIL() << "expected an error";
    } catch (const RunError& e) {
        EXPECT_EQ(e.number(), 53);
    }
}

// Every corpus project read in full: its member lines, found here with a
// regular expression over the raw bytes, are what the reader lists.
TEST(ProjectReader, ReadsEveryCorpusProject) {
    TULVEX_REQUIRE_CORPUS();
    const auto projects = test::CorpusProjects();
    ASSERT_FALSE(projects.empty());
    // Form and UserControl entries land in group 1, Module and Class entries in group 2, after the
    // first semicolon and its blank. The captures are lazy, so blanks at the end fall to the "[
    // ]*" behind them.
    const std::regex memberLine(R"(^(?:Form=|UserControl=)(.*?)[ ]*$|^(?:Module|Class)=[^;]*; (.*?)[ ]*$)");
    for (const auto& relative : projects) {
        SCOPED_TRACE(relative);
        const auto native = test::CorpusRoot() / relative;
        std::vector<std::string> expected;
        std::ifstream in(native, std::ios::binary);
        for (std::string line; std::getline(in, line);) {
            // The file is read as binary and split at LF, so a CR is still there; the pattern
            // would not match across it.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            std::smatch m;
            if (std::regex_match(line, m, memberLine)) {
                std::string entry = m[1].matched ? m[1].str() : m[2].str();
                // On an empty entry the search finds nothing and returns npos, and erasing up to
                // that is harmless: the entry stays empty.
                entry.erase(0, entry.find_first_not_of(' '));
                // No code page is set in this test, so the wanted texts hold for a run in
                // Windows-1252.
                expected.push_back(Cp1252ToUtf8(entry));
            }
        }
        const auto project = ReadProjectMembers(InternalPath(native.string()));
        EXPECT_EQ(project.entries, expected);
        // Appending an empty part gives the folder its final separator, which the reader's folder
        // carries as well.
        EXPECT_EQ(project.folder, InternalPath((native.parent_path() / "").string()));
    }
}

TEST(ProjectReader, EntriesAreDecodedFromTheRunsCodePage) {
    // The first line is split into two literals because a hex escape takes in the hex digits after
    // it: "be" of "bersicht" would become part of \xDC. In the 950 line the backslash after "Sub"
    // parts folder and name, while the next one is the second byte of 功, so decoding must come
    // before looking for folders.
    const struct {
        int codePage;
        const char* line;
        const char* entry;
    } cases[] = {
        {1252,
         "Form=\xDC"
         "bersicht.frm",
         "Übersicht.frm"},
        {1251, "Module=M; \xCC\xE5\xED\xFE.bas", "Меню.bas"},
        // The second byte of 表 is a backslash: no folder in this entry.
        {932, "Form=\x95\\\x8E\xA6.frm", "表示.frm"},
        {950, "Class=C; Sub\\\xA5\\\xAF\xE0.cls", "Sub\\功能.cls"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codePage);
        // Lives for one pass of the loop, and must be made before the line is read, since the
        // decoding depends on it.
        const RunCodePageScope scope(c.codePage);
        std::string entry;
        ASSERT_TRUE(MemberEntryOfLine(c.line, entry));
        EXPECT_EQ(entry, c.entry);
        EXPECT_EQ(NameOf(entry), NameOf(c.entry));
    }
}

}  // namespace
}  // namespace tulvex
