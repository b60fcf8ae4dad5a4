#include "project/project_group.h"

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
    while (!reader.atEnd()) {
        std::string_view line = reader.readLine();
        ++number;
        if (number == 1) {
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

        bool listed = false;
        for (GroupProject& earlier : group.projects) {
            const bool same = earlier.path == project.path ||
                              (found && earlier.problem.empty() && SameFile(earlier.path, project.path));
            if (!same) continue;
            earlier.startup = earlier.startup || project.startup;
            listed = true;
            break;
        }
        if (!listed) group.projects.push_back(std::move(project));
    }
    if (number == 0)
        throw GroupFileError("Die Datei ist keine Projektgruppe (erwartet \"VBGROUP\"): " + Where(shownName, 1));
    return group;
}

}  // namespace tulvex
