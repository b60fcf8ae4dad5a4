#include "conversion/conversion_run.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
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
// this run really changed the file. A copy under that name that the record
// still needs as a file's first original is never overwritten at all: this
// run's copy then goes under a name of its own beside it (`ownName`), which
// the record's line of this run names.
class BackupCopy {
public:
    // Whether a copy lies under the name `copy` already (as an ordinary
    // file). Asked before the copy is made, by the caller, since an error
    // here concerns the copy's name, not the file: an earlier copy that could
    // not be replaced would leave the staged copy of the original under a
    // hidden name once the file is converted, and a folder, pipe or device
    // under the name is no place for a copy; both are refused (75) before
    // the file is touched. (A file that another run puts there meanwhile is
    // met when the copy takes the name.)
    static bool EarlierCopyAt(const std::string& copy) {
        const bool earlier = FileExists(copy);
        if (earlier ? Files().isReadOnly(copy) : IsFolderOrDevice(copy)) RaiseError(err::PathFileAccess);
        return earlier;
    }

    // `hadEarlierCopy`: what EarlierCopyAt(copy) said (unused with `ownName`).
    BackupCopy(const std::string& file, const std::string& backupFolder, const std::string& copy,
               const std::string& ownName, std::vector<std::string>& copies, bool hadEarlierCopy)
        : m_file(file), m_copy(copy) {
        if (!ownName.empty()) {
            placeUnder(ownName, backupFolder, copies);
            return;
        }
        m_hadEarlierCopy = hadEarlierCopy;
        m_staged = CopyToTemporary(m_file, m_copy);
        copies.push_back(m_copy);
        copies.push_back(m_staged);
        if (m_hadEarlierCopy) {
            m_mode = Mode::Staged;
            return;
        }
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
            m_mode = Mode::Staged;
        }
        // The copy's name must be on the disk before the file it keeps is
        // replaced: a power cut may otherwise keep the converted file and lose
        // the only copy of the original.
        Files().syncFolder(backupFolder);
    }

    // Where this run's copy of the file is, as its line of the record names it.
    const std::string& path() const { return m_mode == Mode::OwnName ? m_ownCopy : m_copy; }

    // Whether a copy lay under the file's own name before this run.
    bool hadEarlierCopy() const { return m_hadEarlierCopy; }

    // After the rewriter: a copy of a member left unchanged goes again.
    // `replaced`: the rewriter put the member's new text in place (an abort
    // may still have come after that). With `keepEarlier` an earlier copy
    // stays whatever happened: the record knows it as the original of a file
    // this run has converted once more.
    void finishMember(ConvertResult result, bool replaced, bool keepEarlier) {
        switch (m_mode) {
        case Mode::Took:
            // Another run on a project sharing this member may have put its
            // own copy of the original here since; only a copy that holds no
            // more than the member itself is let go.
            if (result == ConvertResult::MemberUnchanged && SameContent(m_file, m_copy)) DeleteFile(m_copy);
            break;
        case Mode::Staged: keepStagedIf(replaced && !keepEarlier); break;
        case Mode::SameAsEarlier: break;
        case Mode::OwnName:
            if (!replaced || keepEarlier) DeleteFile(m_ownCopy);
            break;
        }
    }

    // After the reference update: the project file's copy under its own name
    // stays even when the file did not change, as long as it is the first one.
    void finishProject(bool changed, bool keepEarlier) {
        switch (m_mode) {
        case Mode::Took:
        case Mode::SameAsEarlier: break;
        case Mode::Staged: keepStagedIf(changed && !keepEarlier); break;
        case Mode::OwnName:
            if (!changed || keepEarlier) DeleteFile(m_ownCopy);
            break;
        }
    }

    // The update failed: a copy of this run beside an earlier one is of no use.
    void abandon() noexcept {
        if (m_mode == Mode::Staged) DeleteQuietly(m_staged);
        if (m_mode == Mode::OwnName) DeleteQuietly(m_ownCopy);
    }

