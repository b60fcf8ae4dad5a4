#include "conversion/conversion_run.h"

#include <optional>
#include <set>
#include <string>

#include "conversion/abort_requested.h"
#include "conversion/convert_file.h"
#include "conversion/file_helpers.h"
#include "conversion/member_path.h"
#include "project/project_reference.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/paths.h"
#include "platform/run_error.h"
#include "platform/run_lock.h"
#include "platform/text.h"
#include "progress/draw_progress.h"

// Write order of a run, which is what keeps the user's sources safe:
//  1. The project file's backup copy is complete and flushed (copy to a
//     temporary name, fsync, rename) before the project file is replaced.
//  2. The project file is replaced by a flushed temporary file renamed over it.
//  3. For each member, its backup copy is complete and flushed before the
//     rewriter starts; the rewriter's temporary file is flushed before it is
//     renamed over the member. So at every moment each file under its own name
//     is either its old content or its whole new content, and a backup copy
//     under a member's name is always a whole copy of the original.
//  4. Every folder the run changed is flushed once before the run reports its
//     result, so the renames themselves survive a power loss.
namespace tulvex {

namespace {

const std::string kBackupFolder = "_Backup";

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

MessageBoxRequest ProjectBusyMessage() {
    return {
        "Das Projekt wird gerade von einem anderen Vorgang umgestellt.\r\n"
        "Bitte warten Sie, bis dieser beendet ist.",
        std::nullopt, MsgButtons::Ok, MsgIcon::Critical};
}

MessageBoxRequest FinalReport(std::int32_t changed) {
    return {Str(changed) +
                " Datei(en) wurde(n) aktualisiert.\r\n"
                "Die jeweiligen Sicherungsdateien befinden sich im Ordner \"_BACKUP\"",
            std::string("Konvertierung erfolgreich"), MsgButtons::Ok, MsgIcon::Information};
}

MessageBoxRequest ErrorReport(const RunError& error) {
    return {"Fehler: " + Str(error.number()) + "\r\n" + error.description(), std::nullopt, MsgButtons::Ok,
            MsgIcon::None};
}

// The folders a run changed, flushed once at its end.
class ChangedFolders {
public:
    void add(const std::string& folder) { m_folders.insert(folder); }
    void flush() const {
        for (const auto& folder : m_folders) {
            try {
                Files().syncFolder(folder);
            } catch (const RunError& error) {
                // A folder that cannot be found had nothing renamed in it (a
                // member whose path names nothing here); anything else is real.
                if (error.number() != err::PathNotFound && error.number() != err::FileNotFound) throw;
            }
        }
    }
    void flushQuietly() const noexcept {
        try {
            flush();
        } catch (const RunError&) {
            // An error is already being reported; the data itself was flushed.
        }
    }

private:
    std::set<std::string> m_folders;
};

void DeleteQuietly(const std::string& path) {
    try {
        DeleteFile(path);
    } catch (const RunError&) {
        // Left for a later run, which removes it once this one has ended.
    }
}

// A member's backup copy. An earlier run's copy under the same name is the
// only copy of the original source, so it is never overwritten by a copy of an
// already converted member: the new copy is staged beside it, in a temporary
// file of this run, and takes its place only when this run really rewrote the
// member.
class MemberBackup {
public:
    MemberBackup(const std::string& member, const std::string& backupFolder, const std::string& name,
                 std::vector<std::string>& copies)
        : m_member(member), m_copy(backupFolder + name) {
        m_hadEarlierCopy = FileExists(m_copy);
        m_staged = CopyToTemporary(m_member, m_copy);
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
    }

    void finish(ConvertResult result) {
        if (!m_hadEarlierCopy) {
            // Another run on a project sharing this member may have put its
            // own copy of the original here since; only a copy that holds no
            // more than the member itself is let go.
            if (result == ConvertResult::MemberUnchanged && SameContent(m_member, m_copy)) DeleteFile(m_copy);
            return;
        }
        if (result == ConvertResult::MemberChanged ||
            (result == ConvertResult::ConversionStopped && !SameContent(m_member, m_staged)))
            Files().moveOver(m_staged, m_copy);  // the staged copy has the member's owner and mode
        else
            DeleteFile(m_staged);
    }

private:
    std::string m_member;
    std::string m_copy;
    std::string m_staged;
    bool m_hadEarlierCopy = false;
};

// The folders whose leftovers (temporary files of runs that have ended) this
// run has removed, each looked at once.
class LeftoverSweep {
public:
    void sweep(const std::string& folder) {
        if (m_swept.insert(folder).second) RemoveLeftovers(folder);
    }
    // The folder of the file itself and, when it is a link, of the file it
    // names, where its temporary files are made. Never raises: a path that
    // names nothing here is reported by the operation that needs it.
    void sweepAround(const std::string& file) {
        sweep(FolderOf(file));
        try {
            sweep(FolderOf(Files().finalTarget(file)));
        } catch (const RunError&) {
            // Its own folder was swept; that is all that can be known here.
        }
    }

private:
    std::set<std::string> m_swept;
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
        switch (w.messageBox(BackupPrompt())) {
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
    try {
        for (int i = 0; i < w.entryCount(); ++i) {
            if (w.isTicked(i) && w.entryText(i).find('\0') != std::string::npos) RaiseError(err::BadFileNameOrNumber);
        }
        projectFolder = AbsoluteInternal(w.projectFolder());
        projectPath = AbsoluteInternal(w.projectPath());
    } catch (const RunError& error) {
        w.messageBox(ErrorReport(error));
        return {RunEnding::ErrorReported, 0};
    }
    const std::string backupRoot = projectFolder + kBackupFolder + "\\";
    if (FolderHasFiles(backupRoot) && w.messageBox(ExistingBackupsQuestion()) == MsgAnswer::No)
        return {RunEnding::BackupsKept, 0};

    ChangedFolders changed;
    LeftoverSweep leftovers;
    bool progressLoaded = false;
    auto endWithError = [&](const RunError& error) {
        w.messageBox(ErrorReport(error));
        changed.flushQuietly();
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
        if (backupsOn) {
            leftovers.sweep(backupRoot);
            result.backupCopies.push_back(backupRoot + NameOf(projectPath));
            CopyFile(projectPath, result.backupCopies.back());
            changed.add(backupRoot);
        }
        UpdateProjectReference(projectPath, projectText, w.tickedCount() == w.entryCount());
        changed.add(FolderOf(projectPath));

        w.loadProgress();
        progressLoaded = true;
        const std::string count = Str(ticked);
        w.setCountCaption("Datei 1 von " + count);
        w.setFileCaption("");
        DrawProgress(w.fileBar(), 0, 0, 0, true);
        DrawProgress(w.overallBar(), 0, 0, 0, true);
        w.overallBar().setTag(count);
        w.showProgress();
        w.setMainEnabled(false);
        Module1::SetAbortRequested(false);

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
                leftovers.sweepAround(member.folder + member.name);
                std::optional<MemberBackup> backup;
                if (backupsOn) {
                    const std::string backupFolder =
                        member.ownBackupFolder ? member.folder + kBackupFolder + "\\" : backupRoot;
                    if (member.ownBackupFolder) CreateFolder(backupFolder);
                    changed.add(backupFolder);
                    leftovers.sweep(backupFolder);
                    backup.emplace(member.folder + member.name, backupFolder, member.name, result.backupCopies);
                }

                const ConvertResult converted = ConvertFile(w, member.folder, member.name);
                if (backup) backup->finish(converted);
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
