#include "conversion/restore_run.h"

#include "conversion/abort_requested.h"
#include "conversion/run_record.h"
#include "conversion/run_steps.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/paths.h"
#include "platform/run_error.h"
#include "platform/run_lock.h"
#include "platform/sha256.h"
#include "progress/draw_progress.h"
#include "project/project_reader.h"

// Write order of a restore: the members first, the project file last, each
// replaced whole from its copy; an edited file that is forced back is first
// kept as a new, flushed file in its backup folder. So at every moment each
// file under its own name is its converted or its restored content, and the
// project file names the new library for as long as any member may use it.
namespace tulvex {

namespace {

// The beginning of the names under which an edited file is kept. Names
// beginning with the temporary prefix are this program's own (no member may
// bear one, or its temporary files would clash with it), so no backup copy
// ever has such a name; and without a run token after the prefix, no run
// takes the file for a leftover of its own.
const std::string kKeptPrefix = std::string(kTemporaryPrefix) + "bearbeitet-";
constexpr int kMaxKeptNumber = 1000;

std::string Shown(const std::string& path, const std::string& projectFolder) {
    return !projectFolder.empty() && path.starts_with(projectFolder) ? path.substr(projectFolder.size()) : path;
}

// Keeps an edited file under a new name in `folder` that no copy can have;
// returns that path. Never replaces an earlier kept file: the name is taken
// only while it is free, in one step, and the next number is tried otherwise.
std::string KeepEditedFile(const std::string& file, const std::string& folder) {
    const std::string name = NameOf(file);
    const std::string staged = CopyToTemporary(file, folder + name);
    for (int n = 1;; ++n) {
        const std::string kept = folder + kKeptPrefix + Str(n) + "-" + name;
        try {
            Files().moveToNewName(staged, kept);
            return kept;
        } catch (const RunError& error) {
            if (error.number() != err::FileAlreadyExists || n == kMaxKeptNumber) {
                DeleteQuietly(staged);
                throw;
            }
        }
    }
}

// Puts a member's copy back in its place (in the folder of the file a link
// names), checking on the way that the copy is still the recorded original.
void WriteFromCopy(const RestoreFile& file) {
    const std::string target = file.missing ? file.path : Files().finalTarget(file.path);
    Sha256 hash;
    const std::string staged = CopyToTemporary(file.copy, target, &hash);
    try {
        if (hash.hexDigest() != file.copyHash) RaiseError(err::PathFileAccess);
        if (file.missing)
            Files().moveOver(staged, target);  // the copy's owner and mode, as a run made it
        else
            Files().replaceFile(staged, target);  // the file's owner and mode stay
    } catch (const RunError&) {
        DeleteQuietly(staged);
        throw;
    }
}

}  // namespace

RestoreResult RunRestore(ConversionWindows& w, const RestoreSettings& settings) {
    RestoreResult result;

    // A restore and a run on one project would interleave their writes.
    const auto projectLock = ProjectLock::tryTake(w.projectPath());
    if (!projectLock) {
        w.messageBox(ProjectBusyMessage());
        result.ending = RestoreEnding::ProjectBusy;
        return result;
    }
    HoldRunLock();

    std::string projectFolder;
    RestorePlan plan;
    try {
        const std::string projectPath = AbsoluteInternal(w.projectPath());
        projectFolder = AbsoluteInternal(w.projectFolder());
        plan = PlanRestore(projectPath, projectFolder, ReadProjectMembers(projectPath).entries, settings.onlyEntries,
                           settings.force);
    } catch (const RunError& error) {
        w.messageBox(ErrorReport(error));
        result.ending = RestoreEnding::ErrorReported;
        return result;
    }
    if (plan.record.existed()) result.record = Shown(plan.recordPath, projectFolder);
    if (plan.refused) {
        w.messageBox(RefusedRecordMessage(*plan.refused, Shown(plan.recordPath, projectFolder)));
        result.ending = RestoreEnding::ErrorReported;
        return result;
    }
    if (plan.recordMissing) {
        w.messageBox(NoRecordMessage(Shown(plan.recordPath, projectFolder)));
        result.ending = RestoreEnding::ErrorReported;
        return result;
    }

    std::vector<const RestoreFile*> toWrite;
    const RestoreFile* projectToWrite = nullptr;
    int count = 0;
    for (const auto& file : plan.files) {
        if (file.writable(settings.force)) {
            toWrite.push_back(&file);
            if (file.project)
                projectToWrite = &file;
            else
                ++count;
        } else {
            result.leftAlone.push_back(file);
        }
    }
    const bool projectBoth = projectToWrite && projectToWrite->content != "" &&
                             Sha256Hex(projectToWrite->content) != projectToWrite->copyHash;
    const bool ask =
        (settings.ask == RestoreSettings::Ask::BeforeRestoring && !toWrite.empty()) ||
        (settings.ask == RestoreSettings::Ask::BeforeOverwritingEdits && settings.force && plan.editedCount() > 0);
    if (ask) {
        const MessageBoxRequest question =
            settings.ask == RestoreSettings::Ask::BeforeRestoring
                ? RestoreQuestion(count, projectToWrite ? projectToWrite->shown : std::string(), projectBoth)
                : ForceQuestion(plan.editedCount());
        if (w.ask(question) != MsgAnswer::Yes) {
            result.ending = RestoreEnding::Cancelled;
            result.leftAlone.clear();
            return result;
        }
    }

    auto& lines = plan.record.files();
    bool recordChanged = false;
    auto markRestored = [&](const std::vector<std::size_t>& indices) {
        for (const std::size_t i : indices) lines[i].state = RecordedFile::State::Restored;
        recordChanged = recordChanged || !indices.empty();
    };
    markRestored(plan.settled);

    ChangedFolders changed;
    LeftoverSweep leftovers;
    bool progressLoaded = false;
    // The record says what was restored, whatever ends the restore, and
    // only once the files it calls restored are on the disk: a power cut must
    // not keep the record and lose a rename it speaks of.
    auto saveRecord = [&] {
        if (!recordChanged) return;
        changed.flush();
        leftovers.sweep(FolderOf(plan.recordPath));
        plan.record.save(plan.recordPath);
        changed.add(FolderOf(plan.recordPath));
        recordChanged = false;
    };
    try {
        if (!toWrite.empty()) {
            OpenProgressWindow(w, static_cast<int>(toWrite.size()), progressLoaded);
            const int total = static_cast<int>(toWrite.size());
            for (int k = 1; k <= total; ++k) {
                const RestoreFile& file = *toWrite[static_cast<std::size_t>(k - 1)];
                w.setCountCaption("Datei " + Str(k) + " von " + Str(total));
                DrawProgress(w.overallBar(), k, 0, total, true);
                w.setFileCaption(NameOf(file.path));
                DrawProgress(w.fileBar(), 0, 0, 100, true);
                w.pumpEvents(PumpPoint::Other);
                if (Module1::IsAbortRequested()) break;

                leftovers.sweepAround(file.path);
                leftovers.sweep(FolderOf(file.copy));
                changed.add(FolderOf(file.path));
                if (!file.missing) changed.add(FolderOf(Files().finalTarget(file.path)));
                if (file.edited && !file.missing) {
                    changed.add(FolderOf(file.copy));
                    const std::string kept = KeepEditedFile(file.path, FolderOf(file.copy));
                    result.kept.push_back({file.shown, Shown(kept, projectFolder)});
                }
                if (!file.project) {
                    WriteFromCopy(file);
                    ++result.restoredCount;
                    result.restored.push_back(file.shown);
                    markRestored(file.lines);
                } else {
                    if (file.missing) CopyFile(file.copy, file.path);
                    if (!file.missing || projectBoth) ReplaceFileContent(file.path, file.content);
                    result.projectShown = file.shown;
                    if (projectBoth) {
                        // Still converted, now with both references: a later
                        // restore starts from this content, and from the
                        // copy of the oldest line it followed.
                        const std::vector<std::size_t> newer(file.lines.begin(), file.lines.end() - 1);
                        markRestored(newer);
                        RecordedFile& line = lines[file.lines.back()];
                        line.state = RecordedFile::State::Converted;
                        line.originalHash = file.copyHash;
                        line.convertedHash = Sha256Hex(file.content);
                        line.bothReferences = true;
                        recordChanged = true;
                        result.project = RestoreResult::Project::BothReferences;
                    } else {
                        markRestored(file.lines);
                        result.project = RestoreResult::Project::Restored;
                    }
                }
                DrawProgress(w.fileBar(), 100, 0, 100, true);
            }
        }
        saveRecord();
        changed.flush();
    } catch (const RunError& error) {
        try {
            saveRecord();
        } catch (const RunError&) {
            // The record still names the files as converted; a restore run
            // again finds by their hashes which are back.
        }
        w.messageBox(ErrorReport(error));
        changed.flushQuietly();
        w.setMainEnabled(true);
        if (progressLoaded) w.unloadProgress();
        result.ending = RestoreEnding::ErrorReported;
        return result;
    }
    if (progressLoaded) {
        w.setMainEnabled(true);
        w.unloadProgress();
    }
    if (Module1::IsAbortRequested() && !toWrite.empty()) {
        result.ending = RestoreEnding::Aborted;
        return result;
    }

    // What the project then stands on, once the restore went as planned.
    result.stillNew = plan.stillNew;
    result.projectKeepsBoth = plan.projectKeepsBoth;
    w.messageBox(RestoreReport(result, settings.reportListsLeftAlone));
    result.ending = RestoreEnding::Completed;
    return result;
}

}  // namespace tulvex
