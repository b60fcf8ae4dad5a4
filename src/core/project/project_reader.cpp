#include "project/project_reader.h"

#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace tulvex {

std::string ProjectFolderOf(const std::string& projectPath) { return FolderOf(projectPath); }

bool MemberEntryOfLine(const std::string& line, std::string& entry) {
    std::string_view raw;
    if (Left(line, 5) == "Form=") {
        raw = Mid(line, 6);
    } else if (Left(line, 12) == "UserControl=") {
        raw = Mid(line, 13);
    } else if (Left(line, 7) == "Module=" || Left(line, 6) == "Class=") {
        // Without "; " the position is 0 and the entry starts at the second
        // character: "Module=A;B" gives "odule=A;B", as the format's readers do.
        raw = Mid(line, InStr(1, line, "; ") + 2);
    } else {
        return false;
    }
    entry = DecodeText(Trim(raw));
    return true;
}

ProjectMembers ReadProjectMembers(const std::string& projectPath) {
    ProjectMembers result;
    result.folder = ProjectFolderOf(projectPath);
    LineReader reader(projectPath);
    std::string entry;
    // A byte order mark in front is no part of the first line, which may
    // well be a member line.
    bool first = true;
    while (!reader.atEnd()) {
        const std::string& line = reader.readLine();
        const bool marked = first && line.starts_with(kUtf8ByteOrderMark);
        first = false;
        if (MemberEntryOfLine(marked ? line.substr(kUtf8ByteOrderMark.size()) : line, entry))
            result.entries.push_back(entry);
    }
    return result;
}

}  // namespace tulvex
