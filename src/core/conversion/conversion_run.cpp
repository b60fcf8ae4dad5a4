#include "conversion/conversion_run.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "conversion/abort_requested.h"
#include "conversion/convert_file.h"
#include "conversion/file_helpers.h"
#include "conversion/member_path.h"
#include "conversion/run_record.h"
#include "conversion/run_steps.h"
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
//  4. Every folder the run changed is flushed once before the run reports its
//     result, so the renames themselves survive a power loss.
// Around them the run's record (RunRecorder): before the first file changes,
// the files it is about to change are written into it, flushed, as planned;
// once the run ends, what it really changed replaces them, with hashes. So a
// run killed at any point leaves a record from which a restore can tell, by
// the files' contents, what the run did.
namespace tulvex {

namespace {

MessageBoxRequest BackupPrompt() {
    return {
        "Es wird dringlichst empfohlen, die Einstellung 'Kopie der Originaldateien im Ordner \"_Backup\" "
        "erstellen' zu aktivieren!\r\n"
        "Für einen evtl. entstehenden Datenverlust aufgrund eines Konvertierfehlers wird keine Haftung "
        "übernommen.\r\n"
        "\r\n"
        "Soll die Einstellung jetzt autom. aktiviert werden?",
        std::nullopt, MsgButtons::YesNoCancel, MsgIcon::Critical};
}

MessageBoxRequest NothingTickedMessage() {
    return {"Keine Datei(en) ausgewählt!", std::nullopt, MsgButtons::Ok, MsgIcon::None};
}

MessageBoxRequest ExistingBackupsQuestion() {
    return {
        "Es existiert bereits ein Unterordner \"_BACKUP\".\r\n"
        "Sollen evtl. vorhandene Dateien überschrieben werden?",
        std::string("ACHTUNG!"), MsgButtons::YesNo, MsgIcon::Question};
}

MessageBoxRequest FinalReport(std::int32_t changed) {
    return {Str(changed) +
                " Datei(en) wurde(n) aktualisiert.\r\n"
                "Die jeweiligen Sicherungsdateien befinden sich im Ordner \"_BACKUP\"",
            std::string("Konvertierung erfolgreich"), MsgButtons::Ok, MsgIcon::Information};
}

// A backup copy of a member or of the project file. An earlier run's copy
// under the same name is the only copy of the original, so it is never
// overwritten by a copy of an already converted file: the new copy is staged
// beside it, in a temporary file of this run, and takes its place only when
// this run really changed the file.
class BackupCopy {
public:
    BackupCopy(const std::string& file, const std::string& backupFolder, const std::string& name,
               std::vector<std::string>& copies)
        : m_file(file), m_copy(backupFolder + name) {
        m_hadEarlierCopy = FileExists(m_copy);
        // An earlier copy that could not be replaced would leave the staged
        // copy of the original under a hidden name once the file is
        // converted: refused before the file is touched. (A file that another
        // run puts there meanwhile is met when the copy takes the name.)
        if (m_hadEarlierCopy ? Files().isReadOnly(m_copy) : IsFolderOrDevice(m_copy)) RaiseError(err::PathFileAccess);
        m_staged = CopyToTemporary(m_file, m_copy);
        copies.push_back(m_copy);
        copies.push_back(m_staged);
        if (m_hadEarlierCopy) return;
        // The copy takes the name only while it is free: another run on a
        // project sharing this member may have put its copy of the original
        // there since the look above, and may have converted the member.
        try {
            Files().moveToNewName(m_staged, m_copy);
        } catch (const RunError& error) {
            if (error.number() != err::FileAlreadyExists) {
                DeleteQuietly(m_staged);
                throw;
            }
            m_hadEarlierCopy = true;
        }
        // The copy's name must be on the disk before the file it keeps is
        // replaced: a power cut may otherwise keep the converted file and lose
        // the only copy of the original.
        Files().syncFolder(backupFolder);
    }

    // Whether a copy lay under the name before this run.
    bool hadEarlierCopy() const { return m_hadEarlierCopy; }

