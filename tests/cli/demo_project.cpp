/*
 * Lays out a small Visual Basic project on disk and works out the tree that a conversion run
 * should leave behind. One table holds each member's listed name, its paths and its bytes before
 * and after. The constructor records and writes the starting tree from it, and converted() applies
 * the expected changes to a copy of that tree. A new member needs both a row in the table and a
 * line in kMembers.
 */
#include "cli/demo_project.h"

#include <algorithm>

#include "support/temp_folder.h"
#include "support/reference_line.h"

namespace tulvex::test {

namespace fs = std::filesystem;

namespace {

const std::string kStdole =
    "Reference=*\\G{00020430-0000-0000-C000-000000000046}#2.0#0#C:\\Windows\\System32\\stdole2.tlb#OLE Automation\r\n";
const std::string kOldReference =
    "Reference=*\\G{11111111-2222-3333-4444-555555555555}#1.0#0#C:\\Alt\\TULVEX.DLL#Tulvex 1.0\r\n";
const std::string kNewReference = kNewReferenceLine + "\r\n";
// The literal is cut after \xDC because the "b" and "e" that follow are hex digits and would be
// read as part of the escape.
const std::string kMembers =
    "Form=Main.frm\r\n"
    "Module=Tools; lib\\Tools.bas\r\n"
    "Class=Parser; ..\\Shared\\Parser.cls\r\n"
    "Form=Plain.frm\r\n"
    "Form=\xDC"
    "bersicht.frm\r\n"
    "Startup=\"Main\"\r\n";

struct Member {
    std::string entry;   // as listed
    std::string file;    // below root
    std::string backup;  // its copy below root
    std::string before;
    std::string after;  // == before: no old name in its code part
};

const std::vector<Member>& Members() {
    static const std::vector<Member> members = {
        {"..\\Shared\\Parser.cls", "Shared/Parser.cls", "Shared/_Backup/Parser.cls",
         "VERSION 1.0 CLASS\r\nBEGIN\r\nEND\r\nAttribute VB_Name = \"Parser\"\r\n' Men\xFC: tulvex.popup\r\n",
         "VERSION 1.0 CLASS\r\nBEGIN\r\nEND\r\nAttribute VB_Name = \"Parser\"\r\n' Men\xFC: Tulvex2.PopUp\r\n"},
        {"lib\\Tools.bas", "Demo/lib/Tools.bas", "Demo/lib/_Backup/Tools.bas",
         "Attribute VB_Name = \"Tools\"\nPublic Sub Show(m)\n    m.Style = Tulvex.TulvexMenuStyle + 1\nEnd Sub",
         "Attribute VB_Name = \"Tools\"\r\nPublic Sub Show(m)\r\n    m.Style = Tulvex2.TulvexMenuStyle + 1\r\nEnd "
         "Sub\r\n"},
        {"Main.frm", "Demo/Main.frm", "Demo/_Backup/Main.frm",
         "VERSION 5.00\r\nBegin VB.Form Main\r\n   Caption         =   \"Tulvex.PopUp\"\r\nEnd\r\n"
         "Attribute VB_Name = \"Main\"\r\nPrivate Sub Form_Load()\r\n    TULVEX.init Me\r\n"
         "    Debug.Print tulvex.Version\r\nEnd Sub\r\n",
         "VERSION 5.00\r\nBegin VB.Form Main\r\n   Caption         =   \"Tulvex.PopUp\"\r\nEnd\r\n"
         "Attribute VB_Name = \"Main\"\r\nPrivate Sub Form_Load()\r\n    Tulvex2.Init Me\r\n"
         "    Debug.Print Tulvex2.Version\r\nEnd Sub\r\n"},
        {"Plain.frm", "Demo/Plain.frm", "Demo/_Backup/Plain.frm",
         "Begin VB.Form Plain\r\n   Tag = \"Tulvex.PopUp\"\r\nEnd\r\nAttribute VB_Name = \"Plain\"\r\nSub X()\r\nEnd "
         "Sub\r\n",
         "Begin VB.Form Plain\r\n   Tag = \"Tulvex.PopUp\"\r\nEnd\r\nAttribute VB_Name = \"Plain\"\r\nSub X()\r\nEnd "
         "Sub\r\n"},
        {"\xC3\x9C"
         "bersicht.frm",
         "Demo/\xC3\x9C"
         "bersicht.frm",
         "Demo/_Backup/\xC3\x9C"
         "bersicht.frm",
         "Attribute VB_Name = \"Uebersicht\"\r\nSub Y(): TULVEX.POPUP: End Sub\r\n",
         "Attribute VB_Name = \"Uebersicht\"\r\nSub Y(): Tulvex2.PopUp: End Sub\r\n"},
    };
    return members;
}

}  // namespace

DemoProject::DemoProject(const fs::path& root) : m_root(root) {
    fs::create_directories(root / "Demo" / "lib");
    fs::create_directories(root / "Shared");
    m_original["Demo"] = kFolderMark;
    m_original["Demo/lib"] = kFolderMark;
    m_original["Shared"] = kFolderMark;
    m_original["Demo/Demo.vbp"] = "Type=Exe\r\n" + kStdole + kOldReference + kMembers;
    for (const auto& m : Members()) m_original[m.file] = m.before;
    // Folder marks are entries in the tree but not files; their folders were created above.
    for (const auto& [path, bytes] : m_original)
        if (bytes != kFolderMark) WriteBytes(root / path, bytes);
}

std::vector<std::string> DemoProject::ListedEntries() {
    std::vector<std::string> entries;
    for (const auto& m : Members()) entries.push_back(m.entry);
    return entries;
}

Tree DemoProject::converted(const std::vector<std::string>& members, bool backups) const {
    Tree tree = m_original;
    auto ticked = [&](const std::string& entry) {
        return members.empty() || std::find(members.begin(), members.end(), entry) != members.end();
    };
    // A full selection is recognised by its count, so the entries passed must be distinct names
    // from the list.
    const bool all = members.empty() || members.size() == Members().size();
    // The folder beside the project file is expected even in a run without backups.
    tree["Demo/_Backup"] = kFolderMark;
    if (backups) tree["Demo/_Backup/Demo.vbp"] = m_original.at("Demo/Demo.vbp");
    // The old reference goes only when all members are converted. Ticking Main.frm alone leaves
    // the new line followed by the old one, because the other members may still use it. The
    // rewritten file also ends with an extra empty line.
    tree["Demo/Demo.vbp"] = "Type=Exe\r\n" + kStdole + kNewReference + (all ? "" : kOldReference) + kMembers + "\r\n";
    for (const auto& m : Members()) {
        if (!ticked(m.entry)) continue;
        tree[m.file] = m.after;
        if (!backups) continue;
        // The backup folder is expected for each ticked member, but a copy only where the text
        // changes: Plain.frm alone gives Demo/_Backup without a Plain.frm in it. The generic form
        // keeps forward slashes, as in the other keys.
        tree[fs::path(m.backup).parent_path().generic_string()] = kFolderMark;
        if (m.after != m.before) tree[m.backup] = m.before;
    }
    return tree;
}

}  // namespace tulvex::test
