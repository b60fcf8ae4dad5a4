#include "conversion/restore_lines.h"

#include <algorithm>

#include "platform/files.h"
#include "platform/name_case.h"
#include "platform/run_error.h"
#include "platform/text.h"

namespace tulvex::restore {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// A name a copy may have: one step, nothing the system would read as a
// separator, a stream or the folder itself.
bool IsPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos && !IsAbsoluteEntry(name);
}

}  // namespace

std::string Shown(const std::string& path, const std::string& projectFolder) {
    return !projectFolder.empty() && path.starts_with(projectFolder) ? path.substr(projectFolder.size()) : path;
}

std::string PathKey(std::string_view path) {
    std::string key;
    std::size_t rootSteps = 0;  // steps that ".." never takes back
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        key = "\\\\";
        rootSteps = 2;  // server and share
    } else if (!path.empty() && IsSeparator(path[0])) {
        key = "\\";
    } else if (path.size() >= 2 && path[1] == ':') {
        rootSteps = 1;  // the drive
    }
    const bool rooted = !key.empty() || rootSteps > 0;
    std::vector<std::string_view> steps;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = start;
        while (end < path.size() && !IsSeparator(path[end])) ++end;
        const std::string_view step = path.substr(start, end - start);
        if (step == "..") {
            if (steps.size() > rootSteps && steps.back() != "..")
                steps.pop_back();
            else if (!rooted)
                steps.push_back(step);
        } else if (!step.empty() && step != ".") {
            steps.push_back(step);
        }
        start = end + 1;
    }
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (i > 0) key += '\\';
        key += steps[i];
    }
    return FoldedName(key);
}

std::optional<FileIdentity> IdentityOf(const std::string& path) {
    try {
        return Files().identity(path);
    } catch (const RunError&) {
        return std::nullopt;
    }
}

// The key of what a link finally names; empty when it cannot be found out.
std::string TargetKey(const std::string& path) {
    try {
        return PathKey(Files().finalTarget(path));
    } catch (const RunError&) {
        return {};
    }
}

// The part of a path up to its last separator of either kind.
std::string FolderPart(const std::string& path) {
    const std::size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

std::optional<RefusedLine> MapLine(const RecordedFile& line, ListedFiles& listed, const std::string& projectFolder,
                                   MappedLine& mapped) {
    auto refuse = [&](RefusedLine::Reason reason, const std::string& path) {
        return RefusedLine{reason, line.lineNumber, Shown(path, projectFolder)};
    };
    const bool project = line.kind == RecordedFile::Kind::Project;
    const int file = line.path.find('\0') != std::string::npos ? kNoFile : listed.find(line.path);
    if (project && file != kProjectFile) return refuse(RefusedLine::Reason::NotTheProjectFile, line.path);
    if (!project && file == kProjectFile) return refuse(RefusedLine::Reason::ProjectFileAsMember, line.path);
    if (file == kNoFile) return refuse(RefusedLine::Reason::NotInProject, line.path);
    mapped.file = file;
    mapped.path = project ? listed.projectPath() : listed[file].path;
    if (line.copy.empty()) return std::nullopt;

    // The copy: directly in the file's own backup folder (any of them, for a
    // file listed by several entries), under a name of one step, as a run
    // writes it (either separator ends the folder: to the system both are
    // one). Its folder is compared by key only, never looked up.
    const std::string folder = FolderPart(line.copy);
    const std::string name = line.copy.substr(folder.size());
    if (line.copy.find('\0') != std::string::npos || !IsPlainName(name))
        return refuse(RefusedLine::Reason::CopyOutsideBackup, line.copy);
    const std::vector<std::string> rootOnly = {listed.backupRoot()};
    const auto& folders = project ? rootOnly : listed[file].backupFolders;
    const std::string folderKey = PathKey(folder);
    const auto match = std::find_if(folders.begin(), folders.end(), [&](const std::string& backupFolder) {
        return PathKey(backupFolder) == folderKey;
    });
    if (match == folders.end()) return refuse(RefusedLine::Reason::CopyOutsideBackup, line.copy);
    mapped.copy = *match + name;
    if (RunRecord::IsRecordName(name) || listed.namesListedFile(mapped.copy))
        return refuse(RefusedLine::Reason::CopyIsNoCopy, line.copy);
    // Any other name in the folder may be this file's copy (a later run
    // keeps its own under a new one), but not the name under which a run
    // keeps another file's copy.
    const int owner = listed.copyOwner(mapped.copy);
    if (owner != kNoFile && owner != file) return refuse(RefusedLine::Reason::CopyOfAnotherFile, line.copy);
    return std::nullopt;
}
}  // namespace tulvex::restore
