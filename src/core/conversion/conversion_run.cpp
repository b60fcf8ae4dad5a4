#include "conversion/conversion_run.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "conversion/abort_requested.h"
#include "conversion/backup_copies.h"
#include "conversion/convert_file.h"
#include "conversion/file_helpers.h"
#include "conversion/member_path.h"
#include "conversion/run_record.h"
#include "conversion/run_recorder.h"
#include "conversion/run_steps.h"
#include "conversion/run_texts.h"
#include "project/project_reference.h"
#include "platform/files.h"
#include "platform/name_case.h"
#include "platform/numbers.h"
#include "platform/paths.h"
#include "platform/run_error.h"
#include "platform/run_lock.h"
#include "platform/sha256.h"
#include "platform/text.h"
#include "progress/draw_progress.h"

// Write order of a run, which is what keeps the user's sources safe:
//  1. The project file's backup copy is complete and flushed (copy to a
//     temporary name, fsync, rename) before the project file is replaced.
//  2. The project file is replaced by a flushed temporary file renamed over it.
//  3. For each member, its backup copy is complete and flushed, and its name
//     made durable by a flush of the backup folder, before the rewriter
//     starts (a new backup folder's own name comes before the file's new
//     name in the same folder, and a folder's changes reach the disk in
//     order); the rewriter's temporary file is flushed before it is
//     renamed over the member. So at every moment each file under its own name
//     is either its old content or its whole new content, and a backup copy
//     under a member's name is always a whole copy of the original.
//  4. A run that ends before every ticked member is converted, while the
//     project file names the new library only, puts the form with both
//     references in its place, again through a flushed temporary file.
//  5. Every folder the run changed is flushed once before the run reports its
//     result, so the renames themselves survive a power loss.
// Around them the run's record (RunRecorder): before the first file changes,
// the files it is about to change are written into it, flushed, as planned,
// each with the copy it is to get (a name of its own where the record still
// needs the copy under the file's name); once the run ends, what it really
// changed replaces them, with hashes. So a run killed at any point leaves a
// record from which a restore can tell, by the files' contents, what the run
// did. Last, a backup folder the run made and left empty goes again: the
// record names nothing in it.
namespace tulvex {

namespace {

// What a run changed on the disk, for what it tells the user when it ends early.
struct RunProgress {
    int membersDone = 0;   // ticked entries whose member was converted or needed nothing
    int filesChanged = 0;  // members and the project file this run changed
};

// What the run is to do, settled before any file changes: the project
// file's texts and the record's line of every file the run may change, each
// with the copy it is to get.
struct RunPlan {
    std::string projectText;  // as read
    bool allTicked = false;
    std::optional<std::string> projectUpdate;  // the reference update of projectText
    bool projectChanges = false;               // the update differs from projectText
    std::string projectCopy;                   // the copy under the file's own name; empty without backups
    std::string projectOwnCopy;                // a name of its own beside a copy the record needs
    std::optional<std::size_t> projectLine;
    // The project file with both references that an earlier run of ours left
    // (its line of the record), and its form with the new reference alone:
    // what this run writes once it has converted every member.
    std::optional<std::size_t> bothReferencesLine;
    std::string finishedProjectText;
    // By entry, for the ticked ones: the line of the record and the copy's own name.
    std::vector<std::size_t> memberLines;
    std::vector<std::string> ownCopies;
};

// One conversion run, step by step (RunConversion calls the steps in their
// order). The plan is made whole and saved before the runners change files.
class ConversionRun {
public:
    explicit ConversionRun(ConversionWindows& windows) : m_windows(windows) {}

