#include "conversion/restore_run.h"

#include <algorithm>
#include <map>
#include <optional>

#include "conversion/abort_requested.h"
#include "conversion/convert_file.h"
#include "conversion/file_helpers.h"
#include "conversion/member_path.h"
#include "conversion/run_record.h"
#include "conversion/run_steps.h"
#include "platform/files.h"
#include "platform/name_case.h"
#include "platform/numbers.h"
#include "platform/paths.h"
#include "platform/run_error.h"
#include "platform/run_lock.h"
#include "platform/sha256.h"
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

// Read block by block: a restore holds no whole file in memory.
std::string HashOfFile(const std::string& path) {
    const auto file = Files().openRead(path);
    Sha256 hash;
    FileBlock block;
    while (const std::size_t n = file->read(block.data(), FileBlock::kSize)) hash.update(block.data(), n);
    return hash.hexDigest();
}

// A copy a restore may take is an ordinary file under its own name: a link
// may name anything, also a file outside the project, and a pipe or a folder
// is never read. Its hash is checked against the record besides.
bool IsOrdinaryCopy(const std::string& copy) {
    try {
        return !copy.empty() && Files().isFile(copy) && Files().finalTarget(copy) == copy;
    } catch (const RunError&) {
        return false;
    }
}

// What a recorded file is now, against what the run recorded of it.
enum class Now { Original, Converted, Edited, Missing };

struct Assessment {
    Now now = Now::Edited;
    // The copy is an ordinary file holding the original (as recorded, or,
    // for a line the run only planned, whatever it holds).
    bool copyUsable = false;
    std::string copyHash = {};
    // A planned line whose copy was never made: the run did not get to
    // change the file (a copy is always whole before its file changes).
    bool neverChanged = false;
};

// The copy's state, for either kind of file.
void AssessCopy(const RecordedFile& line, Assessment& a) {
    if (line.copy.empty()) return;
    if (line.state == RecordedFile::State::Planned && !FileExists(line.copy) &&
        Files().entryKind(line.copy, Links::Kept) == EntryKind::Missing) {
        a.neverChanged = true;
        return;
    }
    if (!IsOrdinaryCopy(line.copy)) return;
    const std::string hash = HashOfFile(line.copy);
    if (line.state == RecordedFile::State::Planned || hash == line.originalHash) {
        a.copyUsable = true;
        a.copyHash = hash;
    }
}

// Only ordinary files are read or replaced: a pipe or a folder under the
// file's name is refused as a run refuses it.
bool StillThere(const std::string& path) {
    if (FileExists(path)) return true;
    if (IsFolderOrDevice(path)) RaiseError(err::PathFileAccess);
    return false;
}

Assessment AssessMember(const RecordedFile& line) {
    Assessment a;
    AssessCopy(line, a);
    if (a.neverChanged) return a;
    if (!StillThere(line.path)) {
        a.now = Now::Missing;
        return a;
    }
    const bool planned = line.state == RecordedFile::State::Planned;
    const std::string original = planned ? a.copyHash : line.originalHash;
    const std::string current = HashOfFile(line.path);
    if (!original.empty() && current == original) {
        a.now = Now::Original;
        return a;
    }
    std::string converted = line.convertedHash;
    if (planned && a.copyUsable) {
        // What the run would have written: one member in memory at a time.
        const std::optional<std::string> text = ConvertedContent(line.copy);
        converted = text ? Sha256Hex(*text) : a.copyHash;
    }
    a.now = !converted.empty() && current == converted ? Now::Converted : Now::Edited;
    return a;
}

