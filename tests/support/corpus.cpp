#include "support/corpus.h"

#include <algorithm>

namespace tulvex::test {

namespace fs = std::filesystem;

fs::path CorpusRoot() {
#ifdef _WIN32
    // Built on Linux, run under Wine: the Linux root is drive Z:.
    const fs::path root = std::string("Z:") + TULVEX_CORPUS_DIR;
#else
    const fs::path root = TULVEX_CORPUS_DIR;
#endif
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
    std::sort(projects.begin(), projects.end());
    return projects;
}

void CopyCorpus(const fs::path& target) {
    fs::copy(CorpusRoot(), target, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    fs::permissions(target, fs::perms::owner_all, fs::perm_options::add);
    for (const auto& entry : fs::recursive_directory_iterator(target)) {
        fs::permissions(entry.path(),
                        fs::perms::owner_read | fs::perms::owner_write |
                            (entry.is_directory() ? fs::perms::owner_exec : fs::perms::none),
                        fs::perm_options::add);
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
