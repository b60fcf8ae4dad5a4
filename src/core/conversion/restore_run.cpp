#include "conversion/restore_run.h"

#include <algorithm>
#include <optional>
#include <set>

#include "conversion/abort_requested.h"
#include "conversion/convert_file.h"
#include "conversion/file_helpers.h"
#include "conversion/member_path.h"
#include "conversion/run_steps.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/paths.h"
#include "platform/run_error.h"
#include "platform/run_lock.h"
#include "platform/text.h"
#include "progress/draw_progress.h"
#include "project/project_reader.h"
#include "project/project_reference.h"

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

// The most names the final report lists before it only counts the rest.
constexpr std::size_t kMaxListedNames = 20;

// A member that uses the new library: its project file must keep naming it.
bool HoldsNewNames(std::string_view text) {
    return std::any_of(NewNames.begin(), NewNames.end(),
                       [&](std::string_view name) { return Contains(text, name, Compare::IgnoreCase); });
}

// A member the restore does not write back: true when it may use the new
// library (also when it cannot be read: naming both libraries is safe).
bool StaysNew(const std::string& file) {
    try {
        return FileExists(file) && HoldsNewNames(ReadWholeFile(file));
    } catch (const RunError&) {
        return true;
    }
}

std::string Shown(const std::string& path, const std::string& projectFolder) {
    return !projectFolder.empty() && path.starts_with(projectFolder) ? path.substr(projectFolder.size()) : path;
}

// Keeps an edited file under a new name in `folder` that no copy can have;
// returns that path. Never replaces an earlier kept file.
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

MessageBoxRequest ForceQuestion(int edited) {
    return {Str(edited) +
                " Datei(en) wurde(n) seit der Umstellung geändert.\r\n"
                "Sollen sie im Ordner \"_Backup\" aufbewahrt und dann ebenfalls wiederhergestellt werden?",
            std::string("ACHTUNG!"), MsgButtons::YesNo, MsgIcon::Question};
}

}  // namespace

int RestorePlan::restorableCount() const {
    return static_cast<int>(std::count_if(files.begin(), files.end(), [](const auto& f) { return !f.edited; }));
}

int RestorePlan::editedCount() const {
    return static_cast<int>(std::count_if(files.begin(), files.end(), [](const auto& f) { return f.edited; }));
}

RestorePlan PlanRestore(const std::string& projectPath, const std::string& projectFolder,
                        const std::vector<std::string>& entries, const std::vector<std::string>& onlyEntries,
                        bool force) {
    RestorePlan plan;
    const std::string backupRoot = BackupRootOf(projectFolder);
    // Whether the project file must keep naming the new library afterwards;
    // the members that stay as they are asked only when that matters.
    bool membersStayNew = false;
    std::vector<std::string> staying;
    std::set<std::string> seen;
    for (const auto& entry : entries) {
        // The file layer would cut such an entry at the NUL and name another file.
        if (entry.find('\0') != std::string::npos) continue;
        const MemberPath member = MemberPathOf(entry, projectFolder);
        const std::string file = member.file();
        if (!seen.insert(file).second) continue;
        const std::string copy = member.backupFolder(backupRoot) + member.name;
        const bool chosen =
            onlyEntries.empty() || std::find(onlyEntries.begin(), onlyEntries.end(), entry) != onlyEntries.end();
        if (!chosen || !FileExists(copy)) {
            staying.push_back(file);
            continue;
        }

        RestoreFile restore{entry, file, copy, ReadWholeFile(copy)};
        // Only ordinary files are replaced: a pipe or a folder under the
        // member's name is refused as a run refuses it.
        const bool exists = FileExists(file);
        if (!exists && IsFolderOrDevice(file)) RaiseError(err::PathFileAccess);
        if (!exists) {
            restore.edited = true;
            restore.missing = true;
        } else {
            const std::string current = ReadWholeFile(file);
            if (current == restore.restored) continue;
            const std::optional<std::string> converted = ConvertedContent(copy);
            restore.edited = !converted || current != *converted;
            if (restore.edited && !force) membersStayNew = membersStayNew || HoldsNewNames(current);
        }
        plan.files.push_back(std::move(restore));
    }

    // The project file gets back its copy, or the update of its copy that
    // keeps the old reference beside the new one while members still use it.
    const std::string projectCopy = backupRoot + NameOf(projectPath);
    if (!FileExists(projectCopy)) return plan;
    const std::string original = ReadWholeFile(projectCopy);
    const std::string current = ReadWholeFile(projectPath);
    if (current == original) return plan;
    for (std::size_t i = 0; i < staying.size() && !membersStayNew; ++i) membersStayNew = StaysNew(staying[i]);
    const std::string bothReferences = UpdatedProjectText(original, false).value_or(original);
    const std::string newReference = UpdatedProjectText(original, true).value_or(original);
    const std::string& wanted = membersStayNew ? bothReferences : original;
    if (current == wanted) return plan;
    RestoreFile project{NameOf(projectPath), projectPath, projectCopy, wanted};
    project.edited = current != bothReferences && current != newReference;
    plan.files.push_back(std::move(project));
    return plan;
}

