// What a restore would do, found before anything changes: the record is
// checked against the project file, each file's lines are followed back to
// the original that counts, and the project file's form is chosen from what
// every member it lists will hold afterwards.
#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

#include "conversion/convert_file.h"
#include "conversion/file_helpers.h"
#include "conversion/member_path.h"
#include "conversion/restore_contents.h"
#include "conversion/restore_lines.h"
#include "conversion/restore_plan.h"
#include "conversion/run_record.h"
#include "conversion/run_steps.h"
#include "platform/files.h"
#include "platform/name_case.h"
#include "platform/paths.h"
#include "platform/run_error.h"
#include "platform/sha256.h"
#include "platform/text.h"
#include "project/project_reader.h"
#include "project/project_reference.h"

namespace tulvex {

namespace {

using namespace restore;

// ---------------------------------------------------------------------------
// The lines of one file, and what they say.

// A line's copy, for either kind of file.
struct CopyState {
    // A planned line whose copy was never made: the run did not get to
    // change the file (a copy is always whole before its file changes).
    bool neverMade = false;
    // The copy is an ordinary file holding the original (as recorded, or,
    // for a line the run only planned, whatever it holds).
    bool usable = false;
    std::string hash = {};
    bool newNames = false;  // (members) its code uses the new names
};

bool Planned(const RecordedFile& line) { return line.state == RecordedFile::State::Planned; }

CopyState AssessCopy(const RecordedFile& line, const std::string& copy, bool scan, BackupFolders& folders) {
    CopyState state;
    if (copy.empty()) return state;
    if (Planned(line) && !FileExists(copy) && Files().entryKind(copy, Links::Kept) == EntryKind::Missing) {
        state.neverMade = true;
        return state;
    }
    if (!IsOrdinaryCopy(copy, folders)) return state;
    const FileContent content = ReadContent(copy, scan);
    if (Planned(line) || content.hash == line.originalHash) {
        state.usable = true;
        state.hash = content.hash;
        state.newNames = content.newNames;
    }
    return state;
}

// What the file was before the line's run: as recorded, or for a planned
// line what its copy holds.
std::string OriginalOf(const RecordedFile& line, const CopyState& copy) {
    return Planned(line) ? copy.hash : line.originalHash;
}

// What the line's run may have left: as recorded, or for a planned line what
// the run makes of its copy (a member's one content; a project file's two
// forms, with the new reference alone or beside the old one).
std::vector<std::string> ConvertedOf(const RecordedFile& line, const std::string& copy, const CopyState& state) {
    if (!Planned(line))
        return line.convertedHash.empty() ? std::vector<std::string>{} : std::vector{line.convertedHash};
    if (!state.usable) return {};
    if (line.kind == RecordedFile::Kind::Member) return {ConvertedHashOf(copy)};
    // A project file is small: its texts are made in memory.
    const std::string text = ReadWholeFile(copy);
    return {Sha256Hex(UpdatedProjectText(text, false).value_or(text)),
            Sha256Hex(UpdatedProjectText(text, true).value_or(text))};
}

// The lines of one file (newest first) that a restore settles together: the
// newest line of a run that got to the file, then each older line whose
// result is exactly what the line before it started from. Lines of runs that
// never got to the file are settled apart; an older line that does not
// follow on (the file was edited in between) ends the chain and stays.
struct Chain {
    std::vector<std::size_t> lines;
    std::vector<CopyState> copies;
    std::vector<std::size_t> neverMade;
};

Chain ChainOf(const std::vector<std::size_t>& group, const RunRecord& record, const std::vector<MappedLine>& mapped,
              bool scan, BackupFolders& folders) {
    Chain chain;
    const auto& lines = record.files();
    for (const std::size_t index : group) {
        const RecordedFile& line = lines[index];
        CopyState copy = AssessCopy(line, mapped[index].copy, scan, folders);
        if (copy.neverMade) {
            chain.neverMade.push_back(index);
            continue;
        }
        if (!chain.lines.empty()) {
            const std::string startedFrom = OriginalOf(lines[chain.lines.back()], chain.copies.back());
            const auto left = ConvertedOf(line, mapped[index].copy, copy);
            if (startedFrom.empty() || std::find(left.begin(), left.end(), startedFrom) == left.end()) break;
        }
        chain.lines.push_back(index);
        chain.copies.push_back(std::move(copy));
    }
    return chain;
}

// What a file is now, against what its chain of lines says.
enum class Now { Original, Converted, Edited, Missing };

class Planner {
public:
    Planner(RestorePlan& plan, const std::string& projectPath, const std::string& projectFolder,
            const std::vector<std::string>& entries)
        : m_plan(plan), m_projectFolder(projectFolder), m_listed(projectPath, projectFolder, entries) {}

    // False when a line is refused (the plan says which).
    bool mapLines() {
        const auto& lines = m_plan.record.files();
        m_mapped.resize(lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (!lines[i].active()) continue;
            if (auto refused = MapLine(lines[i], m_listed, m_projectFolder, m_mapped[i])) {
                m_plan.refused = std::move(refused);
                return false;
            }
        }
        return true;
    }

