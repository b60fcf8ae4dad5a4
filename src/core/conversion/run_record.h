#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The record a run leaves beside its backups of what it changed, and that a
// restore follows: one small text file in the project's backup root, replaced
// whole (temporary file, flush, rename) like every other file.
//
// Its lines, after a heading and two comment lines, one for each file a run
// changed or was about to change, fields separated by a tab:
//   run number, state, kind ("Projekt" or "Datei"), the member entry as
//   listed (the project file's name), the file's path, the path of its
//   backup copy ("-" for none), the SHA-256 of the original and of the
//   converted content ("-" while unknown), the reference form the run wrote
//   into the project file ("neu" or "beide"; "-" for a member).
// Paths below the project folder are written relative to it, so that a moved
// project folder keeps its record. Bytes outside printable ASCII, and "%",
// are written as "%" and two hexadecimal digits: the file is ASCII text.
namespace tulvex {

struct RecordedFile {
    enum class Kind { Project, Member };
    enum class State {
        // Written before the run changed anything: the run may have ended
        // (killed) before or after changing the file; only the files' contents
        // can tell.
        Planned,
        Converted,  // the run changed the file; the hashes say from what to what
        Restored,   // a restore has put the original back, or found it there
    };

    int run = 0;
    State state = State::Planned;
    Kind kind = Kind::Member;
    std::string entry;               // as listed, or the project file's name
    std::string path = {};           // internal path, absolute once loaded
    std::string copy = {};           // internal path of the backup copy; empty: none
    std::string originalHash = {};   // empty while unknown
    std::string convertedHash = {};  // empty while unknown
    bool bothReferences = false;     // project file: the run kept the old reference beside the new one
    // Where the line stands in the record's file (from 1, the heading being
    // line 1); 0 for a line not read from a file.
    std::size_t lineNumber = 0;

    bool active() const { return state != State::Restored; }
};

class RunRecord {
public:
    // Where the record of the project `projectPath` lies: in the backup root
    // of `projectFolder`, named after the file the project path finally names
    // (through links), so that a run and a restore through two names of one
    // project file share it, and two projects in one folder do not.
    static std::string PathFor(const std::string& projectPath, const std::string& projectFolder);

    // Whether `name` (no folder) is a record's name. It begins with the
    // temporary files' prefix, but without a run token after it, so no sweep
    // of leftovers takes it for one.
    static bool IsRecordName(std::string_view name);

    // Reads the record at `path`; an empty record when there is none. A file
    // of that name that is no record of ours is refused with error 58, so
    // that it is never overwritten; one that cannot be read raises the read's
    // error.
    static RunRecord Load(const std::string& path, const std::string& projectFolder);
    bool existed() const { return m_existed; }

    // Writes the record whole over `path`, or removes it when it holds no
    // line (and existed).
    void save(const std::string& path) const;

    std::vector<RecordedFile>& files() { return m_files; }
    const std::vector<RecordedFile>& files() const { return m_files; }
    int lastRun() const;

    // The text as written, for tests and the dry run's diff.
    std::string text() const;

private:
    std::vector<RecordedFile> m_files;
    std::string m_projectFolder;
    bool m_existed = false;
};

}  // namespace tulvex
