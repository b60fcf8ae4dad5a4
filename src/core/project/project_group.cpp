/*
 * Reads a project group file into a list of distinct projects. The first line must carry the
 * signature; each later line goes through ProjectEntryOfLine, and a recognised entry is resolved
 * against the group's folder and looked up on disk. A bad signature throws, while an empty or
 * unfound entry only leaves a problem text on its project.
 */
#include "project/project_group.h"

#include <optional>
#include <unordered_map>

#include "platform/codepage.h"
#include "platform/file_system.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/paths.h"
#include "platform/run_error.h"
#include "platform/text.h"

namespace tulvex {

namespace {

std::string Where(const std::string& shownName, int line) { return shownName + ", Zeile " + Str(line); }

// The entry of a "Project=" or "StartupProject=" line; matched exactly, as
// the member lines of a project file are.
bool ProjectEntryOfLine(std::string_view line, std::string& entry, bool& startup) {
    std::string_view raw;
    // Positions count from 1: "Project=" has 8 characters, so its value starts at 9.
    if (Left(line, 8) == "Project=") {
        raw = Mid(line, 9);
        startup = false;
    } else if (Left(line, 15) == "StartupProject=") {
        raw = Mid(line, 16);
        startup = true;
    } else {
        return false;
    }
    entry = DecodeText(Trim(raw));
    return true;
}

bool IsProjectFile(const std::string& path) {
    try {
        return Files().isFile(path);
    } catch (const RunError&) {
        // A drive-letter or network path names nothing here.
        return false;
    }
}

}  // namespace

bool IsGroupPath(const std::string& path) { return LowerCase(Right(path, 4)) == ".vbg"; }

ProjectGroup ReadProjectGroup(const std::string& groupPath, const std::string& shownName) {
    ProjectGroup group;
    group.folder = FolderOf(groupPath);
    LineReader reader(groupPath);
    int number = 0;
    std::string entry;
    bool startup = false;
    std::unordered_map<std::string, std::size_t> byPath;
    std::unordered_map<FileIdentity, std::size_t, FileIdentityHash> byIdentity;
    while (!reader.atEnd()) {
        std::string_view line = reader.readLine();
        ++number;
        if (number == 1) {
            // The mark has to go before the comparison, or it would take up the first of the 7
            // bytes compared.
            if (line.starts_with(kUtf8ByteOrderMark)) line.remove_prefix(kUtf8ByteOrderMark.size());
            if (Left(line, 7) != "VBGROUP")
                throw GroupFileError("Die Datei ist keine Projektgruppe (erwartet \"VBGROUP\"): " +
                                     Where(shownName, number));
            continue;
        }
        if (!ProjectEntryOfLine(line, entry, startup)) continue;

        GroupProject project;
        project.entry = entry;
        project.path = IsAbsoluteEntry(entry) ? entry : group.folder + entry;
        project.line = number;
        project.startup = startup;
        const bool found = !entry.empty() && IsProjectFile(project.path);
        if (entry.empty())
            project.problem = "Kein Projekt angegeben: " + Where(shownName, number);
        else if (!found)
            project.problem = "Projekt nicht gefunden: " + Where(shownName, number) + ": " + entry;

        // A project named twice (in any spelling, through a link) is one
        // file: known by its path, or by its identity when it is there.
        // One key per project keeps a group of thousands quick.
        const std::optional<FileIdentity> identity = found ? Files().identity(project.path) : std::nullopt;
        std::optional<std::size_t> earlier;
        // The path is tried first because a project that was not found has no identity: two lines
        // with the same missing or empty entry still merge here.
        if (const auto at = byPath.find(project.path); at != byPath.end()) earlier = at->second;
        if (const auto at = identity ? byIdentity.find(*identity) : byIdentity.end();
            !earlier && at != byIdentity.end())
            earlier = at->second;
        if (earlier) {
            group.projects[*earlier].startup = group.projects[*earlier].startup || project.startup;
            continue;
        }
        // The size before push_back is the new project's index, and the path must be copied as a
        // key before the project is moved away.
        byPath.emplace(project.path, group.projects.size());
        if (identity) byIdentity.emplace(*identity, group.projects.size());
        group.projects.push_back(std::move(project));
    }
    if (number == 0)
        throw GroupFileError("Die Datei ist keine Projektgruppe (erwartet \"VBGROUP\"): " + Where(shownName, 1));
    return group;
}

}  // namespace tulvex
