#include "conversion/restore_run.h"

#include <memory>
#include <string>
#include <vector>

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

// One restore, step by step (RunRestore calls the steps in their order).
// Each step that may end the restore returns false where it does, with the
// ending set.
class RestoreRun {
public:
    RestoreRun(ConversionWindows& windows, const RestoreSettings& settings)
        : m_windows(windows), m_settings(settings) {}

    // A restore and a run on one project would interleave their writes.
    bool takeLock();
    // The plan, found by following the record; nothing changes yet.
    bool followRecord();
    // The files written back, and those left alone.
    void chooseFiles();
    // The question before anything changes, where the settings ask for one.
    bool askFirst();
    // Each chosen file in turn, with progress and abort; then the record.
    bool writeFiles();
    // What the project then stands on, once the restore went as planned.
    void report();

    RestoreResult result() { return std::move(m_result); }

private:
    void restoreFile(const RestoreFile& file);
    void restoreProjectFile(const RestoreFile& file);
    void markRestored(const std::vector<std::size_t>& indices);
    void saveRecord();
    bool endWithError(const RunError& error);

    ConversionWindows& m_windows;
    const RestoreSettings& m_settings;
    RestoreResult m_result;
    std::unique_ptr<ProjectLock> m_projectLock;
    std::string m_projectFolder;
    RestorePlan m_plan;
    std::vector<const RestoreFile*> m_toWrite;
    const RestoreFile* m_projectToWrite = nullptr;
    int m_memberCount = 0;  // members among m_toWrite
    // The project file is given both references rather than its copy.
    bool m_projectBoth = false;

    bool m_recordChanged = false;
    ChangedFolders m_changed;
    LeftoverSweep m_leftovers;
    bool m_progressLoaded = false;
};

bool RestoreRun::takeLock() {
    m_projectLock = ProjectLock::tryTake(m_windows.projectPath());
    if (!m_projectLock) {
        m_windows.messageBox(ProjectBusyMessage());
        m_result.ending = RestoreEnding::ProjectBusy;
        return false;
    }
    HoldRunLock();
    return true;
}

bool RestoreRun::followRecord() {
    try {
        const std::string projectPath = AbsoluteInternal(m_windows.projectPath());
        m_projectFolder = AbsoluteInternal(m_windows.projectFolder());
        m_plan = PlanRestore(projectPath, m_projectFolder, ReadProjectMembers(projectPath).entries,
                             m_settings.onlyEntries, m_settings.force);
    } catch (const RunError& error) {
        m_windows.messageBox(ErrorReport(error));
        m_result.ending = RestoreEnding::ErrorReported;
        return false;
    }
    if (m_plan.record.existed()) m_result.record = Shown(m_plan.recordPath, m_projectFolder);
    if (m_plan.refused) {
        m_windows.messageBox(RefusedRecordMessage(*m_plan.refused, Shown(m_plan.recordPath, m_projectFolder)));
        m_result.ending = RestoreEnding::ErrorReported;
        return false;
    }
    if (m_plan.recordMissing) {
        m_windows.messageBox(NoRecordMessage(Shown(m_plan.recordPath, m_projectFolder)));
        m_result.ending = RestoreEnding::ErrorReported;
        return false;
    }
    return true;
}

void RestoreRun::chooseFiles() {
    for (const auto& file : m_plan.files) {
        if (file.writable(m_settings.force)) {
            m_toWrite.push_back(&file);
            if (file.project)
                m_projectToWrite = &file;
            else
                ++m_memberCount;
        } else {
            m_result.leftAlone.push_back(file);
        }
    }
    m_projectBoth = m_projectToWrite && m_projectToWrite->content != "" &&
                    Sha256Hex(m_projectToWrite->content) != m_projectToWrite->copyHash;
}

bool RestoreRun::askFirst() {
    const RestoreSettings& settings = m_settings;
    const bool ask =
        (settings.ask == RestoreSettings::Ask::BeforeRestoring && !m_toWrite.empty()) ||
        (settings.ask == RestoreSettings::Ask::BeforeOverwritingEdits && settings.force && m_plan.editedCount() > 0);
    if (!ask) return true;
    const MessageBoxRequest question =
        settings.ask == RestoreSettings::Ask::BeforeRestoring
            ? RestoreQuestion(m_memberCount, m_projectToWrite ? m_projectToWrite->shown : std::string(), m_projectBoth)
            : ForceQuestion(m_plan.editedCount());
    if (m_windows.ask(question) == MsgAnswer::Yes) return true;
    m_result.ending = RestoreEnding::Cancelled;
    m_result.leftAlone.clear();
    return false;
}