    // The questions; nothing on disk changes. The ending when the run ends here.
    std::optional<RunEnding> askQuestions();
    // The plan: every file the run may change, in the record before any of them does.
    void planFiles();
    // The project file's reference, with its copy and its line of the record.
    void convertProjectFile();
    // Every ticked member in list order, with progress and abort.
    void convertMembers();
    // A run-time error ended the steps above.
    void fail(const RunError& error);
    // How the run ended, before anything the user may do meanwhile changes
    // the abort flag.
    void decideEnding();
    // The project file's last form: the new reference alone, or both.
    void finishBothReferences();
    void keepBothReferences();
    // Everything written is on the disk, then the record says so.
    void settle();
    // The final message; what the run did.
    RunResult report(const std::function<void()>& settled);

private:
    bool checkPaths();
    std::string ownCopyFor(const std::string& natural);
    void planProject();
    void planMembers();
    void convertMember(int entry);
    std::optional<BackupCopy> backUpMember(const MemberPath& member, std::size_t at);
    void recordMember(const MemberPath& member, std::size_t at, const ContentHashes& hashes, bool hadEarlierCopy,
                      std::optional<std::size_t>& earlier);

    ConversionWindows& m_windows;
    RunResult m_result;
    std::unique_ptr<ProjectLock> m_projectLock;
    bool m_backupsOn = false;
    int m_ticked = 0;
    std::string m_projectFolder;
    std::string m_projectPath;
    std::string m_backupRoot;
    std::optional<RunRecorder> m_recorder;
    RunPlan m_plan;

