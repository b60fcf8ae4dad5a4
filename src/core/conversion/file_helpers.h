#pragma once

#include <string>

// Small file-system questions and actions of the conversion run that never
// raise an error: a failure becomes an answer (false) or no effect.
namespace tulvex {

// True when the path names an existing file.
bool FileExists(std::string path);

// Makes one folder level and flushes its parent, so that the new name is
// durable; a trailing backslash is allowed. A bare drive ("C:" or "C:\"), an
// existing folder, a missing parent or an invalid path make nothing. True
// when this call made the folder.
bool CreateFolder(std::string path);

// True when the folder (with or without a trailing backslash) holds at least
// one ordinary, visible file; sub-folders, hidden files and the runs' record
// do not count.
bool FolderHasFiles(std::string path);

}  // namespace tulvex
