/*
 * Writes small group files into a temporary folder, reads them with ReadProjectGroup and checks
 * the projects that come back, in file order, with entry text, path, line number, start-up mark
 * and problem text. A project that cannot be found stays in the list and carries a problem, while
 * a file that lacks the group header or cannot be read ends in an exception. Tests that compare
 * whole lists go through ExpectProjects, which builds the wanted paths from the TempFolder, so the
 * group must lie in that same folder.
 */
#include "project/project_group.h"

#include <gtest/gtest.h>

#include "platform/paths.h"
#include "platform/run_error.h"
#include "support/corpus.h"
#include "support/error_of.h"
#include "support/temp_folder.h"

namespace tulvex {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

// One wanted project; a list of these must match the group in order and number. The entry is the
// text after trimming and decoding, so "  KASSE.VBP  " in the file is wanted as "KASSE.VBP".
struct Expected {
    std::string entry;
    std::string path;  // relative to the test folder, internal form; empty for drive and network paths
    int line;
    bool startup;
    // True asks for an empty problem text; false accepts whatever text is there, so a test that
    // cares for the wording checks it itself.
    bool found;
};

void ExpectProjects(const ProjectGroup& group, const TempFolder& dir, const std::vector<Expected>& expected) {
    // The loop indexes both lists with one counter, so their sizes must agree first. A mismatch
    // leaves this helper, not the test that called it.
    ASSERT_EQ(group.projects.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].entry);
        const GroupProject& p = group.projects[i];
        EXPECT_EQ(p.entry, expected[i].entry);
        // With no path given, the entry itself is wanted as the path: "C:\Projekte\Lager.vbp" must
        // come back unchanged, not joined to the group's folder.
        EXPECT_EQ(p.path, expected[i].path.empty() ? expected[i].entry : dir.internal(expected[i].path));
        EXPECT_EQ(p.line, expected[i].line);
        EXPECT_EQ(p.startup, expected[i].startup);
        EXPECT_EQ(p.problem.empty(), expected[i].found) << p.problem;
    }
}

// The same group written with every kind of line end: each line is one line.
TEST(ProjectGroup, EveryLineEndEndsALine) {
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"CR LF", "VBGROUP 5.0\r\nProject=A\\A.vbp\r\nStartupProject=B.vbp\r\n"},
        {"LF", "VBGROUP 5.0\nProject=A\\A.vbp\nStartupProject=B.vbp\n"},
        {"CR", "VBGROUP 5.0\rProject=A\\A.vbp\rStartupProject=B.vbp\r"},
        {"mixed, no final line end", "VBGROUP 5.0\r\nProject=A\\A.vbp\rStartupProject=B.vbp"},
        {"byte order mark", "\xEF\xBB\xBFVBGROUP 5.0\r\nProject=A\\A.vbp\r\nStartupProject=B.vbp\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        dir.write("G/A/A.vbp", "Type=Exe\r\n");
        dir.write("G/B.vbp", "Type=Exe\r\n");
        dir.write("G/Group.vbg", c.text);
        const ProjectGroup group = ReadProjectGroup(dir.internal("G\\Group.vbg"), "Group.vbg");
        EXPECT_EQ(group.folder, dir.internal("G\\"));
        ExpectProjects(group, dir, {{"A\\A.vbp", "G\\A\\A.vbp", 2, false, true}, {"B.vbp", "G\\B.vbp", 3, true, true}});
    }
}

// Entries take the forms member entries take, and are looked up the same way.
TEST(ProjectGroup, PathFormsAndMissingProjects) {
    TempFolder dir;
    dir.write("Work/Group/Sub/Sub.vbp", "");
    dir.write("Work/Other/Other.vbp", "");
    dir.write("Work/Group/Kasse.vbp", "");
    dir.write("Work/Group/Men\xC3\xBC.vbp", "");
    // Makes a folder named like a project; the entry "Folder.vbp" must then count as not found.
    dir.write("Work/Group/Folder.vbp/x", "");
    // The last three lines give no project: the key must start the line and match in letter case,
    // and other keys are passed over. The single byte FC must come out as the two UTF-8 bytes C3
    // BC.
    dir.write("Work/Group/Group.vbg",
              "VBGROUP 5.0\r\n"
              "Project=Sub\\Sub.vbp\r\n"
              "Project=..\\Other\\Other.vbp\r\n"
              "Project=  KASSE.VBP  \r\n"
              "Project=Men\xFC.vbp\r\n"
              "Project=C:\\Projekte\\Lager.vbp\r\n"
              "Project=\\\\server\\share\\Lager.vbp\r\n"
              "Project=Missing.vbp\r\n"
              "Project=Folder.vbp\r\n"
              "Project=\r\n"
              "project=Lower.vbp\r\n"
              " Project=Indented.vbp\r\n"
              "Type=Exe\r\n");
    const ProjectGroup group = ReadProjectGroup(dir.internal("Work\\Group\\Group.vbg"), "Group.vbg");
    // The path is the group's folder joined with the entry as written: ".." is not resolved, and
    // "KASSE.VBP" keeps its capitals though the file is Kasse.vbp. An empty entry leaves the bare
    // folder as path and counts as not found.
    ExpectProjects(group, dir,
                   {
                       {"Sub\\Sub.vbp", "Work\\Group\\Sub\\Sub.vbp", 2, false, true},
                       {"..\\Other\\Other.vbp", "Work\\Group\\..\\Other\\Other.vbp", 3, false, true},
                       {"KASSE.VBP", "Work\\Group\\KASSE.VBP", 4, false, true},
                       {"Men\xC3\xBC.vbp", "Work\\Group\\Men\xC3\xBC.vbp", 5, false, true},
                       // Names nothing on POSIX, nor on a Windows test machine.
                       {"C:\\Projekte\\Lager.vbp", "", 6, false, false},
                       {"\\\\server\\share\\Lager.vbp", "", 7, false, false},
                       {"Missing.vbp", "Work\\Group\\Missing.vbp", 8, false, false},
                       {"Folder.vbp", "Work\\Group\\Folder.vbp", 9, false, false},
                       {"", "Work\\Group\\", 10, false, false},
                   });
    EXPECT_EQ(group.projects[6].problem, "Projekt nicht gefunden: Group.vbg, Zeile 8: Missing.vbp");
    EXPECT_EQ(group.projects[8].problem, "Kein Projekt angegeben: Group.vbg, Zeile 10");
}

