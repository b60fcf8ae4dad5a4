#include "project/project_folder.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/codepage.h"
#include "platform/file_system.h"
#include "platform/files.h"
#include "project/list_order.h"
#include "platform/name_case.h"
#include "platform/run_error.h"
#include "platform/text.h"

namespace tulvex {

namespace {

namespace fs = std::filesystem;

bool IsSkippedFolder(const std::string& name) {
    if (IsBackupFolderName(name)) return true;
    const std::string folded = FoldedName(name);
    return folded == ".GIT" || folded == ".SVN" || folded == ".HG" || folded == "CVS";
}

bool IsProjectName(const std::string& name) {
    if (name.starts_with(kTemporaryPrefix)) return false;
    const std::string extension = FoldedName(Right(name, 4));
    return extension == ".VBP" || extension == ".VBG";
}

std::string WithBackslash(const std::string& folder) {
    return folder.empty() || folder.ends_with('\\') ? folder : folder + "\\";
}

// The names of one folder in list order.
std::vector<FolderEntry> SortedEntries(const std::string& folder) {
    std::vector<FolderEntry> entries = Files().folderEntries(folder);
    std::stable_sort(entries.begin(), entries.end(),
                     [](const FolderEntry& a, const FolderEntry& b) { return ListLess(a.name, b.name); });
    return entries;
}

PassedOver Unreadable(std::string path, bool folder, int number) {
    if (path.size() > 1 && path.ends_with('\\')) path.pop_back();
    return {path, folder, PassedOver::Reason::Unreadable, number, ErrorDescription(number)};
}

// Whether a "_Backup" folder holds what the walk would otherwise have taken
// for a project: then it says that it passed them over.
bool HoldsProjectFiles(const std::string& folder) {
    try {
        for (const FolderEntry& entry : Files().folderEntries(folder))
            if (IsProjectName(entry.name)) return true;
    } catch (const RunError&) {
        // Not entered either way.
    }
    return false;
}

// Why a name that looks like a project file cannot be read as one: the
// error opening it meets (a link to nothing, a target that may not be
// reached, a pipe); 0 when it can be read after all.
int ProjectFileProblem(const std::string& path) {
    try {
        Files().openRead(path);
    } catch (const RunError& error) {
        return error.number();
    }
    return 0;
}

// A folder whose names can be listed but not looked at: every name of it is
// missing. Asked again, so that names that merely went away in the meantime
// (another run's temporary files) do not count. The error a look at a name
// meets says why: read without search permission (70), or a path too long
// for the system (52, as the file layer gives that). 0 when it can be looked at.
int SearchProblem(const std::string& folder, std::size_t listed, std::size_t missing) {
    if (listed == 0 || missing < listed) return 0;
    try {
        const std::vector<FolderEntry> again = Files().folderEntries(folder);
        if (again.empty() || Files().entryKind(folder + again.front().name, Links::Kept) != EntryKind::Missing)
            return 0;
        Files().fileLength(folder + again.front().name);
    } catch (const RunError& error) {
        if (error.number() != err::FileNotFound && error.number() != err::PathNotFound) return error.number();
    }
    return err::PermissionDenied;
}

void Walk(const std::string& folder, FolderWalk& walk) {
    std::vector<FolderEntry> entries;
    try {
        entries = SortedEntries(folder);
    } catch (const RunError& error) {
        walk.passedOver.push_back(Unreadable(folder, true, error.number()));
        return;
    }
    // Files before sub-folders' contents would break path order: each name
    // in turn, a folder's contents where its name stands.
    std::size_t missing = 0;
    for (const FolderEntry& entry : entries) {
        const std::string path = folder + entry.name;
        const EntryKind kind = Files().entryKind(path, Links::Kept);
        if (kind == EntryKind::Missing) {
            ++missing;
            continue;
        }
        if (kind == EntryKind::Folder) {
            if (!IsSkippedFolder(entry.name)) {
                Walk(path + "\\", walk);
            } else if (IsBackupFolderName(entry.name) && HoldsProjectFiles(path + "\\")) {
                walk.passedOver.push_back({path, true, PassedOver::Reason::BackupFolder, 0, {}});
            }
            continue;
        }
        if (!IsProjectName(entry.name)) continue;
        const EntryKind target = kind == EntryKind::Link ? Files().entryKind(path, Links::Followed) : kind;
        if (target == EntryKind::File) {
            walk.projects.push_back(path);
        } else if (target != EntryKind::Folder) {
            // A link to a folder is not entered, whatever its name; anything
            // else under a project's name is one that cannot be read.
            if (const int problem = ProjectFileProblem(path))
                walk.passedOver.push_back(Unreadable(path, false, problem));
        }
    }
    if (const int problem = SearchProblem(folder, entries.size(), missing))
        walk.passedOver.push_back(Unreadable(folder, true, problem));
}

// The characters of a name with their letter case folded, one per element:
// "?" stands for one character, not for one byte of it. A byte that is no
// UTF-8 stands for itself, above every character.
std::u32string FoldedCharacters(std::string_view text) {
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        char32_t c = 0;
        out += NextUtf8(text, i, c) ? FoldedLetter(c) : 0x110000 + byte;
    }
    return out;
}

// "*" any run of characters, "?" one, letters in any case as Windows folds them.
bool Matches(std::string_view patternText, std::string_view nameText) {
    const std::u32string pattern = FoldedCharacters(patternText);
    const std::u32string name = FoldedCharacters(nameText);
    std::size_t p = 0, n = 0, star = std::u32string::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == U'?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == U'*') {
            star = p++;
            resume = n;
        } else if (star != std::u32string::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == U'*') ++p;
    return p == pattern.size();
}

}  // namespace