// The newest line of every file the record names as changed and not yet
// restored, with the older lines of the same file (their copy was taken over
// by the newer run) after it. Two lines name one file when their paths are
// the same text or, differing in letter case only, the system finds one file.
std::vector<std::vector<std::size_t>> ActiveFiles(const RunRecord& record, RecordedFile::Kind kind) {
    std::vector<std::vector<std::size_t>> files;
    std::map<std::string, std::vector<std::size_t>> byLowerPath;  // indices into `files`
    const auto& lines = record.files();
    for (std::size_t i = lines.size(); i-- > 0;) {
        const RecordedFile& line = lines[i];
        if (!line.active() || line.kind != kind) continue;
        auto& sameName = byLowerPath[FoldedName(line.path)];
        bool merged = false;
        for (const std::size_t f : sameName) {
            const std::string& newer = lines[files[f].front()].path;
            if (newer == line.path || SameFile(newer, line.path)) {
                files[f].push_back(i);
                merged = true;
                break;
            }
        }
        if (merged) continue;
        sameName.push_back(files.size());
        files.push_back({i});
    }
    std::reverse(files.begin(), files.end());
    return files;
}

bool Chosen(const RecordedFile& line, const std::vector<std::string>& onlyEntries, const std::string& projectFolder) {
    if (onlyEntries.empty()) return true;
    return std::any_of(onlyEntries.begin(), onlyEntries.end(), [&](const std::string& entry) {
        if (entry == line.entry) return true;
        const std::string file = MemberPathOf(entry, projectFolder).file();
        return file == line.path || SameFile(file, line.path);
    });
}

// Without a record: whether any backup copy (of the project file or of a
// member) differs from its file, so that a restore would have had to guess.
bool CopiesDifferFromFiles(const std::string& projectPath, const std::string& projectFolder,
                           const std::vector<std::string>& entries) {
    const std::string backupRoot = BackupRootOf(projectFolder);
    auto differs = [](const std::string& file, const std::string& copy) {
        try {
            return FileExists(copy) && (!FileExists(file) || !SameContent(file, copy));
        } catch (const RunError&) {
            return true;
        }
    };
    if (differs(projectPath, backupRoot + NameOf(projectPath))) return true;
    for (const auto& entry : entries) {
        if (entry.find('\0') != std::string::npos) continue;
        const MemberPath member = MemberPathOf(entry, projectFolder);
        if (differs(member.file(), member.backupFolder(backupRoot) + member.name)) return true;
    }
    return false;
}

MessageBoxRequest ForceQuestion(int edited) {
    return {Str(edited) +
                " Datei(en) wurde(n) seit der Umstellung geändert.\r\n"
                "Sollen sie im Ordner \"_Backup\" aufbewahrt und dann ebenfalls wiederhergestellt werden?",
            std::string("ACHTUNG!"), MsgButtons::YesNo, MsgIcon::Question};
}

}  // namespace

int RestorePlan::restorableCount() const {
    return static_cast<int>(
        std::count_if(files.begin(), files.end(), [](const auto& f) { return !f.project && f.writable(false); }));
}

int RestorePlan::writableFileCount() const {
    const RestoreFile* project = projectFile();
    return restorableCount() + (project && project->writable(false) ? 1 : 0);
}

int RestorePlan::editedCount() const {
    return static_cast<int>(std::count_if(
        files.begin(), files.end(), [](const auto& f) { return f.edited && f.blocked == RestoreFile::Blocked::No; }));
}

const RestoreFile* RestorePlan::projectFile() const {
    for (const auto& file : files)
        if (file.project) return &file;
    return nullptr;
}

