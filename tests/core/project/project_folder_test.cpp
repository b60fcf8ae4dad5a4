// The projects below a folder, and operands with wildcards.
#include "project/project_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace tulvex {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

// The paths relative to the folder, with backslashes.
std::vector<std::string> Relative(const TempFolder& dir, const std::vector<std::string>& paths) {
    const std::string base = dir.internal("");
    std::vector<std::string> relative;
    for (const auto& path : paths) relative.push_back(path.substr(base.size()));
    return relative;
}

TEST(ProjectFolder, EveryProjectAndGroupBelowInPathOrder) {
    TempFolder dir;
    for (const char* file :
         {"b.vbp", "A/Z.VBP", "A/alles.vbg", "a2/x.Vbp", "A/Tief/Unten/u.vbp", "Ä/ä.vbp", "A/notes.txt", "A/frm.frm",
          "A/vbp", "_Backup/old.vbp", "A/_BACKUP/old.vbp", ".git/x.vbp", "A/.svn/x.vbp", "A/.hg/x.vbg", "A/CVS/x.vbp",
          "A/cvs/y.vbp", "A/.~tvx-0123-Z.vbp", "Gitter.git/in.vbp"})
        dir.write(file, "Type=Exe\r\n");
    fs::create_directory(dir.path() / "Leer.vbp");  // a folder, whatever its name
    const std::vector<std::string> expected{"A\\alles.vbg", "A\\Tief\\Unten\\u.vbp", "A\\Z.VBP", "a2\\x.Vbp",
                                            "b.vbp",        "Gitter.git\\in.vbp",    "Ä\\ä.vbp"};
    const std::string root = dir.internal("");
    EXPECT_EQ(Relative(dir, ProjectFilesBelow(root)), expected);
    EXPECT_EQ(Relative(dir, ProjectFilesBelow(root.substr(0, root.size() - 1))), expected) << "no final backslash";
}

#ifndef _WIN32
// A link to a project file counts (the run finds the file once anyway); a
// link to a folder is not entered, so that a link to a folder above cannot
// lead round for ever.
TEST(ProjectFolder, LinksToFilesCountLinksToFoldersAreNotEntered) {
    TempFolder dir;
    dir.write("Echt/e.vbp", "Type=Exe\r\n");
    fs::create_symlink("Echt/e.vbp", dir.path() / "Link.vbp");
    fs::create_symlink("Nirgends.vbp", dir.path() / "Tot.vbp");
    fs::create_directory_symlink(dir.path(), dir.path() / "Echt" / "Zurueck");
    EXPECT_EQ(Relative(dir, ProjectFilesBelow(dir.internal(""))),
              (std::vector<std::string>{"Echt\\e.vbp", "Link.vbp"}));
}
#endif

TEST(ProjectFolder, AFolderThatIsNotThereHoldsNothing) {
    TempFolder dir;
    dir.write("Datei.vbp", "Type=Exe\r\n");
    EXPECT_TRUE(ProjectFilesBelow(dir.internal("Fehlt")).empty());
    EXPECT_TRUE(ProjectFilesBelow(dir.internal("Datei.vbp")).empty());
}

TEST(ProjectFolder, WildcardsMatchEachComponentInAnyCase) {
    TempFolder dir;
    for (const char* file : {"Quellen/Kasse/Kasse.vbg", "Quellen/Lager/lager.VBG", "Quellen/Lager/Lager.vbp",
                             "Quellen/Notiz.vbg", "Quellen/.versteckt/v.vbg", "Andere/a.vbp"})
        dir.write(file, "x");
    const std::string root = dir.internal("");
    const struct {
        std::string pattern;
        std::vector<std::string> expected;
    } cases[] = {
        {"Quellen\\*\\*.vbg", {"Quellen\\Kasse\\Kasse.vbg", "Quellen\\Lager\\lager.VBG"}},
        {"Quellen\\Lager\\*.vb?", {"Quellen\\Lager\\lager.VBG", "Quellen\\Lager\\Lager.vbp"}},
        {"Quellen\\*\\*.VBG", {"Quellen\\Kasse\\Kasse.vbg", "Quellen\\Lager\\lager.VBG"}},
        {"*\\*.vbp", {"Andere\\a.vbp"}},
        {"Quellen\\K*e\\K?sse.vbg", {"Quellen\\Kasse\\Kasse.vbg"}},
        {"Quellen\\*.txt", {}},
        {"Fehlt\\*.vbp", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_TRUE(HasWildcards(c.pattern));
        std::vector<std::string> expected;
        for (const auto& e : c.expected) expected.push_back(root + e);
        EXPECT_EQ(ExpandWildcards(root + c.pattern), expected);
    }
    EXPECT_FALSE(HasWildcards("Quellen\\Kasse.vbg"));
}

}  // namespace
}  // namespace tulvex