    ChangedFolders m_changed;
    LeftoverSweep m_leftovers;
    MadeFolders m_madeFolders;
    BackupCopies m_copies;
    RunProgress m_progress;
    bool m_progressLoaded = false;
    std::optional<RunError> m_failure;
    std::string m_failedFile;  // the file the failure concerns
    std::string m_currentFile;
    // The project file in the form that keeps both references, while it
    // holds the form that names the new library only (every entry ticked):
    // what a run that ends before every ticked member is converted leaves.
    std::optional<std::string> m_partialProjectText;
    std::string m_writtenProjectText;
    std::optional<std::size_t> m_projectRecordLine;
};

std::optional<RunEnding> ConversionRun::askQuestions() {
    // Two runs on one project would interleave their writes; the second one
    // stops before it asks anything. The lock goes with this run.
    m_projectLock = ProjectLock::tryTake(m_windows.projectPath());
    if (!m_projectLock) {
        m_windows.messageBox(ProjectBusyMessage());
        return RunEnding::ProjectBusy;
    }
    HoldRunLock();

    // Only questions: nothing on disk changes before the plan is made.
    if (!m_windows.backupChecked()) {
        switch (m_windows.ask(BackupPrompt())) {
        case MsgAnswer::Cancel: return RunEnding::Cancelled;
        case MsgAnswer::Yes: m_windows.setBackupChecked(true); break;
        default: break;
        }
    }
    m_backupsOn = m_windows.backupChecked();

    m_ticked = m_windows.tickedCount();
    if (m_ticked < 1) {
        m_windows.messageBox(NothingTickedMessage());
        return RunEnding::NothingTicked;
    }
    if (!checkPaths()) return RunEnding::ErrorReported;
    m_backupRoot = BackupRootOf(m_projectFolder);
    if (FolderHasFiles(m_backupRoot) && m_windows.ask(ExistingBackupsQuestion()) != MsgAnswer::Yes)
        return RunEnding::BackupsKept;
    return std::nullopt;
}

// The paths are checked before anything on disk changes. The file layer
// would cut an entry at a NUL and convert (and back up) another file.
// A project named relative to the current folder is taken from there
// now, so that a root-relative entry means the same however it was named.
// False when an error was reported.
bool ConversionRun::checkPaths() {
    ConversionWindows& w = m_windows;
    std::string checked;  // the file an error here concerns
    try {
        for (int i = 0; i < w.entryCount(); ++i) {
            if (w.isTicked(i) && w.entryText(i).find('\0') != std::string::npos) RaiseError(err::BadFileNameOrNumber);
        }
        m_projectFolder = AbsoluteInternal(w.projectFolder());
        m_projectPath = AbsoluteInternal(w.projectPath());
        // The record and the copies go only into backup folders of their own
        // (each looked at once), never through a link to somewhere else.
        std::unordered_set<std::string> ownFolders;
        const auto requireOwn = [&](const std::string& folder) {
            if (!ownFolders.insert(folder).second) return;
            const std::string previous = checked;
            checked = folder.substr(0, folder.size() - 1);
            RequireOwnBackupFolder(folder);
            checked = previous;
        };
        // A file of the user's under the record's name is never read as one
        // nor overwritten (58), and no member's copy may take that name.
        const std::string recordPath = RunRecord::PathFor(m_projectPath, m_projectFolder);
        requireOwn(BackupRootOf(m_projectFolder));
        checked = recordPath;
        m_recorder.emplace(m_projectPath, m_projectFolder);
        if (m_backupsOn) {
            for (int i = 0; i < w.entryCount(); ++i) {
                if (!w.isTicked(i)) continue;
                const MemberPath member = MemberPathOf(w.entryText(i), m_projectFolder);
                requireOwn(member.backupFolder(BackupRootOf(m_projectFolder)));
                if (SameNameIgnoringCase(member.backupFolder(BackupRootOf(m_projectFolder)) + member.name,
                                         m_recorder->path()))
                    RaiseError(err::FileAlreadyExists);
            }
        }
    } catch (const RunError& error) {
        w.reportError({error, checked});
        return false;
    }
    return true;
}

void ConversionRun::planFiles() {
    if (CreateFolder(m_backupRoot)) m_madeFolders.made(m_backupRoot);
    m_changed.add(m_projectFolder);

    m_currentFile = m_projectPath;
    // A project file reached through a link is replaced in its target's folder.
    if (const auto target = m_leftovers.sweepAround(m_projectPath)) m_changed.add(FolderOf(*target));
    m_plan.projectText = ReadWholeFile(m_projectPath);
    m_plan.allTicked = m_windows.tickedCount() == m_windows.entryCount();

    planProject();
    planMembers();
    m_currentFile = m_recorder->path();
    m_leftovers.sweep(m_backupRoot);
    m_changed.add(m_backupRoot);
    m_recorder->savePlan(m_backupRoot);
}

// A copy under a file's own name that the record still needs as that
// file's first original stays: this run's copy gets a name of its own.
// (A line whose copy never came to be stands for a file its run did
// not change: the name is free for this run's copy.) Empty: the copy
// goes under the file's own name.
std::string ConversionRun::ownCopyFor(const std::string& natural) {
    if (!m_backupsOn || !m_recorder->needsCopy(natural) || !FileExists(natural)) return std::string();
    return m_recorder->ownCopyName(FolderOf(natural), NameOf(natural));
}

void ConversionRun::planProject() {
    RunPlan& p = m_plan;
    p.projectUpdate = UpdatedProjectText(p.projectText, p.allTicked);
    p.projectChanges = p.projectUpdate && *p.projectUpdate != p.projectText;
    p.projectCopy = m_backupsOn ? m_backupRoot + NameOf(m_projectPath) : std::string();
    p.projectOwnCopy = p.projectChanges ? ownCopyFor(p.projectCopy) : std::string();
    // A project file that an earlier run left with both references (it
    // stopped before every member was converted, or it converted only
    // some of them) gets the new reference alone from a run that converts
    // every member: nothing needs the old library then, and the file ends
    // as one run over all would have left it. Only a file that is exactly
    // what the record says that run left is finished.
    if (p.allTicked && ProjectReferenceState(p.projectText) == ReferenceState::AlreadyVersion2) {
        p.bothReferencesLine = m_recorder->bothReferencesLine(m_projectPath, Sha256Hex(p.projectText));
        if (p.bothReferencesLine) p.finishedProjectText = WithoutOldReferences(p.projectText);
        if (p.finishedProjectText == p.projectText) p.bothReferencesLine.reset();
    }
    if (p.projectChanges) {
        p.projectLine = m_recorder->plan(RecordedFile::Kind::Project, NameOf(m_projectPath), m_projectPath,
                                         p.projectOwnCopy.empty() ? p.projectCopy : p.projectOwnCopy);
    } else if (p.bothReferencesLine) {
        // Planned with that line's copy: cut before its end, the run
        // leaves the file with one of the two forms of that copy.
        const std::string copy = m_recorder->line(*p.bothReferencesLine).copy;
        p.projectLine = m_recorder->plan(RecordedFile::Kind::Project, NameOf(m_projectPath), m_projectPath, copy);
    }
}

void ConversionRun::planMembers() {
    ConversionWindows& w = m_windows;
    const std::size_t entryCount = static_cast<std::size_t>(std::max(w.entryCount(), 0));
    m_plan.memberLines.assign(entryCount, 0);
    m_plan.ownCopies.assign(entryCount, std::string());
    for (int i = 0; i < w.entryCount(); ++i) {
        if (!w.isTicked(i)) continue;
        const auto at = static_cast<std::size_t>(i);
        const MemberPath member = MemberPathOf(w.entryText(i), m_projectFolder);
        const std::string copy = m_backupsOn ? member.backupFolder(m_backupRoot) + member.name : std::string();
        m_plan.ownCopies[at] = ownCopyFor(copy);
        m_plan.memberLines[at] = m_recorder->plan(RecordedFile::Kind::Member, w.entryText(i), member.file(),
                                                  m_plan.ownCopies[at].empty() ? copy : m_plan.ownCopies[at]);
    }
}

void ConversionRun::convertProjectFile() {
    const RunPlan& p = m_plan;
    m_currentFile = m_projectPath;
    std::optional<BackupCopy> backup;
    if (m_backupsOn) {
        m_currentFile = p.projectCopy;
        const bool earlier = p.projectOwnCopy.empty() && BackupCopy::EarlierCopyAt(p.projectCopy);
        m_currentFile = m_projectPath;
        backup.emplace(m_projectPath, m_backupRoot, p.projectCopy, p.projectOwnCopy, m_copies, earlier);
    }
    bool changed = false;
    try {
        changed = UpdateProjectReference(m_projectPath, p.projectText, p.allTicked);
    } catch (const RunError&) {
        if (backup) backup->abandon();
        throw;
    }
    m_result.projectFileChanged = changed;
    if (changed) ++m_progress.filesChanged;
    m_changed.add(FolderOf(m_projectPath));
    // Changed only as planned: the text written is the update made above.
    changed = changed && p.projectLine;
    if (p.projectChanges && backup) m_recorder->line(*p.projectLine).copy = backup->path();
    std::optional<std::size_t> earlier;
    const std::string hash = changed ? Sha256Hex(p.projectText) : std::string();
    if (changed && backup && backup->hadEarlierCopy())
        earlier = m_recorder->earlierLine(RecordedFile::Kind::Project, m_projectPath, p.projectCopy, hash);
    // Into the record first: the file has changed, whatever its copy does next.
    if (changed) {
        if (!earlier) m_recorder->confirm(*p.projectLine, hash, std::string());
        m_projectRecordLine = earlier ? *earlier : *p.projectLine;
        RecordedFile& line = m_recorder->line(*m_projectRecordLine);
        line.convertedHash = Sha256Hex(*p.projectUpdate);
        line.bothReferences = !p.allTicked;
        if (p.allTicked) {
            const std::optional<std::string> partial = UpdatedProjectText(p.projectText, false);
            if (partial && *partial != *p.projectUpdate) {
                m_partialProjectText = partial;
                m_writtenProjectText = *p.projectUpdate;
            }
        }
    }
    if (backup) backup->finishProject(changed, earlier.has_value());
}

void ConversionRun::convertMembers() {
    ConversionWindows& w = m_windows;
    m_currentFile.clear();
    OpenProgressWindow(w, m_ticked, m_progressLoaded);
    const std::string count = Str(m_ticked);

    int k = 0;
    const int entries = w.entryCount();
    for (int i = 0; i < entries; ++i) {
        if (w.isTicked(i)) {
            ++k;
            m_currentFile.clear();
            w.setCountCaption("Datei " + Str(k) + " von " + count);
            DrawProgress(w.overallBar(), k, 0, m_ticked, true);
            w.pumpEvents(PumpPoint::Other);
            if (Module1::IsAbortRequested()) break;
            convertMember(i);
        }
        if (Module1::IsAbortRequested()) break;
    }
    m_currentFile.clear();
}

// One member: its copy, the rewriter, its line of the record, then the copy
// is settled and the member counted.
void ConversionRun::convertMember(int entry) {
    const auto at = static_cast<std::size_t>(entry);
    const MemberPath member = MemberPathOf(m_windows.entryText(entry), m_projectFolder);
    m_currentFile = member.file();
    m_changed.add(member.folder);
    std::optional<std::string> target = m_leftovers.sweepAround(member.folder + member.name);
    if (target) m_changed.add(FolderOf(*target));  // a link's target is replaced where it lies
    std::optional<BackupCopy> backup = backUpMember(member, at);

    // The hashes tell a restore whether the member is still what
    // the run made of its copy; without a copy there is nothing
    // to restore, and the run spares itself the hashing.
    ContentHashes hashes;
    const ConvertResult converted =
        ConvertFile(m_windows, member.folder, member.name, backup ? &hashes : nullptr, std::move(target));
    // An abort that comes right after the member was replaced
    // still stops the rewriter; the member is converted all the same.
    const bool replaced = converted == ConvertResult::MemberChanged ||
                          (converted == ConvertResult::ConversionStopped && !hashes.converted.empty());
    std::optional<std::size_t> earlier;
    if (replaced) recordMember(member, at, hashes, backup && backup->hadEarlierCopy(), earlier);
    if (backup) backup->finishMember(converted, replaced, earlier.has_value());
    if (replaced) {
        ++m_result.changedCount;
        ++m_progress.filesChanged;
    }
    if (converted != ConvertResult::ConversionStopped || replaced) ++m_progress.membersDone;
    if (converted == ConvertResult::ConversionStopped) {
        // The rewriter never sets the flag: a stop without it is a reported failure.
        if (!Module1::IsAbortRequested()) m_result.ending = RunEnding::MemberFailed;
        Module1::SetAbortRequested(true);
    }
}

// The member's copy in its backup folder (made when the run makes it), named
// in its line of the record; nothing without backups.
std::optional<BackupCopy> ConversionRun::backUpMember(const MemberPath& member, std::size_t at) {
    std::optional<BackupCopy> backup;
    if (!m_backupsOn) return backup;
    const std::string backupFolder = member.backupFolder(m_backupRoot);
    if (member.ownBackupFolder && CreateFolder(backupFolder)) m_madeFolders.made(backupFolder);
    m_changed.add(backupFolder);
    m_leftovers.sweep(backupFolder);
    m_currentFile = backupFolder + member.name;
    const bool earlier = m_plan.ownCopies[at].empty() && BackupCopy::EarlierCopyAt(m_currentFile);
    m_currentFile = member.file();
    backup.emplace(member.file(), backupFolder, backupFolder + member.name, m_plan.ownCopies[at], m_copies, earlier);
    m_recorder->line(m_plan.memberLines[at]).copy = backup->path();
    return backup;
}

// Into the record first: the member has changed, whatever its copy does
// next. An earlier run's line whose copy holds the original goes on with
// it (`earlier`); otherwise this run's line is confirmed.
void ConversionRun::recordMember(const MemberPath& member, std::size_t at, const ContentHashes& hashes,
                                 bool hadEarlierCopy, std::optional<std::size_t>& earlier) {
    if (hadEarlierCopy)
        earlier = m_recorder->earlierLine(RecordedFile::Kind::Member, member.file(),
                                          member.backupFolder(m_backupRoot) + member.name, hashes.original);
    if (earlier)
        m_recorder->line(*earlier).convertedHash = hashes.converted;
    else
        m_recorder->confirm(m_plan.memberLines[at], hashes.original, hashes.converted);
}

void ConversionRun::fail(const RunError& error) {
    m_failure = error;
    m_failedFile = m_currentFile;
}

void ConversionRun::decideEnding() {
    if (m_failure)
        m_result.ending = RunEnding::ErrorReported;
    else if (Module1::IsAbortRequested())
        m_result.ending = m_result.ending == RunEnding::MemberFailed ? RunEnding::MemberFailed : RunEnding::Aborted;
    else
        m_result.ending = RunEnding::Completed;
}

// Every member converted: a project file that an earlier run left with
// both references gets the new one alone, and that run's line of the
// record goes on with it.
void ConversionRun::finishBothReferences() {
    const RunPlan& p = m_plan;
    if (m_failure || !p.bothReferencesLine || m_progress.membersDone != m_ticked) return;
    try {
        if (ReadWholeFile(m_projectPath) == p.projectText) {
            ReplaceFileContent(m_projectPath, p.finishedProjectText);
            ++m_progress.filesChanged;
            m_result.projectFileChanged = true;
            RecordedFile& line = m_recorder->line(*p.bothReferencesLine);
            line.convertedHash = Sha256Hex(p.finishedProjectText);
            line.bothReferences = false;
        }
    } catch (const RunError& error) {
        m_failure = error;
        m_failedFile = m_projectPath;
        m_result.ending = RunEnding::ErrorReported;
    }
}

// A run that ends before every ticked member is converted leaves the
// project file with both references, as a run over some of the members
// does: the members it did not get to still use the old library. Only
// a file that still holds what this run wrote is rewritten.
void ConversionRun::keepBothReferences() {
    if (m_result.ending == RunEnding::Completed || !m_partialProjectText || m_progress.membersDone >= m_ticked) return;
    try {
        if (ReadWholeFile(m_projectPath) == m_writtenProjectText) {
            ReplaceFileContent(m_projectPath, *m_partialProjectText);
            RecordedFile& line = m_recorder->line(*m_projectRecordLine);
            line.convertedHash = Sha256Hex(*m_partialProjectText);
            line.bothReferences = true;
        }
    } catch (const RunError& error) {
        if (!m_failure) {
            m_failure = error;
            m_failedFile = m_projectPath;
            m_result.ending = RunEnding::ErrorReported;
        }
    }
}

void ConversionRun::settle() {
    // Everything written is on the disk before the record says so.
    if (m_failure) {
        m_changed.flushQuietly();
        m_recorder->finishQuietly();
    } else {
        try {
            m_changed.flush();
            m_currentFile = m_recorder->path();
            m_recorder->finish();
        } catch (const RunError& error) {
            m_failure = error;
            m_failedFile = m_currentFile;
            m_result.ending = RunEnding::ErrorReported;
            m_recorder->finishQuietly();
        }
    }
    m_madeFolders.removeEmptyQuietly();
    // Nothing more is written: the project is free for the next run, which
    // the window may start as soon as it answers again.
    m_projectLock.reset();
    m_result.backupCopies = m_copies.lasting();
    if (m_recorder->wroteRecord()) m_result.recordPath = m_recorder->path();
}

RunResult ConversionRun::report(const std::function<void()>& settled) {
    ConversionWindows& w = m_windows;
    const std::string note = m_result.ending != RunEnding::Completed && m_progress.filesChanged > 0
                                 ? EarlyEndNote(m_progress.filesChanged, m_backupsOn)
                                 : std::string();
    if (m_failure) {
        if (settled) settled();
        w.reportError({*m_failure, m_failedFile, note});
        w.setMainEnabled(true);
        if (m_progressLoaded) w.unloadProgress();
        return std::move(m_result);
    }
    w.setMainEnabled(true);
    w.unloadProgress();
    if (settled) settled();
    if (m_result.ending == RunEnding::Completed)
        w.messageBox(FinalReport(m_result.changedCount));
    else if (!note.empty())
        w.messageBox(EarlyEndMessage(m_progress.filesChanged, m_backupsOn));
    return std::move(m_result);
}

}  // namespace

RunResult RunConversion(ConversionWindows& windows, const std::function<void()>& settled) {
    ConversionRun run(windows);
    if (const std::optional<RunEnding> ended = run.askQuestions()) return {*ended, 0};
    try {
        run.planFiles();
        run.convertProjectFile();
        run.convertMembers();
    } catch (const RunError& error) {
        run.fail(error);
    }
    run.decideEnding();
    run.finishBothReferences();
    run.keepBothReferences();
    run.settle();
    return run.report(settled);
}

}  // namespace tulvex