FolderWalk WalkProjectFolder(const std::string& folder) {
    FolderWalk walk;
    const std::string start = WithBackslash(folder);
    // A folder that is not there, or no folder, holds nothing; one that is
    // there but cannot be read is named.
    if (Files().entryKind(start.empty() ? std::string(".") : folder, Links::Followed) != EntryKind::Folder) return walk;
    Walk(start, walk);
    return walk;
}

std::vector<std::string> ProjectFilesBelow(const std::string& folder) { return WalkProjectFolder(folder).projects; }

bool IsBackupFolderName(std::string_view name) {
    static const std::string folded = FoldedName(kBackupFolderName);
    return FoldedName(name) == folded;
}

std::string BackupFolderAround(const std::string& nativePath) {
    const fs::path given(std::u8string(nativePath.begin(), nativePath.end()));
    std::error_code ec;
    const fs::path absolute = fs::absolute(given, ec).lexically_normal();
    if (ec) return {};
    const auto around = [](const fs::path& path) {
        fs::path upTo;
        fs::path found;
        for (const fs::path& component : path) {
            upTo /= component;
            const std::u8string name = component.u8string();
            if (IsBackupFolderName(std::string(name.begin(), name.end()))) found = upTo;
        }
        const std::u8string text = found.u8string();
        return std::string(text.begin(), text.end());
    };
    if (std::string found = around(absolute); !found.empty()) return found;
    // Through links too: "_Backup" is the tool's own, whatever leads there.
    const fs::path resolved = fs::weakly_canonical(absolute, ec);
    return ec ? std::string() : around(resolved);
}

bool HasWildcards(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

std::vector<std::string> ExpandWildcards(const std::string& pattern) {
    // Component by component: the paths so far, each component either taken
    // as it stands or matched against the names of every path so far.
    std::vector<std::string> paths{""};
    std::size_t start = 0;
    while (start <= pattern.size()) {
        const std::size_t end = std::min(pattern.find('\\', start), pattern.size());
        const std::string component = pattern.substr(start, end - start);
        const bool last = end == pattern.size();
        std::vector<std::string> next;
        for (const std::string& path : paths) {
            if (!HasWildcards(component)) {
                next.push_back(path + component + (last ? "" : "\\"));
                continue;
            }
            std::vector<FolderEntry> entries;
            try {
                entries = SortedEntries(path);
            } catch (const RunError&) {
                continue;
            }
            for (const FolderEntry& entry : entries) {
                if (entry.hidden || !Matches(component, entry.name)) continue;
                const std::string matched = path + entry.name;
                if (!last && Files().entryKind(matched, Links::Followed) != EntryKind::Folder) continue;
                next.push_back(matched + (last ? "" : "\\"));
            }
        }
        paths = std::move(next);
        if (last) break;
        start = end + 1;
    }
    return paths;
}

}  // namespace tulvex
