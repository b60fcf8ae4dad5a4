#pragma once

#include <string>
#include <vector>

namespace tulvex {

// The project files (".vbp") and project groups (".vbg") below `folder`
// (an internal path, with or without a final backslash), in any letter case
// and at any depth: internal paths in path order, each folder's names sorted
// as the member list sorts them. Folders named "_Backup" (in any case) and
// the folders of version control (".git", ".svn", ".hg", "CVS") are not
// entered, nor are links to folders (a link to a folder above would never
// end); a link to a project file counts. The tool's own temporary files are
// left out. A folder that cannot be listed (or is none) holds nothing.
std::vector<std::string> ProjectFilesBelow(const std::string& folder);

// Whether `name` (one path component) holds the wildcards "*" or "?".
bool HasWildcards(const std::string& name);

// The paths an operand with wildcards in its components ("Quellen\*\*.vbg")
// names, matched in any letter case, as Windows programs expand their own
// operands: internal paths in list order, hidden names left out; none when
// nothing matches.
std::vector<std::string> ExpandWildcards(const std::string& pattern);

}  // namespace tulvex
