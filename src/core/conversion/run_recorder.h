#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>

#include "conversion/run_record.h"

namespace tulvex {

// This run's part of the record beside the backups. Two writes a run, each
// whole through a temporary file: the plan before anything changes, and what
// was done once the run ends, however it ends.
class RunRecorder {
public:
    RunRecorder(const std::string& projectPath, const std::string& projectFolder);

    const std::string& path() const { return m_path; }

    // A file the run is about to change; returns its line.
    std::size_t plan(RecordedFile::Kind kind, const std::string& entry, const std::string& path,
                     const std::string& copy) {
        m_record.files().push_back({m_run, RecordedFile::State::Planned, kind, entry, path, copy});
        return m_record.files().size() - 1;
    }

    // Whether an earlier run's line that a restore may still follow names
    // `copy` (in any letter case) as its backup copy: what lies there is a
    // file's first original, which no later copy may replace.
    // The earlier lines are gathered once, so that a run over many members
    // asks in time of its own size.
    bool needsCopy(const std::string& copy);

    // A name in `folder` for this run's copy of the file `name` beside a
    // copy the record needs: the temporary files' prefix, "vorher-", a count
    // from 1 and the name. No run token follows the prefix, so no sweep of
    // leftovers takes the copy. The first count that no file has and that
    // this run has not given out is taken, so that a run again after a cut
    // one picks the name the cut one picked (a line of the cut run that
    // names it while it is missing stands for a file it never changed). The
    // copy takes the name later only while it is still free.
    std::string ownCopyName(const std::string& folder, const std::string& name);

    // Written and flushed before the first file changes.
    void savePlan(const std::string& backupRoot);

    // An earlier run's line for the same file and the copy under the file's
    // own name (`copy`), while the file is still what that run left
    // (`originalHash`): its copy holds the original, and this run's
    // conversion continues that line.
    std::optional<std::size_t> earlierLine(RecordedFile::Kind kind, const std::string& path, const std::string& copy,
                                           const std::string& originalHash) const;

    // The newest line of the project file `path`, when it is an earlier
    // run's that left the file with both references and the file is still
    // exactly what that run left (`currentHash`).
    std::optional<std::size_t> bothReferencesLine(const std::string& path, const std::string& currentHash) const;

    RecordedFile& line(std::size_t index) { return m_record.files()[index]; }

    void confirm(std::size_t index, const std::string& originalHash, const std::string& convertedHash) {
        RecordedFile& file = line(index);
        file.state = RecordedFile::State::Converted;
        file.originalHash = originalHash;
        file.convertedHash = convertedHash;
    }

    // The run is over: the planned lines of files it did not change go (a
    // file it left as it was has nothing to undo; one whose conversion an
    // earlier line took over is told there), and the record is written and
    // flushed. The caller has flushed the folders of the files it changed
    // first, so that the record never speaks of a rename the disk may lose.
    void finish();
    void finishQuietly() noexcept;

    // Whether this run wrote the record and it lies under path() now (a
    // record left with no line is deleted).
    bool wroteRecord() const { return m_onDisk; }

private:
    std::string m_path;
    RunRecord m_record;
    int m_run;
    bool m_saved = false;
    bool m_onDisk = false;
    std::set<std::string> m_givenOut;                               // own copy names, in lower case
    std::optional<std::unordered_set<std::string>> m_neededCopies;  // in lower case
};

}  // namespace tulvex
