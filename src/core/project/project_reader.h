#pragma once

#include <string>
#include <vector>

namespace tulvex {

struct ProjectMembers {
    // The project file path up to and including its last backslash.
    std::string folder;
    // One entry per member line, in file order, as the project file writes the
    // path (decoded from the run's code page), without leading or trailing spaces.
    std::vector<std::string> entries;
};

// The project folder rule: the path up to and including its last backslash,
// empty when it holds none.
std::string ProjectFolderOf(const std::string& projectPath);

// Reads the member lines ("Form=", "UserControl=", "Module=", "Class=") of a
// project file. Errors opening or reading it are raised as RunError.
ProjectMembers ReadProjectMembers(const std::string& projectPath);

// The member entry of one line of a project file (raw bytes), or false when
// the line is no member line.
bool MemberEntryOfLine(const std::string& line, std::string& entry);

}  // namespace tulvex
