#include "project/project_folder.h"

#include <algorithm>
#include <string_view>

#include "platform/file_system.h"
#include "platform/files.h"
#include "platform/list_order.h"
#include "platform/run_error.h"
#include "platform/text.h"

namespace tulvex {

namespace {

bool IsSkippedFolder(const std::string& name) {
    const std::string lower = LowerCase(name);
    return lower == "_backup" || lower == ".git" || lower == ".svn" || lower == ".hg" || lower == "cvs";
}

bool IsProjectName(const std::string& name) {
    if (name.starts_with(kTemporaryPrefix)) return false;
    const std::string extension = LowerCase(Right(name, 4));
    return extension == ".vbp" || extension == ".vbg";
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

void Walk(const std::string& folder, std::vector<std::string>& found) {
    std::vector<FolderEntry> entries;
    try {
        entries = SortedEntries(folder);
    } catch (const RunError&) {
        return;
    }
    // Files before sub-folders' contents would break path order: each name
    // in turn, a folder's contents where its name stands.
    for (const FolderEntry& entry : entries) {
        const std::string path = folder + entry.name;
        const EntryKind kind = Files().entryKind(path, Links::Kept);
        if (kind == EntryKind::Folder) {
            if (!IsSkippedFolder(entry.name)) Walk(path + "\\", found);
        } else if (IsProjectName(entry.name)) {
            if (kind == EntryKind::File ||
                (kind == EntryKind::Link && Files().entryKind(path, Links::Followed) == EntryKind::File))
                found.push_back(path);
        }
    }
}

// "*" any run of characters, "?" one, letters in any ASCII case.
bool Matches(std::string_view pattern, std::string_view name) {
    std::size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || LowerAscii(pattern[p]) == LowerAscii(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

}  // namespace

std::vector<std::string> ProjectFilesBelow(const std::string& folder) {
    std::vector<std::string> found;
    Walk(WithBackslash(folder), found);
    return found;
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
