// Finding a list entry by typing the start of its text.
#include "wizard/type_ahead.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tulvex {
namespace {

// Entries in list order, as List1 shows them.
const std::vector<std::string> kEntries{
    "frmMain.frm",           // 0
    "mod_text.bas",          // 1
    "modMenü.bas",           // 2
    "Module\\modDaten.bas",  // 3
    "TaskBase.cls",          // 4
    "Ärger.frm",             // 5
    "Форма.frm",             // 6
};

struct Key {
    std::string typed;  // one character, UTF-8
    // An unsigned 32-bit clock value that may wrap. The cases put the limit at 1000: a gap of
    // exactly 1000 continues the search, while 10 to 1011 (1001) starts a new one. From 0xFFFFFF00
    // to 0x10 is 0x110, or 272, so that search goes on across the wrap.
    std::uint32_t time;
    int expected;  // the entry gone to, -1 for none (the focus stays)
};

// Each key goes to the list while the entry it went to last has the focus.
TEST(TypeAhead, GoesToTheEntryBeginningWithWhatWasTypedInQuickSuccession) {
    const struct {
        const char* name;
        // -1 means that no entry has the focus, so "m" finds entry 1; with the focus on 1, a new
        // search for "m" gives 2.
        int focus;  // at the start
        std::vector<Key> keys;
    } cases[] = {
        {"a whole name typed quickly",
         -1,
         {{"m", 0, 1},
          {"o", 50, 1},
          {"d", 100, 1},
          {"_", 150, 1},
          {"t", 200, 1},
          {"e", 250, 1},
          {"x", 300, 1},
          {"t", 350, 1}}},
        {"letter case does not count", -1, {{"M", 0, 1}, {"O", 10, 1}, {"D", 20, 1}, {"M", 30, 2}}},
        {"a longer search stays on the entry when it still fits",
         -1,
         {{"m", 0, 1}, {"o", 10, 1}, {"d", 20, 1}, {"u", 30, 3}, {"l", 40, 3}}},
        {"after a pause a new search starts", -1, {{"m", 0, 1}, {"o", 10, 1}, {"t", 1011, 4}}},
        {"within the pause the search goes on", -1, {{"m", 0, 1}, {"o", 1000, 1}, {"d", 2000, 1}}},
        {"a new search looks past the entry with the focus", 1, {{"m", 0, 2}}},
        {"one letter again and again goes from entry to entry, round the end",
         -1,
         {{"m", 0, 1}, {"m", 10, 2}, {"m", 20, 3}, {"m", 30, 1}}},
        {"letters beyond ASCII, in either case", -1, {{"ä", 0, 5}, {"T", 2000, 4}, {"Ä", 4000, 5}, {"Ф", 6000, 6}}},
        {"no entry begins with it: the focus stays, the search goes on",
         0,
         {{"x", 0, -1}, {"y", 10, -1}, {"f", 2000, 0}}},
        {"the message clock wraps around", -1, {{"m", 0xFFFFFF00u, 1}, {"o", 0x10, 1}, {"d", 0x20, 1}, {"m", 0x30, 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Typed text and its time carry over from key to key, so each case needs its own object.
        TypeAhead typeAhead;
        int focus = c.focus;
        for (const Key& key : c.keys) {
            SCOPED_TRACE(key.typed + " at " + std::to_string(key.time));
            const int found = typeAhead.typed(key.typed, key.time, focus, kEntries);
            EXPECT_EQ(found, key.expected);
            // A miss must not overwrite the focus. After "x" and "y" it is still 0, so the new
            // search for "f" passes entry 0, goes round the end and comes back to it.
            if (found >= 0) focus = found;
        }
    }
}

TEST(TypeAhead, AResetStartsANewSearchAndAnEmptyListFindsNothing) {
    TypeAhead typeAhead;
    EXPECT_EQ(typeAhead.typed("m", 0, -1, kEntries), 1);
    typeAhead.reset();
    // Only 10 after the "m", well within the pause, so nothing but the reset can have ended the
    // earlier search.
    EXPECT_EQ(typeAhead.typed("t", 10, 1, kEntries), 4) << "the search is \"t\", not \"mt\"";
    EXPECT_EQ(typeAhead.searched(), U"t");
    EXPECT_EQ(typeAhead.typed("a", 20, -1, {}), -1);
}

}  // namespace
}  // namespace tulvex