    // After the rewriter: a copy of a member left unchanged goes again. With
    // `keepEarlier` an earlier copy stays whatever happened: the record knows
    // it as the original of a file this run has converted once more.
    void finishMember(ConvertResult result, bool keepEarlier = false) {
        if (!m_hadEarlierCopy) {
            // Another run on a project sharing this member may have put its
            // own copy of the original here since; only a copy that holds no
            // more than the member itself is let go.
            if (result == ConvertResult::MemberUnchanged && SameContent(m_file, m_copy)) DeleteFile(m_copy);
            return;
        }
        keepStagedIf(!keepEarlier && (result == ConvertResult::MemberChanged ||
                                      (result == ConvertResult::ConversionStopped && !SameContent(m_file, m_staged))));
    }

    // After the reference update: the project file's copy stays even when
    // the file did not change, as long as it is the first one.
    void finishProject(bool changed, bool keepEarlier = false) {
        if (m_hadEarlierCopy) keepStagedIf(changed && !keepEarlier);
    }

    // The update failed: the staged copy is of no use.
    void abandon() noexcept {
        if (m_hadEarlierCopy) DeleteQuietly(m_staged);
    }

private:
    void keepStagedIf(bool keep) {
        if (keep)
            Files().moveOver(m_staged, m_copy);  // the staged copy has the file's owner and mode
        else
            DeleteFile(m_staged);
    }

    std::string m_file;
    std::string m_copy;
    std::string m_staged;
    bool m_hadEarlierCopy = false;
};

// This run's part of the record beside the backups. Two writes a run, each
// whole through a temporary file: the plan before anything changes, and what
// was done once the run ends, however it ends.
class RunRecorder {
public:
    RunRecorder(const std::string& projectPath, const std::string& projectFolder)
        : m_path(RunRecord::PathFor(projectPath, projectFolder)),
          m_record(RunRecord::Load(m_path, projectFolder)),
          m_run(m_record.lastRun() + 1) {}

    const std::string& path() const { return m_path; }

    // A file the run is about to change; returns its line.
    std::size_t plan(RecordedFile::Kind kind, const std::string& entry, const std::string& path,
                     const std::string& copy) {
        m_record.files().push_back({m_run, RecordedFile::State::Planned, kind, entry, path, copy});
        return m_record.files().size() - 1;
    }

    // Written and flushed before the first file changes.
    void savePlan(const std::string& backupRoot) {
        m_record.save(m_path);
        m_saved = true;
        Files().syncFolder(backupRoot);
    }

    // An earlier run's line for the same file and copy, while the file is
    // still what that run left (`originalHash`): its copy holds the
    // original, and this run's conversion continues that line.
    RecordedFile* earlierLine(const RecordedFile& planned, const std::string& originalHash) {
        if (planned.copy.empty() || originalHash.empty()) return nullptr;
        for (auto& file : m_record.files()) {
            if (file.run != m_run && file.state == RecordedFile::State::Converted && file.kind == planned.kind &&
                file.path == planned.path && file.copy == planned.copy && file.convertedHash == originalHash)
                return &file;
        }
        return nullptr;
    }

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
    void finish() {
        if (!m_saved) return;
        std::erase_if(m_record.files(),
                      [&](const RecordedFile& f) { return f.run == m_run && f.state == RecordedFile::State::Planned; });
        m_record.save(m_path);
        m_saved = false;
        Files().syncFolder(FolderOf(m_path));
    }

