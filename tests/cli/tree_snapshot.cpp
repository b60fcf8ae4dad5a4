/*
 * Turns a folder into a map from path to bytes, so that tests can compare what lies on disk before
 * and after a run. Snapshot reads the disk; the other functions work on its maps alone.
 */
#include "cli/tree_snapshot.h"

#include "conversion/run_record.h"
#include "platform/files.h"
#include "platform/text.h"
#include "support/temp_folder.h"

namespace tulvex::test {

namespace fs = std::filesystem;

Tree Snapshot(const fs::path& root) {
    Tree tree;
    // The iterator lists a symbolic link to a folder but does not enter it, so such a link becomes
    // a single folder entry.
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        // The record of the runs is the tool's bookkeeping beside the copies,
        // with tests of its own; the trees compare what the user works with.
        if (RunRecord::IsRecordName(entry.path().filename().string())) continue;
        const std::string relative = fs::relative(entry.path(), root).generic_string();
        tree[relative] = entry.is_directory() ? kFolderMark : ReadBytes(entry.path());
    }
    return tree;
}

std::string TreeDifference(const Tree& expected, const Tree& actual) {
    std::string report;
    // At most 400 bytes of each side are shown, so files that differ only further on print alike.
    for (const auto& [path, bytes] : expected) {
        const auto it = actual.find(path);
        if (it == actual.end())
            report += "missing: " + path + "\n";
        else if (it->second != bytes)
            report += "differs: " + path + "\n  expected: " + bytes.substr(0, 400) +
                      "\n  actual:   " + it->second.substr(0, 400) + "\n";
    }
    for (const auto& [path, bytes] : actual) {
        if (!expected.count(path)) report += "unexpected: " + path + "\n";
    }
    return report;
}

bool IsBackupCopy(const std::string& relative, const Tree& tree) {
    const fs::path path(relative);
    if (LowerCase(path.parent_path().filename().string()) != "_backup") return false;
    // A run's temporary file is no copy, whatever stands beside the folder.
    if (path.filename().string().starts_with(kTemporaryPrefix)) return false;
    // "Shop/_Backup/Kasse.frm" gives "Shop/Kasse.frm". An exact match decides alone, even when it
    // is a folder; the scan for another letter case runs only without one.
    const std::string original = (path.parent_path().parent_path() / path.filename()).generic_string();
    if (tree.count(original)) return tree.at(original) != kFolderMark;
    const std::string wanted = LowerCase(original);
    for (const auto& [other, bytes] : tree) {
        if (bytes != kFolderMark && LowerCase(other) == wanted) return true;
    }
    return false;
}

Tree WithoutBackups(const Tree& tree) {
    Tree kept;
    for (const auto& [path, bytes] : tree) {
        bool backup = false;
        for (const auto& part : fs::path(path)) backup = backup || LowerCase(part.string()) == "_backup";
        if (!backup) kept[path] = bytes;
    }
    return kept;
}

}  // namespace tulvex::test
