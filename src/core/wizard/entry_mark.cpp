/*
 * Turns the scan result of one member into the text and warning flag shown beside it, one branch
 * per state.
 */
#include "wizard/entry_mark.h"

#include <cstdint>
#include <utility>

#include "platform/numbers.h"

namespace tulvex {

EntryMark EntryMarkOf(const MemberScan& scan) {
    // Built up front because both Found and ReadOnly show it; the other two states ignore it.
    const std::string count = Str(static_cast<std::int64_t>(scan.oldNames.size()));
    switch (scan.state) {
    case MemberState::Found: return {count, false};
    case MemberState::Missing: return {kMissingMark, true};
    case MemberState::Unreadable: {
        // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on
        // "literal" + std::string in optimised builds.
        std::string text = "Fehler ";
        text.append(Str(scan.errorNumber));
        return {std::move(text), true};
    }
    case MemberState::ReadOnly: {
        std::string text = count;
        text.append(kEntryMarkSeparator).append(kReadOnlyMark);
        return {std::move(text), !scan.oldNames.empty()};
    }
    }
    // Reached only by a state that no case handles: empty text, no alert.
    return {};
}

}  // namespace tulvex