// A project named twice is one project, whatever the spelling that leads to
// the same file; the start-up mark stays with it.
TEST(ProjectGroup, DuplicatesCountOnce) {
    TempFolder dir;
    dir.write("G/A.vbp", "");
    dir.write("G/Sub/B.vbp", "");
    std::string links;
#ifndef _WIN32
    // A link to a project is that project (Wine cannot make links).
    fs::create_symlink("Sub/B.vbp", dir.path() / "G" / "Link.vbp");
    links = "Project=Link.vbp\r\n";
#endif
    dir.write("G/Group.vbg",
              "VBGROUP 5.0\r\n"
              "Project=A.vbp\r\n"
              "Project=Sub\\B.vbp\r\n"
              "StartupProject=a.VBP\r\n"
              "Project=A.vbp\r\n"
              "Project=Sub\\..\\A.vbp\r\n" +
                  links +
                  "Project=Gone.vbp\r\n"
                  "Project=Gone.vbp\r\n");
    const ProjectGroup group = ReadProjectGroup(dir.internal("G\\Group.vbg"), "Group.vbg");
    ExpectProjects(group, dir,
                   {{"A.vbp", "G\\A.vbp", 2, true, true},
                    {"Sub\\B.vbp", "G\\Sub\\B.vbp", 3, false, true},
                    {"Gone.vbp", "G\\Gone.vbp", links.empty() ? 7 : 8, false, false}});
}

TEST(ProjectGroup, AFileThatIsNoGroupNamesFileAndLine) {
    // The header must be the very first line and in capitals; an empty line before it is not
    // skipped.
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"a project file", "Type=Exe\r\nForm=Main.frm\r\n"},
        {"lower case", "vbgroup 5.0\r\nProject=A.vbp\r\n"},
        {"empty", ""},
        {"an empty first line", "\r\nVBGROUP 5.0\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        dir.write("Group.vbg", c.text);
        // The second argument differs from the real file name, which shows that the message quotes
        // it and not the path that was opened.
        try {
            ReadProjectGroup(dir.internal("Group.vbg"), "Gruppe/Group.vbg");
            ADD_FAILURE() << "no error";
        } catch (const GroupFileError& e) {
            EXPECT_STREQ(e.what(),
                         "Die Datei ist keine Projektgruppe (erwartet \"VBGROUP\"): Gruppe/Group.vbg, Zeile 1");
        }
    }
}

// A missing file gives 53, a folder with the group's name 75. Writing a file below Folder.vbg is
// what makes that folder.
TEST(ProjectGroup, AGroupThatCannotBeReadIsARunError) {
    TempFolder dir;
    EXPECT_EQ(test::ErrorOf([&] { ReadProjectGroup(dir.internal("Missing.vbg"), "Missing.vbg"); }), 53);
    dir.write("Folder.vbg/x", "");
    EXPECT_EQ(test::ErrorOf([&] { ReadProjectGroup(dir.internal("Folder.vbg"), "Folder.vbg"); }), 75);
}

TEST(ProjectGroup, GroupPathsEndInVbgInAnyCase) {
    // The ending decides: ".vbg" with nothing before it is a group path, while a blank after the
    // ending or a missing dot makes it none.
    const struct {
        const char* path;
        bool group;
    } cases[] = {{"a\\App.vbg", true}, {"App.VBG", true}, {".vbg", true},      {"App.vbp", false},
                 {"App.vbgx", false},  {"vbg", false},    {"App.vbg ", false}, {"", false}};
    for (const auto& c : cases) EXPECT_EQ(IsGroupPath(c.path), c.group) << c.path;
}

// The corpus' group: two projects in one folder, the start-up one last.
TEST(ProjectGroup, ReadsTheCorpusGroup) {
    TULVEX_REQUIRE_CORPUS();
    const fs::path file = test::CorpusRoot() / "axlabelplus" / "GrupoDesarrollo.vbg";
    const ProjectGroup group = ReadProjectGroup(InternalPath(file.string()), "GrupoDesarrollo.vbg");
    ASSERT_EQ(group.projects.size(), 2u);
    EXPECT_EQ(group.projects[0].entry, "axLabelPlus.vbp");
    EXPECT_FALSE(group.projects[0].startup);
    EXPECT_EQ(group.projects[1].entry, "VB6ProjectTest.vbp");
    EXPECT_TRUE(group.projects[1].startup);
    // An empty problem means that the entry was found in the corpus folder.
    for (const auto& p : group.projects) EXPECT_EQ(p.problem, "");
}

}  // namespace
}  // namespace tulvex