RestorePlan PlanRestore(const std::string& projectPath, const std::string& projectFolder,
                        const std::vector<std::string>& entries, const std::vector<std::string>& onlyEntries,
                        bool force) {
    RestorePlan plan;
    plan.recordPath = RunRecord::PathFor(projectPath, projectFolder);
    plan.record = RunRecord::Load(plan.recordPath, projectFolder);
    if (!plan.record.existed()) {
        plan.recordMissing = CopiesDifferFromFiles(projectPath, projectFolder, entries);
        return plan;
    }
    const auto& lines = plan.record.files();

    // Whether the project file must keep naming the new library afterwards:
    // while a member the record names as converted stays so.
    bool membersStayNew = false;
    for (const auto& group : ActiveFiles(plan.record, RecordedFile::Kind::Member)) {
        const RecordedFile& line = lines[group.front()];
        const Assessment a = AssessMember(line);
        if (a.neverChanged || a.now == Now::Original) {
            plan.settled.insert(plan.settled.end(), group.begin(), group.end());
            continue;
        }
        if (!Chosen(line, onlyEntries, projectFolder)) {
            membersStayNew = membersStayNew || a.now != Now::Missing;
            continue;
        }
        RestoreFile file{line.entry, line.path, line.copy};
        file.lines = group;
        file.copyHash = a.copyHash;
        file.missing = a.now == Now::Missing;
        file.edited = a.now != Now::Converted;
        if (!a.copyUsable)
            file.blocked = line.copy.empty() ? RestoreFile::Blocked::NoCopy : RestoreFile::Blocked::CopyUnusable;
        if (!file.writable(force) && !file.missing) membersStayNew = true;
        plan.files.push_back(std::move(file));
    }

    // The project file gets back its copy, or the update of its copy that
    // keeps the old reference beside the new one while members still use it.
    const auto projects = ActiveFiles(plan.record, RecordedFile::Kind::Project);
    if (projects.empty()) return plan;
    const auto& group = projects.back();
    const RecordedFile& line = lines[group.front()];
    Assessment a;
    AssessCopy(line, a);
    if (a.neverChanged) {
        plan.settled.insert(plan.settled.end(), group.begin(), group.end());
        return plan;
    }
    RestoreFile project{NameOf(line.path), line.path, line.copy};
    project.project = true;
    project.lines = group;
    project.copyHash = a.copyHash;
    const std::string original = line.state == RecordedFile::State::Planned ? a.copyHash : line.originalHash;
    std::vector<std::string> ours = {line.convertedHash};
    if (a.copyUsable) {
        // A project file is small: its texts are made in memory.
        const std::string copyText = ReadWholeFile(line.copy);
        const std::string both = UpdatedProjectText(copyText, false).value_or(copyText);
        ours.push_back(Sha256Hex(both));
        ours.push_back(Sha256Hex(UpdatedProjectText(copyText, true).value_or(copyText)));
        project.content = membersStayNew ? both : copyText;
    } else {
        project.blocked = line.copy.empty() ? RestoreFile::Blocked::NoCopy : RestoreFile::Blocked::CopyUnusable;
    }
    if (!StillThere(line.path)) {
        project.missing = true;
        project.edited = true;
        plan.files.push_back(std::move(project));
        return plan;
    }
    const std::string current = HashOfFile(line.path);
    if (!membersStayNew && !original.empty() && current == original) {
        plan.settled.insert(plan.settled.end(), group.begin(), group.end());
        return plan;
    }
    if (a.copyUsable && current == Sha256Hex(project.content)) return plan;  // both references already
    project.edited = std::find(ours.begin(), ours.end(), current) == ours.end();
    plan.files.push_back(std::move(project));
    return plan;
}

int RestorableFileCount(const std::string& projectPath, const std::vector<std::string>& entries) {
    try {
        const std::string path = AbsoluteInternal(projectPath);
        return PlanRestore(path, ProjectFolderOf(path), entries, {}, false).writableFileCount();
    } catch (const RunError&) {
        return 0;
    }
}

