#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace tulvex {

// A file that was taken for a project group and is none; the message is one
// German line that names the file and the line.
class GroupFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct GroupProject {
    // The project as the group file writes it (decoded from Windows-1252),
    // without leading or trailing spaces.
    std::string entry;
    // The internal path: an entry that does not name its file by itself is
    // taken relative to the group's folder, "..\" included, as member entries
    // are taken relative to the project folder.
    std::string path;
    int line = 0;  // of its first mention, counted from 1
    bool startup = false;
    // Empty when the project file is there (found ignoring letter case, as
    // members are); otherwise a German line naming the group file, the line
    // and the entry. Such a project fails on its own, the others still run.
    std::string problem;
};

struct ProjectGroup {
    // The group file path up to and including its last backslash.
    std::string folder;
    // In file order; the start-up project is one of them, and a project named
    // twice (in any spelling that leads to the same file) is listed once.
    std::vector<GroupProject> projects;
};

// Whether a path names a project group rather than a project: its name ends
// with ".vbg" in any letter case.
bool IsGroupPath(const std::string& path);

// Reads a project group: the first line starts with "VBGROUP", and every
// "Project=" and "StartupProject=" line names one project. `shownName` is
// how messages name the group file (as the user gave it). Errors opening or
// reading the file are raised as RunError; a file that is no project group
// raises GroupFileError.
ProjectGroup ReadProjectGroup(const std::string& groupPath, const std::string& shownName);

}  // namespace tulvex
