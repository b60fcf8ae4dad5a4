// What List1 shows at the right of an entry.
#include "wizard/entry_mark.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace tulvex {
namespace {

MemberScan Scan(MemberState state, std::size_t oldNames, std::int32_t error = 0) {
    MemberScan scan;
    scan.entry = "A.bas";
    scan.state = state;
    scan.errorNumber = error;
    scan.oldNames.resize(oldNames);
    return scan;
}

TEST(EntryMark, ShowsTheCountAndForAReadOnlyFileTheMarkBesideIt) {
    const struct {
        const char* name;
        MemberScan scan;
        std::string text;
        bool alert;
    } cases[] = {
        {"found, old names", Scan(MemberState::Found, 3), "3", false},
        {"found, none", Scan(MemberState::Found, 0), "0", false},
        // A run that converts it stops with error 75: a warning.
        {"read-only, old names", Scan(MemberState::ReadOnly, 3), "3 · schreibgeschützt", true},
        // A run leaves it alone: drawn like any count.
        {"read-only, none", Scan(MemberState::ReadOnly, 0), "0 · schreibgeschützt", false},
        {"read-only, many", Scan(MemberState::ReadOnly, 120), "120 · schreibgeschützt", true},
        {"missing", Scan(MemberState::Missing, 0, 53), "fehlt", true},
        {"unreadable", Scan(MemberState::Unreadable, 0, 75), "Fehler 75", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const EntryMark mark = EntryMarkOf(c.scan);
        EXPECT_EQ(mark.text, c.text);
        EXPECT_EQ(mark.alert, c.alert);
    }
}

}  // namespace
}  // namespace tulvex
