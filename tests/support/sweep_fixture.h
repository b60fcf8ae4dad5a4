#pragma once

// The project that the fault and kill sweeps convert again and again: six
// members in the project folder and in a sub-folder, one unchanged, one
// without a final line end, one larger than the file layer's read block, and
// a read-only one without old names, so that a clean run completes. Kept in
// this header alone so that each sweep's program takes it without a library.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "conversion/run_record.h"
#include "platform/sha256.h"
#include "support/temp_folder.h"
#include "support/reference_line.h"

namespace tulvex::test {

struct SweepMember {
    std::string entry;     // as listed
    std::string relative;  // below the project folder, native separators
    std::string original;
    std::string converted;
    bool readOnly = false;
};

inline std::string SweepLines(const std::vector<std::string>& lines, bool finalLineEnd = true) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        text += lines[i];
        if (i + 1 < lines.size() || finalLineEnd) text += "\r\n";
    }
    return text;
}

// A member larger than the file layer's read block, old names here and there.
inline SweepMember SweepBigMember() {
    std::vector<std::string> before{"VERSION 5.00", "Begin VB.Form Big", "End", "Attribute VB_Name = \"Big\""};
    std::vector<std::string> after = before;
    for (int i = 0; i < 8000; ++i) {
        const bool named = i % 20 == 0;
        before.push_back(named ? "    TULVEX.PopUp " + std::to_string(i)
                               : "    x = x + " + std::to_string(i) + " ' padding");
        after.push_back(named ? "    Tulvex2.PopUp " + std::to_string(i) : before.back());
    }
    return {"Sub\\big.frm", "Sub/big.frm", SweepLines(before), SweepLines(after)};
}

inline std::vector<SweepMember> SweepMembers() {
    return {
        {"a.frm", "a.frm",
         SweepLines({"VERSION 5.00", "Begin VB.Form A", "  Caption = \"Tulvex.Init\"", "End",
                     "Attribute VB_Name = \"A\"", "Sub Go(): tulvex.init: Tulvex.Version: End Sub"}),
         SweepLines({"VERSION 5.00", "Begin VB.Form A", "  Caption = \"Tulvex.Init\"", "End",
                     "Attribute VB_Name = \"A\"", "Sub Go(): Tulvex2.Init: Tulvex2.Version: End Sub"})},
        {"Sub\\b.bas", "Sub/b.bas", SweepLines({"Attribute VB_Name = \"B\"", "Dim s As Tulvex.TulvexMenuStyle"}),
         SweepLines({"Attribute VB_Name = \"B\"", "Dim s As Tulvex2.TulvexMenuStyle"})},
        {"clean.cls", "clean.cls", SweepLines({"Attribute VB_Name = \"Clean\"", "Private x As Long"}),
         SweepLines({"Attribute VB_Name = \"Clean\"", "Private x As Long"})},
        {"noend.bas", "noend.bas", SweepLines({"Attribute VB_Name = \"NoEnd\"", "Tulvex.PopUp 1"}, false),
         SweepLines({"Attribute VB_Name = \"NoEnd\"", "Tulvex2.PopUp 1"})},
        SweepBigMember(),
        {"readonly.bas", "readonly.bas", SweepLines({"Attribute VB_Name = \"RO\"", "Const Z = 1"}),
         SweepLines({"Attribute VB_Name = \"RO\"", "Const Z = 1"}), true},
    };
}

// The project file "Demo.vbp": its text before and after a run that converts
// every member, and with both references, as a partial restore leaves it.
struct SweepProject {
    std::string original;
    std::string converted;
    std::string bothReferences = {};
};

// Writes "Demo.vbp" and the members below `dir`.
inline SweepProject WriteSweepFixture(const TempFolder& dir, const std::vector<SweepMember>& members) {
    std::string text = "Type=Exe\r\n" + kOldReferenceLine + "\r\n";
    for (const auto& m : members) text += "Form=" + m.entry + "\r\n";
    dir.write("Demo.vbp", text);
    for (const auto& m : members) {
        const auto file = dir.write(m.relative, m.original);
        if (m.readOnly) MakeReadOnly(file);
    }
    std::string converted = text;
    converted.replace(converted.find(kOldReferenceLine), kOldReferenceLine.size(), kNewReferenceLine);
    std::string both = text;
    both.insert(both.find(kOldReferenceLine), kNewReferenceLine + "\r\n");
    return {text, converted + "\r\n", both + "\r\n"};
}

// Where a run keeps the backup copy of a member.
inline std::filesystem::path SweepBackupCopy(const TempFolder& dir, const SweepMember& member) {
    const std::filesystem::path file = dir.path() / member.relative;
    return file.parent_path() / "_Backup" / file.filename();
}

// Whether a file name is one of the hidden temporary files of the file layer
// (".~tvx-" + name); the record of the runs shares the prefix but is none.
inline bool IsTemporaryName(const std::string& name) {
    return name.rfind(".~tvx-", 0) == 0 && !RunRecord::IsRecordName(name);
}

// What the record of the runs in `dir` says that is not so on disk: each
// file it names as converted (with a hash) must hold that content. Empty when
// all agrees, or when there is no record. After a restore that failed, whose
// record could not be written, a file may be its original already
// (`restoreMayLag`): the next restore finds that by the hash.
inline std::string RecordDisagreements(const TempFolder& dir, bool restoreMayLag = false) {
    std::string found;
    const RunRecord record = RunRecord::Load(dir.internal("_Backup\\.~tvx-protokoll-Demo.vbp.txt"), dir.internal());
    for (const auto& line : record.files()) {
        if (line.state != RecordedFile::State::Converted || line.convertedHash.empty()) continue;
        std::string relative = line.path.substr(dir.internal().size());
        std::replace(relative.begin(), relative.end(), '\\', '/');
        const std::string now = dir.exists(relative) ? Sha256Hex(dir.read(relative)) : std::string();
        if (now != line.convertedHash && !(restoreMayLag && now == line.originalHash))
            found += relative + " is not what the record says\n";
    }
    return found;
}

// The hidden temporary files of the file layer below `root`.
inline std::vector<std::filesystem::path> TemporaryFilesBelow(const std::filesystem::path& root) {
    std::vector<std::filesystem::path> found;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root))
        if (IsTemporaryName(e.path().filename().string())) found.push_back(e.path());
    return found;
}

// The rewriter's temporary files ("~form.tmp") below `root`.
inline std::vector<std::filesystem::path> RewriterFilesBelow(const std::filesystem::path& root) {
    std::vector<std::filesystem::path> found;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root))
        if (e.path().filename() == "~form.tmp") found.push_back(e.path());
    return found;
}

// Copies the files below `from` into the empty folder `to`, to run a restore
// on a copy. The target is made by the copy itself: MinGW's
// std::filesystem takes two files without inode numbers for the same one and
// refuses to copy into an existing folder.
inline void CopyFolderInto(const std::filesystem::path& from, const TempFolder& to) {
    std::filesystem::remove(to.path());
    std::filesystem::copy(from, to.path(), std::filesystem::copy_options::recursive);
}

}  // namespace tulvex::test