    void finishQuietly() noexcept {
        try {
            finish();
        } catch (const RunError&) {
            // The planned lines stay; a restore settles them by the files' contents.
        }
    }

private:
    std::string m_path;
    RunRecord m_record;
    int m_run;
    bool m_saved = false;
};

}  // namespace

RunResult RunConversion(ConversionWindows& w) {
    RunResult result;

    // Two runs on one project would interleave their writes; the second one
    // stops before it asks anything. The lock goes with this run.
    const auto projectLock = ProjectLock::tryTake(w.projectPath());
    if (!projectLock) {
        w.messageBox(ProjectBusyMessage());
        return {RunEnding::ProjectBusy, 0};
    }
    HoldRunLock();

    // Preparation: only questions, nothing on disk changes before step 4.
    if (!w.backupChecked()) {
        switch (w.ask(BackupPrompt())) {
        case MsgAnswer::Cancel: return {RunEnding::Cancelled, 0};
        case MsgAnswer::Yes: w.setBackupChecked(true); break;
        default: break;
        }
    }
    const bool backupsOn = w.backupChecked();

    const int ticked = w.tickedCount();
    if (ticked < 1) {
        w.messageBox(NothingTickedMessage());
        return {RunEnding::NothingTicked, 0};
    }

    // The paths are checked before anything on disk changes. The file layer
    // would cut an entry at a NUL and convert (and back up) another file.
    // A project named relative to the current folder is taken from there
    // now, so that a root-relative entry means the same however it was named.
    std::string projectFolder;
    std::string projectPath;
    std::optional<RunRecorder> recorder;
    try {
        for (int i = 0; i < w.entryCount(); ++i) {
            if (w.isTicked(i) && w.entryText(i).find('\0') != std::string::npos) RaiseError(err::BadFileNameOrNumber);
        }
        projectFolder = AbsoluteInternal(w.projectFolder());
        projectPath = AbsoluteInternal(w.projectPath());
        // A file of the user's under the record's name is never read as one
        // nor overwritten (58), and no member's copy may take that name.
        recorder.emplace(projectPath, projectFolder);
        if (backupsOn) {
            for (int i = 0; i < w.entryCount(); ++i) {
                if (!w.isTicked(i)) continue;
                const MemberPath member = MemberPathOf(w.entryText(i), projectFolder);
                if (SameNameIgnoringCase(member.backupFolder(BackupRootOf(projectFolder)) + member.name,
                                         recorder->path()))
                    RaiseError(err::FileAlreadyExists);
            }
        }
    } catch (const RunError& error) {
        w.messageBox(ErrorReport(error));
        return {RunEnding::ErrorReported, 0};
    }
    const std::string backupRoot = BackupRootOf(projectFolder);
    if (FolderHasFiles(backupRoot) && w.ask(ExistingBackupsQuestion()) != MsgAnswer::Yes)
        return {RunEnding::BackupsKept, 0};

    ChangedFolders changed;
    LeftoverSweep leftovers;
    bool progressLoaded = false;
    auto endWithError = [&](const RunError& error) {
        changed.flushQuietly();
        recorder->finishQuietly();
        w.messageBox(ErrorReport(error));
        w.setMainEnabled(true);
        if (progressLoaded) w.unloadProgress();
        result.ending = RunEnding::ErrorReported;
        return result;
    };

    try {
        CreateFolder(backupRoot);
        changed.add(projectFolder);

        leftovers.sweepAround(projectPath);
        const std::string projectText = ReadWholeFile(projectPath);
        const bool allTicked = w.tickedCount() == w.entryCount();

        // The plan: every file the run may change, before any of them does.
        const std::optional<std::string> projectUpdate = UpdatedProjectText(projectText, allTicked);
        const bool projectChanges = projectUpdate && *projectUpdate != projectText;
        std::optional<std::size_t> projectLine;
        if (projectChanges)
            projectLine = recorder->plan(RecordedFile::Kind::Project, NameOf(projectPath), projectPath,
                                         backupsOn ? backupRoot + NameOf(projectPath) : std::string());
        std::vector<std::size_t> memberLines(static_cast<std::size_t>(std::max(w.entryCount(), 0)), 0);
        for (int i = 0; i < w.entryCount(); ++i) {
            if (!w.isTicked(i)) continue;
            const MemberPath member = MemberPathOf(w.entryText(i), projectFolder);
            memberLines[static_cast<std::size_t>(i)] =
                recorder->plan(RecordedFile::Kind::Member, w.entryText(i), member.file(),
                               backupsOn ? member.backupFolder(backupRoot) + member.name : std::string());
        }
        leftovers.sweep(backupRoot);
        changed.add(backupRoot);
        recorder->savePlan(backupRoot);

        std::optional<BackupCopy> projectCopy;
        if (backupsOn) projectCopy.emplace(projectPath, backupRoot, NameOf(projectPath), result.backupCopies);
        bool projectChanged = false;
        try {
            projectChanged = UpdateProjectReference(projectPath, projectText, allTicked);
        } catch (const RunError&) {
            if (projectCopy) projectCopy->abandon();
            throw;
        }
        result.projectFileChanged = projectChanged;
        changed.add(FolderOf(projectPath));
        // Changed only as planned: the text written is the update made above.
        projectChanged = projectChanged && projectLine;
        RecordedFile* earlierProject = nullptr;
        const std::string projectHash = projectChanged ? Sha256Hex(projectText) : std::string();
        if (projectChanged && projectCopy && projectCopy->hadEarlierCopy())
            earlierProject = recorder->earlierLine(recorder->line(*projectLine), projectHash);
        // Into the record first: the file has changed, whatever its copy does next.
        if (projectChanged) {
            if (!earlierProject) recorder->confirm(*projectLine, projectHash, std::string());
            RecordedFile& line = earlierProject ? *earlierProject : recorder->line(*projectLine);
            line.convertedHash = Sha256Hex(*projectUpdate);
            line.bothReferences = !allTicked;
        }
        if (projectCopy) projectCopy->finishProject(projectChanged, earlierProject != nullptr);

        OpenProgressWindow(w, ticked, progressLoaded);
        const std::string count = Str(ticked);

        int k = 0;
        const int entries = w.entryCount();
        for (int i = 0; i < entries; ++i) {
            if (w.isTicked(i)) {
                ++k;
                w.setCountCaption("Datei " + Str(k) + " von " + count);
                DrawProgress(w.overallBar(), k, 0, ticked, true);
                w.pumpEvents(PumpPoint::Other);
                if (Module1::IsAbortRequested()) break;

                const MemberPath member = MemberPathOf(w.entryText(i), projectFolder);
                changed.add(member.folder);
                std::optional<std::string> target = leftovers.sweepAround(member.folder + member.name);
                std::optional<BackupCopy> backup;
                if (backupsOn) {
                    const std::string backupFolder = member.backupFolder(backupRoot);
                    if (member.ownBackupFolder) CreateFolder(backupFolder);
                    changed.add(backupFolder);
                    leftovers.sweep(backupFolder);
                    backup.emplace(member.folder + member.name, backupFolder, member.name, result.backupCopies);
                }

                // The hashes tell a restore whether the member is still what
                // the run made of its copy; without a copy there is nothing
                // to restore, and the run spares itself the hashing.
                ContentHashes hashes;
                const ConvertResult converted =
                    ConvertFile(w, member.folder, member.name, backup ? &hashes : nullptr, std::move(target));
                const std::size_t memberLine = memberLines[static_cast<std::size_t>(i)];
                RecordedFile* earlier = nullptr;
                if (converted == ConvertResult::MemberChanged && backup && backup->hadEarlierCopy())
                    earlier = recorder->earlierLine(recorder->line(memberLine), hashes.original);
                // Into the record first: the member has changed, whatever its copy does next.
                if (converted == ConvertResult::MemberChanged) {
                    if (earlier)
                        earlier->convertedHash = hashes.converted;
                    else
                        recorder->confirm(memberLine, hashes.original, hashes.converted);
                }
                if (backup) backup->finishMember(converted, earlier != nullptr);
                if (converted == ConvertResult::MemberChanged) {
                    ++result.changedCount;
                } else if (converted == ConvertResult::ConversionStopped) {
                    // The rewriter never sets the flag: a stop without it is a reported failure.
                    if (!Module1::IsAbortRequested()) result.ending = RunEnding::MemberFailed;
                    Module1::SetAbortRequested(true);
                }
            }
            if (Module1::IsAbortRequested()) break;
        }
        changed.flush();
        recorder->finish();
    } catch (const RunError& error) {
        return endWithError(error);
    }

    w.setMainEnabled(true);
    w.unloadProgress();
    if (Module1::IsAbortRequested()) {
        if (result.ending != RunEnding::MemberFailed) result.ending = RunEnding::Aborted;
        return result;
    }
    w.messageBox(FinalReport(result.changedCount));
    result.ending = RunEnding::Completed;
    return result;
}

}  // namespace tulvex