    void chooseEntries(const std::vector<std::string>& onlyEntries) {
        m_onlySome = !onlyEntries.empty();
        for (const auto& entry : onlyEntries) {
            const int index = m_listed.indexOfEntry(entry);
            if (index >= 0) m_chosen.insert(m_listed.sameFileAs(index));
        }
    }

    void planMembers(bool force) {
        for (const auto& [file, group] : groups(RecordedFile::Kind::Member)) {
            const Chain chain = ChainOf(group, m_plan.record, m_mapped, true, m_backupFolders);
            settle(chain.neverMade);
            if (!chain.lines.empty()) planMember(file, chain, force);
        }
    }

    // The project file gets back its copy, or the update of its copy that
    // keeps the old reference beside the new one while members still use it.
    void planProjectFile() {
        const auto projectGroups = groups(RecordedFile::Kind::Project);
        if (projectGroups.empty()) return lookAtUntouchedProjectFile();
        const Chain chain = ChainOf(projectGroups.front().second, m_plan.record, m_mapped, false, m_backupFolders);
        settle(chain.neverMade);
        if (chain.lines.empty()) return lookAtUntouchedProjectFile();
        const auto& lines = m_plan.record.files();
        const RecordedFile& newest = lines[chain.lines.front()];
        const RecordedFile& oldest = lines[chain.lines.back()];
        const CopyState& copy = chain.copies.back();
        const std::string& path = m_listed.projectPath();

        RestoreFile project{NameOf(path), path, m_mapped[chain.lines.back()].copy};
        project.project = true;
        project.lines = chain.lines;
        project.copyHash = copy.hash;
        const std::string original = OriginalOf(oldest, copy);
        // The contents a run or a restore of ours may have left: no edit.
        std::vector<std::string> ours = ConvertedOf(newest, m_mapped[chain.lines.front()].copy, chain.copies.front());
        if (copy.usable)
            chooseProjectContent(project, original, ours);
        else
            project.blocked = oldest.copy.empty() ? RestoreFile::Blocked::NoCopy : RestoreFile::Blocked::CopyUnusable;
        planProjectFileAsItIs(std::move(project), chain, copy.usable, original, ours);
    }

private:
    // One member, by its chain of lines: settled when it is its original
    // already, otherwise written back or left alone.
    void planMember(int file, const Chain& chain, bool force) {
        const auto& lines = m_plan.record.files();
        const CopyState& copy = chain.copies.back();
        std::string current;
        const Now now = nowOfMember(chain, current);
        if (now == Now::Original) {
            settle(chain.lines);
            // The copy holds the same bytes, and was read already.
            if (copy.usable && copy.hash == current) m_after[file] = copy.newNames;
            return;
        }
        if (m_onlySome && !m_chosen.contains(file)) {
            m_membersStayNew = m_membersStayNew || now != Now::Missing;
            return;
        }
        RestoreFile restore{m_listed[file].entry, m_mapped[chain.lines.front()].path,
                            m_mapped[chain.lines.back()].copy};
        restore.lines = chain.lines;
        restore.copyHash = copy.hash;
        restore.missing = now == Now::Missing;
        restore.edited = now != Now::Converted;
        if (!copy.usable)
            restore.blocked = lines[chain.lines.back()].copy.empty() ? RestoreFile::Blocked::NoCopy
                                                                     : RestoreFile::Blocked::CopyUnusable;
        if (restore.writable(force))
            m_after[file] = copy.newNames;
        else if (!restore.missing)
            m_membersStayNew = true;
        m_plan.files.push_back(std::move(restore));
    }

    // What a member is now against its chain of lines; `current` is its
    // SHA-256 when it is there.
    Now nowOfMember(const Chain& chain, std::string& current) const {
        const auto& lines = m_plan.record.files();
        const std::string& path = m_mapped[chain.lines.front()].path;
        const std::string original = OriginalOf(lines[chain.lines.back()], chain.copies.back());
        const auto converted =
            ConvertedOf(lines[chain.lines.front()], m_mapped[chain.lines.front()].copy, chain.copies.front());
        if (!StillThere(path)) return Now::Missing;
        current = HashOfFile(path);
        if (!original.empty() && current == original) return Now::Original;
        return std::find(converted.begin(), converted.end(), current) != converted.end() ? Now::Converted : Now::Edited;
    }

    // The project file's content from its usable copy: the copy itself, or
    // its form with both references while members stay converted. `ours`
    // gains the forms that a run or a restore of ours makes of the copy.
    void chooseProjectContent(RestoreFile& project, const std::string& original, std::vector<std::string>& ours) {
        // A project file is small: its texts are made in memory.
        const std::string copyText = ReadWholeFile(project.copy);
        const std::string both = UpdatedProjectText(copyText, false).value_or(copyText);
        ours.push_back(Sha256Hex(both));
        ours.push_back(Sha256Hex(UpdatedProjectText(copyText, true).value_or(copyText)));
        // Back to the old library alone only while no member the project
        // file lists uses the new names afterwards, recorded or not.
        if (!m_membersStayNew && ProjectReferenceState(copyText) == ReferenceState::OldReference) {
            lookForNewNames();
            if (!m_plan.stillNew.empty()) {
                m_membersStayNew = true;
                m_plan.projectKeepsBoth = true;
            }
        }
        project.content = m_membersStayNew ? both : copyText;
        // The original too is a state a restore may have to give both
        // references: nothing of the user's is lost by it.
        if (m_membersStayNew) ours.push_back(original);
    }