bool RestoreRun::writeFiles() {
    ConversionWindows& w = m_windows;
    markRestored(m_plan.settled);
    try {
        if (!m_toWrite.empty()) {
            OpenProgressWindow(w, static_cast<int>(m_toWrite.size()), m_progressLoaded);
            const int total = static_cast<int>(m_toWrite.size());
            for (int k = 1; k <= total; ++k) {
                const RestoreFile& file = *m_toWrite[static_cast<std::size_t>(k - 1)];
                w.setCountCaption("Datei " + Str(k) + " von " + Str(total));
                DrawProgress(w.overallBar(), k, 0, total, true);
                w.setFileCaption(NameOf(file.path));
                DrawProgress(w.fileBar(), 0, 0, 100, true);
                w.pumpEvents(PumpPoint::Other);
                if (Module1::IsAbortRequested()) break;
                restoreFile(file);
                DrawProgress(w.fileBar(), 100, 0, 100, true);
            }
        }
        saveRecord();
        m_changed.flush();
    } catch (const RunError& error) {
        return endWithError(error);
    }
    if (m_progressLoaded) {
        w.setMainEnabled(true);
        w.unloadProgress();
    }
    if (Module1::IsAbortRequested() && !m_toWrite.empty()) {
        m_result.ending = RestoreEnding::Aborted;
        return false;
    }
    return true;
}

// One file: an edited one is kept first, then its copy (or, for the project
// file, its chosen content) takes its place, and its lines are settled.
void RestoreRun::restoreFile(const RestoreFile& file) {
    m_leftovers.sweepAround(file.path);
    m_leftovers.sweep(FolderOf(file.copy));
    m_changed.add(FolderOf(file.path));
    if (!file.missing) m_changed.add(FolderOf(Files().finalTarget(file.path)));
    if (file.edited && !file.missing) {
        m_changed.add(FolderOf(file.copy));
        const std::string kept = KeepEditedFile(file.path, FolderOf(file.copy));
        m_result.kept.push_back({file.shown, Shown(kept, m_projectFolder)});
    }
    if (file.project) return restoreProjectFile(file);
    WriteFromCopy(file);
    ++m_result.restoredCount;
    m_result.restored.push_back(file.shown);
    markRestored(file.lines);
}

void RestoreRun::restoreProjectFile(const RestoreFile& file) {
    if (file.missing) CopyFile(file.copy, file.path);
    if (!file.missing || m_projectBoth) ReplaceFileContent(file.path, file.content);
    m_result.projectShown = file.shown;
    if (!m_projectBoth) {
        markRestored(file.lines);
        m_result.project = RestoreResult::Project::Restored;
        return;
    }
    // Still converted, now with both references: a later restore starts
    // from this content, and from the copy of the oldest line it followed.
    const std::vector<std::size_t> newer(file.lines.begin(), file.lines.end() - 1);
    markRestored(newer);
    RecordedFile& line = m_plan.record.files()[file.lines.back()];
    line.state = RecordedFile::State::Converted;
    line.originalHash = file.copyHash;
    line.convertedHash = Sha256Hex(file.content);
    line.bothReferences = true;
    m_recordChanged = true;
    m_result.project = RestoreResult::Project::BothReferences;
}

void RestoreRun::markRestored(const std::vector<std::size_t>& indices) {
    auto& lines = m_plan.record.files();
    for (const std::size_t i : indices) lines[i].state = RecordedFile::State::Restored;
    m_recordChanged = m_recordChanged || !indices.empty();
}

// The record says what was restored, whatever ends the restore, and only
// once the files it calls restored are on the disk: a power cut must not
// keep the record and lose a rename it speaks of.
void RestoreRun::saveRecord() {
    if (!m_recordChanged) return;
    m_changed.flush();
    m_leftovers.sweep(FolderOf(m_plan.recordPath));
    m_plan.record.save(m_plan.recordPath);
    m_changed.add(FolderOf(m_plan.recordPath));
    m_recordChanged = false;
}

bool RestoreRun::endWithError(const RunError& error) {
    try {
        saveRecord();
    } catch (const RunError&) {
        // The record still names the files as converted; a restore run
        // again finds by their hashes which are back.
    }
    m_windows.messageBox(ErrorReport(error));
    m_changed.flushQuietly();
    m_windows.setMainEnabled(true);
    if (m_progressLoaded) m_windows.unloadProgress();
    m_result.ending = RestoreEnding::ErrorReported;
    return false;
}

void RestoreRun::report() {
    m_result.stillNew = m_plan.stillNew;
    m_result.projectKeepsBoth = m_plan.projectKeepsBoth;
    m_windows.messageBox(RestoreReport(m_result, m_settings.reportListsLeftAlone));
    m_result.ending = RestoreEnding::Completed;
}

}  // namespace

RestoreResult RunRestore(ConversionWindows& windows, const RestoreSettings& settings) {
    RestoreRun run(windows, settings);
    if (!run.takeLock() || !run.followRecord()) return run.result();
    run.chooseFiles();
    if (!run.askFirst() || !run.writeFiles()) return run.result();
    run.report();
    return run.result();
}

}  // namespace tulvex
