#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "project/project_reference.h"

namespace tulvex {

// What a look at a project finds before a run, without changing anything:
// per member entry whether its file is there, whether a run could replace it,
// the old names a run would replace in its code part, and what a run leaves
// alone that a person should look at.

enum class MemberState {
    Found,
    Missing,     // the run's path rules name no file (error 53 or 76)
    ReadOnly,    // found; a run that changes it stops with error 75
    Unreadable,  // found, but it cannot be read (a folder, a pipe, an empty entry): errorNumber says why
};

enum class WarningKind {
    UnknownName,        // "Tulvex." before a name that is not one of the four; stays as it is
    DesignerPart,       // an old name before the first "Attribute VB_Name" line; stays as it is
    InsideIdentifier,   // an old name inside a longer identifier; the run replaces it all the same
    LineEnds,           // lines not ending in CR LF in a member the run leaves alone
    LineEndsRewritten,  // lines not ending in CR LF in a file the run rewrites: all get CR LF
    NoOldReference,     // the project file has no reference to the version 1 library
    AlreadyVersion2,    // the project file names the version 2 library already
};

struct OldNameFound {
    std::int32_t line = 0;  // counted from 1, as the run reads lines
    std::size_t entry = 0;  // index into OldNames and NewNames
    std::string written;    // the name as the line holds it (bytes of the member)
};

struct ScanWarning {
    WarningKind kind = WarningKind::UnknownName;
    std::int32_t line = 0;  // counted from 1; 0 for the file as a whole
    std::string written;    // the name or identifier as written (bytes); empty for the whole file
};

struct MemberScan {
    std::string entry;  // as List1 shows it
    std::string path;   // the internal path the run converts
    MemberState state = MemberState::Found;
    std::int32_t errorNumber = 0;  // Missing and Unreadable: the run's error
    std::vector<OldNameFound> oldNames;
    std::vector<ScanWarning> warnings;  // by line
    // Set for a later entry that names the file of an earlier one (in
    // another spelling, "FRMMAIN.FRM" or ".\frmMain.frm", or through a
    // link): that entry's index. The run converts and counts the file once,
    // so the counts and the report take it once, under its first entry.
    std::optional<std::size_t> repeatOf;

    bool found() const { return state == MemberState::Found || state == MemberState::ReadOnly; }
};

struct ProjectScan {
    std::string projectPath;  // internal, absolute
    ReferenceState reference = ReferenceState::NoReferences;
    std::vector<ScanWarning> warnings;  // the project file's
    std::vector<MemberScan> members;    // one per entry, in the order given

    // Each file once (repeated entries left out).
    std::size_t oldNameCount() const;
    std::size_t warningCount() const;
};

// One member entry, found with the run's path rules below `projectFolder`
// (absolute, ending with a backslash). Reading errors become the state.
MemberScan ScanMember(const std::string& entry, const std::string& projectFolder);

// The project file alone (its reference and warnings; no members). Errors
// reading it pass to the caller.
ProjectScan ScanProjectFile(const std::string& projectPath);

// The project file and every entry. Errors reading the project file itself
// pass to the caller.
ProjectScan ScanProject(const std::string& projectPath, const std::vector<std::string>& entries);

// The same, handing each member to `found` as soon as it is scanned (after
// the project file's own scan went to `head`), so that no more than one
// member's findings are ever held: the members of the result keep their
// state and repeatOf but not their old names and warnings.
ProjectScan ScanProject(const std::string& projectPath, const std::vector<std::string>& entries,
                        const std::function<void(const ProjectScan&)>& head,
                        const std::function<void(const MemberScan&)>& found);

}  // namespace tulvex