    // The project file as it is now: missing, its original already, the
    // content chosen already, or to be written (edited unless it is one of
    // `ours`).
    void planProjectFileAsItIs(RestoreFile project, const Chain& chain, bool copyUsable, const std::string& original,
                               const std::vector<std::string>& ours) {
        const std::string& path = m_listed.projectPath();
        if (!StillThere(path)) {
            project.missing = true;
            project.edited = true;
            m_plan.files.push_back(std::move(project));
            return;
        }
        const std::string current = HashOfFile(path);
        if (!m_membersStayNew && !original.empty() && current == original) {
            settle(chain.lines);
            if (!m_looked) lookAtUntouchedProjectFile();
            return;
        }
        if (copyUsable && current == Sha256Hex(project.content)) return;  // both references already
        project.edited = std::find(ours.begin(), ours.end(), current) == ours.end();
        m_plan.files.push_back(std::move(project));
    }

    // The active lines of each file of the kind, newest first; the files in
    // the order their newest lines were written.
    std::vector<std::pair<int, std::vector<std::size_t>>> groups(RecordedFile::Kind kind) {
        const auto& lines = m_plan.record.files();
        std::vector<std::pair<int, std::vector<std::size_t>>> found;
        std::map<int, std::size_t> byFile;
        for (std::size_t i = lines.size(); i-- > 0;) {
            if (!lines[i].active() || lines[i].kind != kind) continue;
            const int file = kind == RecordedFile::Kind::Project ? kProjectFile : m_listed.sameFileAs(m_mapped[i].file);
            const auto [at, added] = byFile.emplace(file, found.size());
            if (added) found.push_back({file, {}});
            found[at->second].second.push_back(i);
        }
        std::reverse(found.begin(), found.end());
        return found;
    }

    void settle(const std::vector<std::size_t>& indices) {
        m_plan.settled.insert(m_plan.settled.end(), indices.begin(), indices.end());
    }

    // Every file the project file lists, as it will be after the restore:
    // the copy for a file written back (looked at while it was hashed),
    // otherwise the file itself.
    void lookForNewNames() {
        m_looked = true;
        // Another entry's spelling of a file found out already (through a
        // link, say) is that file: made only when one is not found by index.
        std::optional<std::unordered_map<FileIdentity, bool, FileIdentityHash>> byIdentity;
        auto knownByIdentity = [&](int file) -> std::optional<bool> {
            if (!byIdentity) {
                byIdentity.emplace();
                for (const auto& [known, uses] : m_after)
                    if (const auto id = m_listed.identityOfListed(known)) byIdentity->emplace(*id, uses);
            }
            const auto id = m_listed.identityOfListed(file);
            if (!id || !byIdentity->contains(*id)) return std::nullopt;
            return byIdentity->at(*id);
        };
        for (std::size_t i = 0; i < m_listed.size(); ++i) {
            const int file = static_cast<int>(i);
            std::optional<bool> uses;
            if (const auto at = m_after.find(file); at != m_after.end()) {
                uses = at->second;
            } else if (const auto known = knownByIdentity(file)) {
                uses = known;
            } else {
                const std::string& path = m_listed[file].path;
                // A missing member, or a folder or pipe under its name, has no code.
                uses = FileExists(path) && UsesNewNames(path);
            }
            if (*uses) m_plan.stillNew.push_back(m_listed[file].entry);
        }
    }

    // No recorded line of the project file is left to follow: it stays as
    // it is, and while it names the old library alone, the members still
    // using the new names are named.
    void lookAtUntouchedProjectFile() {
        const std::string& path = m_listed.projectPath();
        if (!FileExists(path)) return;
        if (ProjectReferenceState(ReadWholeFile(path)) != ReferenceState::OldReference) return;
        lookForNewNames();
    }

    RestorePlan& m_plan;
    std::string m_projectFolder;
    ListedFiles m_listed;
    std::vector<MappedLine> m_mapped;
    BackupFolders m_backupFolders;
    bool m_onlySome = false;
    std::set<int> m_chosen;
    // Whether the project file must keep naming the new library afterwards:
    // while a member the record names as converted stays so.
    bool m_membersStayNew = false;
    // Whether a listed file's code uses the new names after the restore,
    // where that was found out on the way.
    std::map<int, bool> m_after;
    bool m_looked = false;
};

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
    // The whole record is checked before any of its lines is followed.
    Planner planner(plan, projectPath, projectFolder, entries);
    if (!planner.mapLines()) return plan;
    planner.chooseEntries(onlyEntries);
    planner.planMembers(force);
    planner.planProjectFile();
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

}  // namespace tulvex
