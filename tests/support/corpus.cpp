/*
 * Finds a folder of VB6 projects and makes copies of it that tests can change. PrepareCorpus
 * copies the tree, reads each project's member list, then edits the projects and every other
 * member; the edits go to the copy. CorpusListOrders stands apart, as fixed data to compare
 * against.
 */
#include "support/corpus.h"

#include <algorithm>
#include <set>

#include "platform/paths.h"
#include "project/project_reader.h"
#include "support/reference_line.h"
#include "support/temp_folder.h"

namespace tulvex::test {

namespace fs = std::filesystem;

fs::path CorpusRoot() {
#ifdef _WIN32
    // Built on Linux, run under Wine: the Linux root is drive Z:.
    const fs::path root = std::string("Z:") + TULVEX_CORPUS_DIR;
#else
    const fs::path root = TULVEX_CORPUS_DIR;
#endif
    // With the error code, a missing folder gives false instead of an exception.
    std::error_code ec;
    return fs::is_directory(root, ec) ? root : fs::path();
}

std::vector<std::string> CorpusProjects() {
    std::vector<std::string> projects;
    const fs::path root = CorpusRoot();
    if (root.empty()) return projects;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file() && entry.path().extension() == ".vbp")
            projects.push_back(fs::relative(entry.path(), root).string());
    }
    // Directory iteration has no specified order; sorting makes runs repeatable.
    std::sort(projects.begin(), projects.end());
    return projects;
}

void CopyCorpus(const fs::path& target) {
    fs::copy(CorpusRoot(), target, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    // The iterator below does not visit target itself, so it is handled here.
    fs::permissions(target, fs::perms::owner_all, fs::perm_options::add);
    for (const auto& entry : fs::recursive_directory_iterator(target)) {
        fs::permissions(entry.path(),
                        fs::perms::owner_read | fs::perms::owner_write |
                            (entry.is_directory() ? fs::perms::owner_exec : fs::perms::none),
                        fs::perm_options::add);
    }
}

std::string LineEndOf(const std::string& text) {
    const std::size_t at = text.find_first_of("\r\n");
    if (at == std::string::npos) return "\r\n";
    // A CR as the very last character compares unequal to CR LF, so such a text gives a single CR.
    return text.compare(at, 2, "\r\n") == 0 ? "\r\n" : text.substr(at, 1);
}

void PrepareCorpus(const fs::path& root) {
    CopyCorpus(root);
    // A set, so that a file shared by several projects is edited once, and the order does not
    // depend on which project names it.
    std::set<fs::path> members;
    for (const auto& project : CorpusProjects()) {
        const fs::path vbp = root / project;
        const std::string internal = InternalPath(vbp.string());
        for (const auto& entry : ReadProjectMembers(internal).entries) {
            std::string relative = entry;
            std::replace(relative.begin(), relative.end(), '\\', '/');
            // Without normalizing, a path with ".." and the direct path to the same file would
            // count as two members.
            members.insert((vbp.parent_path() / relative).lexically_normal());
        }
        std::string text = ReadBytes(vbp);
        const std::string end = LineEndOf(text);
        const std::size_t firstLine = text.find(end) + end.size();
        text.insert(firstLine, kOldReferenceLine + end);
        WriteBytes(vbp, text);
    }
    // Flipped before each use, so the second, fourth and so on are edited; a member missing on
    // disk still takes its turn.
    bool insert = true;
    for (const auto& member : members) {
        insert = !insert;
        if (!insert || !fs::exists(member)) continue;
        std::string text = ReadBytes(member);
        const std::size_t code = text.find("Attribute VB_Name");
        // A failed ASSERT returns from this function only, leaving the later members unedited; the
        // caller runs on.
        ASSERT_NE(code, std::string::npos) << member;
        const std::string end = LineEndOf(text);
        const std::size_t next = text.find(end, code) + end.size();
        // The leading apostrophe makes the line a VB comment, so the old names stand in text that
        // is not code.
        text.insert(next, "' Tulvex.PopUp Me, TULVEX.init: x = tulvex.Version + Tulvex.TulvexMenuStyle" + end);
        WriteBytes(member, text);
    }
}

const std::vector<std::pair<std::string, std::vector<std::string>>>& CorpusListOrders() {
    static const std::vector<std::pair<std::string, std::vector<std::string>>> orders = {
        {"activepack/ActiveDate/ActiveDate.vbp",
         {"..\\Common\\About.frm", "ActiveDate.bas", "ActiveDate.ctl", "ActiveDate.frm"}},
        {"activepack/ActiveDate/Example/Project1.vbp", {"Form1.frm"}},
        {"axlabelplus/Proyecto1.vbp", {"axLabelPlus.ctl", "Form1.frm"}},
        {"axlabelplus/VB6ProjectTest.vbp", {"Form1.frm", "Form2.frm"}},
        {"axlabelplus/axLabelPlus.vbp", {"axLabelPlus.ctl"}},
        {"olimilo/List_GenericNLinq/PGenericListNLinq.vbp",
         {"..\\Err_CorrectErrorHandling\\Modules\\MErr.bas", "..\\Math\\Modules\\MMath.bas",
          "..\\Ptr_Pointers\\Modules\\MPtr.bas", "Classes\\Deque.cls", "Classes\\lambdas.cls", "Classes\\List.cls",
          "Classes\\Person.cls", "Classes\\Queue.cls", "Classes\\Stack.cls", "Classes\\VBListBox.cls",
          "Forms\\Form1.frm", "Modules\\MNew.bas", "Modules\\MUdt.bas"}},
        {"tannerhelland-mapeditor/Map Editor.vbp",
         {"Declarations.bas", "FrmResize.frm", "Main Editor.frm", "pdOpenSaveDialog.cls", "Subs.bas"}},
    };
    return orders;
}

}  // namespace tulvex::test