private:
    enum class Mode {
        Took,           // the copy took the file's own name
        Staged,         // staged beside an earlier copy under that name
        SameAsEarlier,  // the copy under that name holds the very same bytes and serves
        OwnName,        // under a name of its own beside a copy the record needs
    };

    // Made whole and flushed under a temporary name, then given `ownName`
    // only while no file has it, and that name made durable before the file
    // changes: a power cut keeps the copy the saved plan names.
    void placeUnder(const std::string& ownName, const std::string& backupFolder, std::vector<std::string>& copies) {
        m_hadEarlierCopy = IsOrdinaryFile(m_copy);
        const std::string staged = CopyToTemporary(m_file, m_copy);
        copies.push_back(staged);
        try {
            if (m_hadEarlierCopy && SameContent(staged, m_copy)) {
                // The file is what the copy under its own name holds (a run
                // that never got to change it): that copy serves this run's
                // line as well, and no second one is kept.
                DeleteFile(staged);
                m_mode = Mode::SameAsEarlier;
                return;
            }
            Files().moveToNewName(staged, ownName);
        } catch (const RunError&) {
            DeleteQuietly(staged);
            throw;
        }
        m_mode = Mode::OwnName;
        m_ownCopy = ownName;
        copies.push_back(ownName);
        Files().syncFolder(backupFolder);
    }

    static bool IsOrdinaryFile(const std::string& path) {
        try {
            return Files().entryKind(path, Links::Kept) == EntryKind::File;
        } catch (const RunError&) {
            return false;
        }
    }

    void keepStagedIf(bool keep) {
        if (keep)
            Files().moveOver(m_staged, m_copy);  // the staged copy has the file's owner and mode
        else
            DeleteFile(m_staged);
    }

    std::string m_file;
    std::string m_copy;
    std::string m_staged;
    std::string m_ownCopy;
    Mode m_mode = Mode::Took;
    bool m_hadEarlierCopy = false;
};

// How many names a run tries for its own copy of one file beside a copy the
// record needs, before it gives up (58).
constexpr int kMaxOwnCopyNames = 1000;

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

    // Whether an earlier run's line that a restore may still follow names
    // `copy` (in any letter case) as its backup copy: what lies there is a
    // file's first original, which no later copy may replace.
    // The earlier lines are gathered once, so that a run over many members
    // asks in time of its own size.
    bool needsCopy(const std::string& copy) {
        if (!m_neededCopies) {
            m_neededCopies.emplace();
            for (const RecordedFile& file : m_record.files())
                if (file.run != m_run && file.active() && !file.copy.empty())
                    m_neededCopies->insert(FoldedName(file.copy));
        }
        return m_neededCopies->count(FoldedName(copy)) > 0;
    }

    // A name in `folder` for this run's copy of the file `name` beside a
    // copy the record needs: the temporary files' prefix, "vorher-", a count
    // from 1 and the name. No run token follows the prefix, so no sweep of
    // leftovers takes the copy. The first count that no file has and that
    // this run has not given out is taken, so that a run again after a cut
    // one picks the name the cut one picked (a line of the cut run that
    // names it while it is missing stands for a file it never changed). The
    // copy takes the name later only while it is still free.
    std::string ownCopyName(const std::string& folder, const std::string& name) {
        for (int n = 1; n <= kMaxOwnCopyNames; ++n) {
            const std::string candidate = folder + std::string(kTemporaryPrefix) + "vorher-" + Str(n) + "-" + name;
            if (!IsFree(candidate) || !m_givenOut.insert(FoldedName(candidate)).second) continue;
            return candidate;
        }
        RaiseError(err::FileAlreadyExists);
    }

    // Written and flushed before the first file changes.
    void savePlan(const std::string& backupRoot) {
        m_record.save(m_path);
        m_saved = true;
        Files().syncFolder(backupRoot);
    }

    // An earlier run's line for the same file and the copy under the file's
    // own name (`copy`), while the file is still what that run left
    // (`originalHash`): its copy holds the original, and this run's
    // conversion continues that line.
    std::optional<std::size_t> earlierLine(RecordedFile::Kind kind, const std::string& path, const std::string& copy,
                                           const std::string& originalHash) const {
        if (copy.empty() || originalHash.empty()) return std::nullopt;
        const auto& files = m_record.files();
        for (std::size_t i = 0; i < files.size(); ++i) {
            const RecordedFile& file = files[i];
            if (file.run != m_run && file.state == RecordedFile::State::Converted && file.kind == kind &&
                file.path == path && file.copy == copy && file.convertedHash == originalHash)
                return i;
        }
        return std::nullopt;
    }

    // The newest line of the project file `path`, when it is an earlier
    // run's that left the file with both references and the file is still
    // exactly what that run left (`currentHash`).
    std::optional<std::size_t> bothReferencesLine(const std::string& path, const std::string& currentHash) const {
        const auto& files = m_record.files();
        for (std::size_t i = files.size(); i-- > 0;) {
            const RecordedFile& file = files[i];
            if (file.run == m_run || file.kind != RecordedFile::Kind::Project || file.path != path || !file.active())
                continue;
            if (file.state == RecordedFile::State::Converted && file.bothReferences &&
                file.convertedHash == currentHash)
                return i;
            return std::nullopt;
        }
        return std::nullopt;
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
    static bool IsFree(const std::string& path) {
        try {
            return Files().entryKind(path, Links::Kept) == EntryKind::Missing;
        } catch (const RunError&) {
            // Whatever keeps the name from being looked at keeps the copy
            // from taking it too; that is reported there.
            return true;
        }
    }

    std::string m_path;
    RunRecord m_record;
    int m_run;
    bool m_saved = false;
    std::set<std::string> m_givenOut;                               // own copy names, in lower case
    std::optional<std::unordered_set<std::string>> m_neededCopies;  // in lower case
};

