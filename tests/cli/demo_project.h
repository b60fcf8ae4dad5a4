#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "cli/tree_snapshot.h"

namespace tulvex::test {

// A small project of our own with every kind of member the tool meets:
// a form with old names in its designer part and its code, a module in a
// sub-folder with LF line ends and no final line end, a class outside the
// project folder ("..\Shared\"), a form without old names in its code, and
// a form whose name is not ASCII (Windows-1252 in the project file, UTF-8 on
// disk). Its entries sort differently with and without letter case
// ("lib\Tools.bas" before "Main.frm"). Laid out below `root` as Demo/... and
// Shared/....
class DemoProject {
public:
    explicit DemoProject(const std::filesystem::path& root);

    // The project file's native path.
    std::string project() const { return (m_root / "Demo" / "Demo.vbp").string(); }
    const std::filesystem::path& root() const { return m_root; }

    // The entries in the order the wizard lists them.
    static std::vector<std::string> ListedEntries();

    // The tree (relative to root) as written.
    Tree original() const { return m_original; }
    // The tree after a run that ticked `members` (entries as listed; all of
    // them when empty), with or without backups.
    Tree converted(const std::vector<std::string>& members, bool backups) const;

private:
    std::filesystem::path m_root;
    Tree m_original;
};

}  // namespace tulvex::test
