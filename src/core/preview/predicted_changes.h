#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "conversion/conversion_run.h"
#include "preview/overlay_file_system.h"

namespace tulvex {

// A file that a run walked over an in-memory view of the files would change.
struct PredictedChange {
    std::filesystem::path path;  // absolute and lexically normal
    // Relative to the project folder, with "/" (the path itself when outside it).
    std::string shown;
    std::shared_ptr<const std::string> before;  // null: the file did not exist
    std::shared_ptr<const std::string> after;   // null: the file was deleted
};

// The same, with each side's content as the view holds it (see
// OverlayFileSystem::ContentChange): read one file at a time, never all at once.
struct PredictedContentChange {
    std::filesystem::path path;
    std::string shown;
    std::shared_ptr<StoredContent> before;
    std::shared_ptr<StoredContent> after;
};

// The view as it is now, to tell what a run changes from what runs before it
// changed (see OverlayFileSystem::mark); the default is the view's start.
using ViewState = OverlayFileSystem::Mark;
ViewState StateOf(OverlayFileSystem& overlay);

// Every file the run changed in `overlay`, in path order. The backup copies
// the run made are copies, not changes of the project, and are left out; any
// other file in a folder that happens to be called "_Backup" is kept.
std::vector<PredictedChange> PredictedChanges(OverlayFileSystem& overlay, const std::filesystem::path& projectFolder,
                                              const RunResult& result);
// The same, leaving out the files `leftOut` names (internal paths); given the
// view's state before, only what changed since, against the content then,
// in the time of what changed since.
std::vector<PredictedChange> PredictedChanges(OverlayFileSystem& overlay, const std::filesystem::path& projectFolder,
                                              const std::vector<std::string>& leftOut, const ViewState& earlier = {});

// PredictedChanges without reading any file's content whole: which files
// change, and their contents to be read one at a time.
std::vector<PredictedContentChange> PredictedContentChanges(OverlayFileSystem& overlay,
                                                            const std::filesystem::path& projectFolder,
                                                            const std::vector<std::string>& leftOut,
                                                            const ViewState& earlier = {});

// The change as a unified diff ("--- a/PATH", "+++ b/PATH", text decoded from
// Windows-1252), after a line "Zeilenenden in PATH: LF -> CR LF" when the
// kind of line end changes; headers alone for a file created or emptied
// without a line on either side.
std::string ChangeDiff(const PredictedChange& change);
// The same, reading the file's contents only while it is made.
std::string ChangeDiff(const PredictedContentChange& change);

}  // namespace tulvex
