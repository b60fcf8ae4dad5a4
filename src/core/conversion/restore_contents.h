#pragma once

#include <map>
#include <string>

// What a restore reads of a file: block by block, never a whole member in
// memory.
namespace tulvex::restore {

struct FileContent {
    std::string hash;
    bool newNames = false;
};

// The file's SHA-256 and, with `scan`, whether its code uses the new names.
FileContent ReadContent(const std::string& path, bool scan);

// The file's SHA-256.
std::string HashOfFile(const std::string& path);

// Whether a member's code uses one of the new names, found as the rewriter
// finds the old ones: in the code part (from the line that opens it on), in
// any ASCII letter case, also inside longer words, from a character's first
// byte on. A comment (from an apostrophe outside a string to the line's end)
// does not count; a string does, as the rewriter renames there too.
bool UsesNewNames(const std::string& path);

// The SHA-256 of what a run writes in place of the member `path` (the
// member's own when it would leave it as it is), made line by line.
std::string ConvertedHashOf(const std::string& path);

// Whether each backup folder a copy was looked for in is a folder of its
// own, not a link: asked once a folder, as many copies share one.
class BackupFolders {
public:
    bool ownFolder(const std::string& folder);

private:
    std::map<std::string, bool> m_own;
};

// A copy a restore may take is an ordinary file under its own name in a
// backup folder that is a folder of its own: a link may name anything, also
// a file outside the project, and a pipe or a folder is never read. Its hash
// is checked against the record besides.
bool IsOrdinaryCopy(const std::string& copy, BackupFolders& folders);

// Only ordinary files are read or replaced: a pipe or a folder under the
// file's name is refused as a run refuses it.
bool StillThere(const std::string& path);

}  // namespace tulvex::restore