int RestorableFileCount(const std::string& projectPath, const std::vector<std::string>& entries) {
    try {
        const std::string path = AbsoluteInternal(projectPath);
        return PlanRestore(path, ProjectFolderOf(path), entries, {}, false).restorableCount();
    } catch (const RunError&) {
        return 0;
    }
}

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

    std::vector<const RestoreFile*> toWrite;
    for (const auto& file : plan.files) {
        if (!file.edited || settings.force)
            toWrite.push_back(&file);
        else
            result.leftAlone.push_back(file);
    }
    const int count = static_cast<int>(toWrite.size());
    const bool ask =
        (settings.ask == RestoreSettings::Ask::BeforeRestoring && count > 0) ||
        (settings.ask == RestoreSettings::Ask::BeforeOverwritingEdits && settings.force && plan.editedCount() > 0);
    if (ask) {
        const MessageBoxRequest question = settings.ask == RestoreSettings::Ask::BeforeRestoring
                                               ? RestoreQuestion(count)
                                               : ForceQuestion(plan.editedCount());
        if (w.ask(question) != MsgAnswer::Yes) {
            result.ending = RestoreEnding::Cancelled;
            result.leftAlone.clear();
            return result;
        }
    }

    if (count > 0) {
        ChangedFolders changed;
        LeftoverSweep leftovers;
        bool progressLoaded = false;
        try {
            OpenProgressWindow(w, count, progressLoaded);
            const std::string total = Str(count);

            for (int k = 1; k <= count; ++k) {
                const RestoreFile& file = *toWrite[static_cast<std::size_t>(k - 1)];
                w.setCountCaption("Datei " + Str(k) + " von " + total);
                DrawProgress(w.overallBar(), k, 0, count, true);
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
                if (file.missing)
                    CopyFile(file.copy, file.path);
                else
                    ReplaceFileContent(file.path, file.restored);
                ++result.restoredCount;
                DrawProgress(w.fileBar(), 100, 0, 100, true);
            }
            changed.flush();
        } catch (const RunError& error) {
            w.messageBox(ErrorReport(error));
            changed.flushQuietly();
            w.setMainEnabled(true);
            if (progressLoaded) w.unloadProgress();
            result.ending = RestoreEnding::ErrorReported;
            return result;
        }
        w.setMainEnabled(true);
        w.unloadProgress();
        if (Module1::IsAbortRequested()) {
            result.ending = RestoreEnding::Aborted;
            return result;
        }
    }

    w.messageBox(RestoreReport(result, settings.reportListsLeftAlone));
    result.ending = RestoreEnding::Completed;
    return result;
}

MessageBoxRequest RestoreQuestion(int count) {
    return {"Sollen " + Str(count) +
                " Datei(en) aus den Sicherungskopien im Ordner \"_BACKUP\" wiederhergestellt werden?\r\n"
                "Die Sicherungskopien bleiben erhalten.",
            std::string("Wiederherstellen"), MsgButtons::YesNo, MsgIcon::Question};
}

MessageBoxRequest RestoreReport(const RestoreResult& result, bool listLeftAlone) {
    std::string text = Str(result.restoredCount) + " Datei(en) wurde(n) wiederhergestellt.";
    for (const auto& kept : result.kept) text += "\r\nVorher aufbewahrt: " + kept.shown + " unter " + kept.where;
    if (listLeftAlone && !result.leftAlone.empty()) {
        text += "\r\n\r\nSeit der Umstellung geändert und daher nicht wiederhergestellt:";
        const std::size_t listed = std::min(result.leftAlone.size(), kMaxListedNames);
        for (std::size_t i = 0; i < listed; ++i) text += "\r\n" + result.leftAlone[i].shown;
        if (result.leftAlone.size() > listed)
            text += "\r\n… und " + Str(static_cast<std::int32_t>(result.leftAlone.size() - listed)) + " weitere";
    }
    return {text, std::string("Wiederherstellung abgeschlossen"), MsgButtons::Ok, MsgIcon::Information};
}

std::string LeftAloneLine(const RestoreFile& file) {
    return (file.missing ? "Nicht wiederhergestellt, seit der Umstellung gelöscht: "
                         : "Nicht wiederhergestellt, seit der Umstellung geändert: ") +
           file.shown;
}

}  // namespace tulvex
