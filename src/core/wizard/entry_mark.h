#pragma once

#include <string>

#include "conversion/project_scan.h"

// What List1 shows at the right of an entry, in a column of its own, the same
// in every face: each face only draws it.
namespace tulvex {

struct EntryMark {
    // The number of old names in the file ("3"); "fehlt" or "Fehler N" when
    // it cannot be looked into; for a read-only file its number and the mark,
    // "3 · schreibgeschützt", so that the user still sees whether a run would
    // change it at all.
    std::string text;
    // Drawn as a warning: the file is missing or unreadable, or it is
    // read-only and holds old names, so that a run that converts it stops
    // with error 75. A read-only file without old names is left alone by a
    // run, and its mark is drawn like any count.
    bool alert = false;
};

// Separates an entry's count from the mark that qualifies it.
inline constexpr const char* kEntryMarkSeparator = " · ";
inline constexpr const char* kReadOnlyMark = "schreibgeschützt";
inline constexpr const char* kMissingMark = "fehlt";

EntryMark EntryMarkOf(const MemberScan& scan);

}  // namespace tulvex