namespace {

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

// What a restore tells of the project file on a line of its own.
std::string ProjectLine(const RestoreResult& result) {
    switch (result.project) {
    case RestoreResult::Project::Restored: return "Projektdatei wiederhergestellt: " + result.projectShown;
    case RestoreResult::Project::BothReferences:
        return "Projektdatei angepasst (Verweise auf Tulvex 1.0 und 2.0): " + result.projectShown;
    case RestoreResult::Project::Untouched: break;
    }
    return {};
}

void AppendNames(std::string& text, const std::vector<std::string>& names) {
    const std::size_t listed = std::min(names.size(), kMaxListedNames);
    for (std::size_t i = 0; i < listed; ++i) text += "\r\n" + names[i];
    if (names.size() > listed)
        text += "\r\n… und " + Str(static_cast<std::int32_t>(names.size() - listed)) + " weitere";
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
                    RecordedFile& line = lines[file.lines.front()];
                    if (projectBoth) {
                        // Still converted, now with both references: a later
                        // restore starts from this content.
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

    w.messageBox(RestoreReport(result, settings.reportListsLeftAlone));
    result.ending = RestoreEnding::Completed;
    return result;
}

MessageBoxRequest RestoreQuestion(int count, const std::string& project, bool both) {
    std::string text =
        "Sollen " + Str(count) + " Datei(en) aus den Sicherungskopien im Ordner \"_BACKUP\" wiederhergestellt werden?";
    if (!project.empty())
        text += both ? "\r\nDie Projektdatei " + project + " erhält Verweise auf Tulvex 1.0 und 2.0."
                     : "\r\nDie Projektdatei " + project + " wird ebenfalls wiederhergestellt.";
    text += "\r\nDie Sicherungskopien bleiben erhalten.";
    return {text, std::string("Wiederherstellen"), MsgButtons::YesNo, MsgIcon::Question};
}

MessageBoxRequest NoRecordMessage(const std::string& recordShown) {
    return {"Es wurde nichts wiederhergestellt: Das Protokoll der Umstellung (" + recordShown +
                ") fehlt.\r\n"
                "Ohne Protokoll ist nicht sicher, welche Dateien umgestellt wurden. Die Sicherungskopien im "
                "Ordner \"_Backup\" bleiben unverändert und können von Hand zurückkopiert werden.",
            std::string("Wiederherstellen"), MsgButtons::Ok, MsgIcon::Critical};
}

MessageBoxRequest RestoreReport(const RestoreResult& result, bool listLeftAlone) {
    std::string text = Str(result.restoredCount) + " Datei(en) wurde(n) wiederhergestellt.";
    if (result.project != RestoreResult::Project::Untouched) text += "\r\n" + ProjectLine(result);
    for (const auto& kept : result.kept) text += "\r\nVorher aufbewahrt: " + kept.shown + " unter " + kept.where;
    if (listLeftAlone) {
        std::vector<std::string> edited;
        std::vector<std::string> blocked;
        for (const auto& file : result.leftAlone)
            (file.blocked == RestoreFile::Blocked::No ? edited : blocked).push_back(file.shown);
        if (!edited.empty()) {
            text += "\r\n\r\nSeit der Umstellung geändert und daher nicht wiederhergestellt:";
            AppendNames(text, edited);
        }
        if (!blocked.empty()) {
            text += "\r\n\r\nOhne brauchbare Sicherungskopie und daher nicht wiederhergestellt:";
            AppendNames(text, blocked);
        }
    }
    const bool projectLeft =
        std::any_of(result.leftAlone.begin(), result.leftAlone.end(), [](const RestoreFile& f) { return f.project; });
    if (projectLeft && !result.restored.empty()) {
        text += "\r\n\r\nDie Projektdatei verweist weiter auf Tulvex 2.0, diese Dateien aber wieder auf Tulvex 1.0:";
        AppendNames(text, result.restored);
    }
    return {text, std::string("Wiederherstellung abgeschlossen"), MsgButtons::Ok, MsgIcon::Information};
}

std::string LeftAloneLine(const RestoreFile& file) {
    switch (file.blocked) {
    case RestoreFile::Blocked::CopyUnusable:
        return "Nicht wiederhergestellt, die Sicherungskopie fehlt, ist keine gewöhnliche Datei oder wurde "
               "verändert: " +
               file.shown;
    case RestoreFile::Blocked::NoCopy: return "Nicht wiederhergestellt, ohne Sicherungskopie umgestellt: " + file.shown;
    case RestoreFile::Blocked::No: break;
    }
    return (file.missing ? "Nicht wiederhergestellt, seit der Umstellung gelöscht: "
                         : "Nicht wiederhergestellt, seit der Umstellung geändert: ") +
           file.shown;
}

}  // namespace tulvex