// The backup folders a run made. One it leaves empty goes again at its end:
// nothing the record names can lie in an empty folder, and a folder that
// holds anything (a copy, the record, a file another run put there since) is
// never removed, since the removal itself refuses it.
class MadeFolders {
public:
    void made(const std::string& folder) { m_folders.push_back(folder); }

    void removeEmptyQuietly() noexcept {
        for (auto it = m_folders.rbegin(); it != m_folders.rend(); ++it) {
            std::string folder = *it;
            if (!folder.empty() && folder.back() == '\\') folder.pop_back();
            try {
                Files().removeFolder(folder);
                Files().syncFolder(FolderOf(folder));
            } catch (const RunError&) {
                // Kept, or its removal may be lost: an empty folder is all that stays.
            }
        }
    }

private:
    std::vector<std::string> m_folders;
};

// What a run changed on the disk, for what it tells the user when it ends early.
struct RunProgress {
    int membersDone = 0;   // ticked entries whose member was converted or needed nothing
    int filesChanged = 0;  // members and the project file this run changed
};

}  // namespace

RunResult RunConversion(ConversionWindows& w, const std::function<void()>& settled) {
    RunResult result;

    // Two runs on one project would interleave their writes; the second one
    // stops before it asks anything. The lock goes with this run.
    auto projectLock = ProjectLock::tryTake(w.projectPath());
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
    std::string checked;  // the file an error here concerns
    try {
        for (int i = 0; i < w.entryCount(); ++i) {
            if (w.isTicked(i) && w.entryText(i).find('\0') != std::string::npos) RaiseError(err::BadFileNameOrNumber);
        }
        projectFolder = AbsoluteInternal(w.projectFolder());
        projectPath = AbsoluteInternal(w.projectPath());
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
        const std::string recordPath = RunRecord::PathFor(projectPath, projectFolder);
        requireOwn(BackupRootOf(projectFolder));
        checked = recordPath;
        recorder.emplace(projectPath, projectFolder);
        if (backupsOn) {
            for (int i = 0; i < w.entryCount(); ++i) {
                if (!w.isTicked(i)) continue;
                const MemberPath member = MemberPathOf(w.entryText(i), projectFolder);
                requireOwn(member.backupFolder(BackupRootOf(projectFolder)));
                if (SameNameIgnoringCase(member.backupFolder(BackupRootOf(projectFolder)) + member.name,
                                         recorder->path()))
                    RaiseError(err::FileAlreadyExists);
            }
        }
    } catch (const RunError& error) {
        w.reportError({error, checked});
        return {RunEnding::ErrorReported, 0};
    }
    const std::string backupRoot = BackupRootOf(projectFolder);
    if (FolderHasFiles(backupRoot) && w.ask(ExistingBackupsQuestion()) != MsgAnswer::Yes)
        return {RunEnding::BackupsKept, 0};

    ChangedFolders changed;
    LeftoverSweep leftovers;
    MadeFolders madeFolders;
    RunProgress progress;
    bool progressLoaded = false;
    std::optional<RunError> failure;
    std::string failedFile;  // the file the failure concerns
    std::string currentFile;
    // The project file in the form that keeps both references, while it
    // holds the form that names the new library only (every entry ticked):
    // what a run that ends before every ticked member is converted leaves.
    std::optional<std::string> partialProjectText;
    std::string writtenProjectText;
    std::optional<std::size_t> projectRecordLine;
    // The project file with both references that an earlier run of ours left
    // (its line of the record), and its form with the new reference alone:
    // what this run writes once it has converted every member.
    std::string projectText;
    std::optional<std::size_t> bothReferencesLine;
    std::string finishedProjectText;

    try {
        if (CreateFolder(backupRoot)) madeFolders.made(backupRoot);
        changed.add(projectFolder);

        currentFile = projectPath;
        // A project file reached through a link is replaced in its target's folder.
        if (const auto target = leftovers.sweepAround(projectPath)) changed.add(FolderOf(*target));
        projectText = ReadWholeFile(projectPath);
        const bool allTicked = w.tickedCount() == w.entryCount();

        // The plan: every file the run may change, before any of them does.
        // A copy under a file's own name that the record still needs as that
        // file's first original stays: this run's copy gets a name of its own.
        // (A line whose copy never came to be stands for a file its run did
        // not change: the name is free for this run's copy.)
        auto copyOf = [&](const std::string& natural) {
            if (!backupsOn || !recorder->needsCopy(natural) || !FileExists(natural)) return std::string();
            return recorder->ownCopyName(FolderOf(natural), NameOf(natural));
        };
        const std::optional<std::string> projectUpdate = UpdatedProjectText(projectText, allTicked);
        const bool projectChanges = projectUpdate && *projectUpdate != projectText;
        const std::string projectCopy = backupsOn ? backupRoot + NameOf(projectPath) : std::string();
        const std::string projectOwnCopy = projectChanges ? copyOf(projectCopy) : std::string();
        // A project file that an earlier run left with both references (it
        // stopped before every member was converted, or it converted only
        // some of them) gets the new reference alone from a run that converts
        // every member: nothing needs the old library then, and the file ends
        // as one run over all would have left it. Only a file that is exactly
        // what the record says that run left is finished.
        if (allTicked && ProjectReferenceState(projectText) == ReferenceState::AlreadyVersion2) {
            bothReferencesLine = recorder->bothReferencesLine(projectPath, Sha256Hex(projectText));
            if (bothReferencesLine) finishedProjectText = WithoutOldReferences(projectText);
            if (finishedProjectText == projectText) bothReferencesLine.reset();
        }
        std::optional<std::size_t> projectLine;
        if (projectChanges) {
            projectLine = recorder->plan(RecordedFile::Kind::Project, NameOf(projectPath), projectPath,
                                         projectOwnCopy.empty() ? projectCopy : projectOwnCopy);
        } else if (bothReferencesLine) {
            // Planned with that line's copy: cut before its end, the run
            // leaves the file with one of the two forms of that copy.
            const std::string copy = recorder->line(*bothReferencesLine).copy;
            projectLine = recorder->plan(RecordedFile::Kind::Project, NameOf(projectPath), projectPath, copy);
        }
        const std::size_t entryCount = static_cast<std::size_t>(std::max(w.entryCount(), 0));
        std::vector<std::size_t> memberLines(entryCount, 0);
        std::vector<std::string> ownCopies(entryCount);
        for (int i = 0; i < w.entryCount(); ++i) {
            if (!w.isTicked(i)) continue;
            const auto at = static_cast<std::size_t>(i);
            const MemberPath member = MemberPathOf(w.entryText(i), projectFolder);
            const std::string copy = backupsOn ? member.backupFolder(backupRoot) + member.name : std::string();
            ownCopies[at] = copyOf(copy);
            memberLines[at] = recorder->plan(RecordedFile::Kind::Member, w.entryText(i), member.file(),
                                             ownCopies[at].empty() ? copy : ownCopies[at]);
        }
        currentFile = recorder->path();
        leftovers.sweep(backupRoot);
        changed.add(backupRoot);
        recorder->savePlan(backupRoot);

        currentFile = projectPath;
        std::optional<BackupCopy> projectBackup;
        if (backupsOn) {
            currentFile = projectCopy;
            const bool earlier = projectOwnCopy.empty() && BackupCopy::EarlierCopyAt(projectCopy);
            currentFile = projectPath;
            projectBackup.emplace(projectPath, backupRoot, projectCopy, projectOwnCopy, result.backupCopies, earlier);
        }
        bool projectChanged = false;
        try {
            projectChanged = UpdateProjectReference(projectPath, projectText, allTicked);
        } catch (const RunError&) {
            if (projectBackup) projectBackup->abandon();
            throw;
        }
        result.projectFileChanged = projectChanged;
        if (projectChanged) ++progress.filesChanged;
        changed.add(FolderOf(projectPath));
        // Changed only as planned: the text written is the update made above.
        projectChanged = projectChanged && projectLine;
        if (projectChanges && projectBackup) recorder->line(*projectLine).copy = projectBackup->path();
        std::optional<std::size_t> earlierProject;
        const std::string projectHash = projectChanged ? Sha256Hex(projectText) : std::string();
        if (projectChanged && projectBackup && projectBackup->hadEarlierCopy())
            earlierProject = recorder->earlierLine(RecordedFile::Kind::Project, projectPath, projectCopy, projectHash);
        // Into the record first: the file has changed, whatever its copy does next.
        if (projectChanged) {
            if (!earlierProject) recorder->confirm(*projectLine, projectHash, std::string());
            projectRecordLine = earlierProject ? *earlierProject : *projectLine;
            RecordedFile& line = recorder->line(*projectRecordLine);
            line.convertedHash = Sha256Hex(*projectUpdate);
            line.bothReferences = !allTicked;
            if (allTicked) {
                const std::optional<std::string> partial = UpdatedProjectText(projectText, false);
                if (partial && *partial != *projectUpdate) {
                    partialProjectText = partial;
                    writtenProjectText = *projectUpdate;
                }
            }
        }
        if (projectBackup) projectBackup->finishProject(projectChanged, earlierProject.has_value());

        currentFile.clear();
        OpenProgressWindow(w, ticked, progressLoaded);
        const std::string count = Str(ticked);

        int k = 0;
        const int entries = w.entryCount();
        for (int i = 0; i < entries; ++i) {
            if (w.isTicked(i)) {
                ++k;
                currentFile.clear();
                w.setCountCaption("Datei " + Str(k) + " von " + count);
                DrawProgress(w.overallBar(), k, 0, ticked, true);
                w.pumpEvents(PumpPoint::Other);
                if (Module1::IsAbortRequested()) break;

                const auto at = static_cast<std::size_t>(i);
                const MemberPath member = MemberPathOf(w.entryText(i), projectFolder);
                currentFile = member.file();
                changed.add(member.folder);
                std::optional<std::string> target = leftovers.sweepAround(member.folder + member.name);
                if (target) changed.add(FolderOf(*target));  // a link's target is replaced where it lies
                std::optional<BackupCopy> backup;
                const std::size_t memberLine = memberLines[at];
                if (backupsOn) {
                    const std::string backupFolder = member.backupFolder(backupRoot);
                    if (member.ownBackupFolder && CreateFolder(backupFolder)) madeFolders.made(backupFolder);
                    changed.add(backupFolder);
                    leftovers.sweep(backupFolder);
                    currentFile = backupFolder + member.name;
                    const bool earlier = ownCopies[at].empty() && BackupCopy::EarlierCopyAt(currentFile);
                    currentFile = member.file();
                    backup.emplace(member.file(), backupFolder, backupFolder + member.name, ownCopies[at],
                                   result.backupCopies, earlier);
                    recorder->line(memberLine).copy = backup->path();
                }

                // The hashes tell a restore whether the member is still what
                // the run made of its copy; without a copy there is nothing
                // to restore, and the run spares itself the hashing.
                ContentHashes hashes;
                const ConvertResult converted =
                    ConvertFile(w, member.folder, member.name, backup ? &hashes : nullptr, std::move(target));
                // An abort that comes right after the member was replaced
                // still stops the rewriter; the member is converted all the same.
                const bool replaced = converted == ConvertResult::MemberChanged ||
                                      (converted == ConvertResult::ConversionStopped && !hashes.converted.empty());
                std::optional<std::size_t> earlier;
                if (replaced && backup && backup->hadEarlierCopy())
                    earlier = recorder->earlierLine(RecordedFile::Kind::Member, member.file(),
                                                    member.backupFolder(backupRoot) + member.name, hashes.original);
                // Into the record first: the member has changed, whatever its copy does next.
                if (replaced) {
                    if (earlier)
                        recorder->line(*earlier).convertedHash = hashes.converted;
                    else
                        recorder->confirm(memberLine, hashes.original, hashes.converted);
                }
                if (backup) backup->finishMember(converted, replaced, earlier.has_value());
                if (replaced) {
                    ++result.changedCount;
                    ++progress.filesChanged;
                }
                if (converted != ConvertResult::ConversionStopped || replaced) ++progress.membersDone;
                if (converted == ConvertResult::ConversionStopped) {
                    // The rewriter never sets the flag: a stop without it is a reported failure.
                    if (!Module1::IsAbortRequested()) result.ending = RunEnding::MemberFailed;
                    Module1::SetAbortRequested(true);
                }
            }
            if (Module1::IsAbortRequested()) break;
        }
        currentFile.clear();
    } catch (const RunError& error) {
        failure = error;
        failedFile = currentFile;
    }

    // How the run ended, before anything the user may do meanwhile changes
    // the abort flag.
    if (failure)
        result.ending = RunEnding::ErrorReported;
    else if (Module1::IsAbortRequested())
        result.ending = result.ending == RunEnding::MemberFailed ? RunEnding::MemberFailed : RunEnding::Aborted;
    else
        result.ending = RunEnding::Completed;

    // Every member converted: a project file that an earlier run left with
    // both references gets the new one alone, and that run's line of the
    // record goes on with it.
    if (!failure && bothReferencesLine && progress.membersDone == ticked) {
        try {
            if (ReadWholeFile(projectPath) == projectText) {
                ReplaceFileContent(projectPath, finishedProjectText);
                ++progress.filesChanged;
                result.projectFileChanged = true;
                RecordedFile& line = recorder->line(*bothReferencesLine);
                line.convertedHash = Sha256Hex(finishedProjectText);
                line.bothReferences = false;
            }
        } catch (const RunError& error) {
            failure = error;
            failedFile = projectPath;
            result.ending = RunEnding::ErrorReported;
        }
    }

    // A run that ends before every ticked member is converted leaves the
    // project file with both references, as a run over some of the members
    // does: the members it did not get to still use the old library. Only
    // a file that still holds what this run wrote is rewritten.
    if (result.ending != RunEnding::Completed && partialProjectText && progress.membersDone < ticked) {
        try {
            if (ReadWholeFile(projectPath) == writtenProjectText) {
                ReplaceFileContent(projectPath, *partialProjectText);
                RecordedFile& line = recorder->line(*projectRecordLine);
                line.convertedHash = Sha256Hex(*partialProjectText);
                line.bothReferences = true;
            }
        } catch (const RunError& error) {
            if (!failure) {
                failure = error;
                failedFile = projectPath;
                result.ending = RunEnding::ErrorReported;
            }
        }
    }

    // Everything written is on the disk before the record says so.
    if (failure) {
        changed.flushQuietly();
        recorder->finishQuietly();
    } else {
        try {
            changed.flush();
            currentFile = recorder->path();
            recorder->finish();
        } catch (const RunError& error) {
            failure = error;
            failedFile = currentFile;
            result.ending = RunEnding::ErrorReported;
            recorder->finishQuietly();
        }
    }
    madeFolders.removeEmptyQuietly();
    // Nothing more is written: the project is free for the next run, which
    // the window may start as soon as it answers again.
    projectLock.reset();

    const std::string note = result.ending != RunEnding::Completed && progress.filesChanged > 0
                                 ? EarlyEndNote(progress.filesChanged, backupsOn)
                                 : std::string();
    if (failure) {
        if (settled) settled();
        w.reportError({*failure, failedFile, note});
        w.setMainEnabled(true);
        if (progressLoaded) w.unloadProgress();
        return result;
    }
    w.setMainEnabled(true);
    w.unloadProgress();
    if (settled) settled();
    if (result.ending == RunEnding::Completed)
        w.messageBox(FinalReport(result.changedCount));
    else if (!note.empty())
        w.messageBox(EarlyEndMessage(progress.filesChanged, backupsOn));
    return result;
}

}  // namespace tulvex
