#include "conversion/old_name_renamer.h"

#include <gtest/gtest.h>

#include <random>

#include "conversion/convert_file.h"
#include "platform/codepage.h"
#include "platform/text.h"
#include "support/line_oracle.h"

namespace tulvex {
namespace {

TEST(OldNameRenamer, ReplacesEveryOldNameInAnyCase) {
    const struct {
        const char* line;
        const char* expected;  // nullptr: no old name, the line stays
    } cases[] = {
        // Longest first: one renamer serves all cases, so a shorter line
        // after a longer one shows any leftover of its buffers.
        {"Private WithEvents m As tulvex.tulvexmenustyle ' TULVEX.TULVEXMENUSTYLE",
         "Private WithEvents m As Tulvex2.TulvexMenuStyle ' Tulvex2.TulvexMenuStyle"},
        {"Set m = New tulvex.popup", "Set m = New Tulvex2.PopUp"},
        {"Set m = New TULVEX.POPUP", "Set m = New Tulvex2.PopUp"},
        {"x = TuLvEx.InIt(1): y = tulvex.INIT: z = TULVEX.init",
         "x = Tulvex2.Init(1): y = Tulvex2.Init: z = Tulvex2.Init"},
        // entries 0 and 2, both in capitals: the second is found after the first was replaced
        {"TULVEX.POPUP TULVEX.VERSION", "Tulvex2.PopUp Tulvex2.Version"},
        {"Tulvex.Version & tulvex.popup & TULVEX.INIT & Tulvex.TulvexMenuStyle",
         "Tulvex2.Version & Tulvex2.PopUp & Tulvex2.Init & Tulvex2.TulvexMenuStyle"},
        // no word boundaries: comments, strings and longer identifiers too
        {"' see tulvex.popup", "' see Tulvex2.PopUp"},
        {"MsgBox \"Tulvex.Version \" & v", "MsgBox \"Tulvex2.Version \" & v"},
        {"Dim a As tulvex.popupmenu", "Dim a As Tulvex2.PopUpmenu"},
        {"Call tulvex.initialize", "Call Tulvex2.Initialize"},
        {"xtulvex.versionx", "xTulvex2.Versionx"},
        // overlapping names: entry 0 goes first, then entry 1 in what is left
        {"tulvex.initulvex.popup", "Tulvex2.Initulvex2.PopUp"},
        // bytes of other code pages stay as they are (Windows-1252 umlauts)
        {"' \xC4nderung: TULVEX.POPUP f\xFCr \xD6l", "' \xC4nderung: Tulvex2.PopUp f\xFCr \xD6l"},
        {"Tulvex2.PopUp Tulvex2.Init Tulvex2.Version Tulvex2.TulvexMenuStyle", nullptr},
        {"tulvex2.popup", nullptr},
        {"Reference=tulvex.dll#", nullptr},
        {"tulvex popup, tulvex_init, tulvex..version", nullptr},
        {"", nullptr},
    };
    OldNameRenamer renamer;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string* renamed = renamer.rename(c.line);
        if (!c.expected) {
            EXPECT_EQ(renamed, nullptr) << *renamed;
            continue;
        }
        ASSERT_NE(renamed, nullptr);
        EXPECT_EQ(*renamed, c.expected);
    }
}

TEST(OldNameRenamer, AgreesWithThePlainRuleOnRandomLines) {
    // Lines made of pieces of old and new names, separators and other bytes,
    // so that names meet, overlap and border on one another.
    const std::string pieces[] = {"tulvex.", "TULVEX.", "Tulvex",  "tulvex2.",           "popup",           "PopUp",
                                  "init",    "INIT",    "version", "tulvexmenustyle",    "TulvexMenuStyle", "x",
                                  ".",       " ",       "\xC4",    std::string(1, '\0'), "ulvex.",          "t",
                                  "T"};
    std::mt19937 random(7);
    OldNameRenamer renamer;
    int hits = 0;
    for (int n = 0; n < 20000; ++n) {
        std::string line;
        const int count = static_cast<int>(random() % 12);
        for (int k = 0; k < count; ++k) line += pieces[random() % std::size(pieces)];
        bool hit = false;
        const std::string expected = test::RenamedLine(line, hit).text;
        const std::string* renamed = renamer.rename(line);
        ASSERT_EQ(renamed != nullptr, hit) << line;
        // The quick test that spares most lines the renaming: never false for a line with a hit.
        ASSERT_EQ(OldNameRenamer::mayHoldOldName(line), Contains(LowerCase(line), "tulvex.")) << line;
        if (hit) {
            ++hits;
            ASSERT_EQ(*renamed, expected) << line;
        }
    }
    EXPECT_GT(hits, 1000);
}

TEST(OldNameRenamer, InADoubleByteCodePageANameStartsOnlyAtACharacter) {
    const struct {
        int codePage;
        const char* line;
        const char* expected;  // nullptr: the line stays
    } cases[] = {
        // Shift-JIS: 0x81 0x54 is one character whose trail byte is "T".
        {932, "s = \"\x81Tulvex.Init\"", nullptr},
        {932, "s = \"\x81Tulvex.Init\": Tulvex.Init", "s = \"\x81Tulvex.Init\": Tulvex2.Init"},
        // 0x83 0x83 is one character; the "T" after it stands alone.
        {932, "\x83\x83Tulvex.PopUp", "\x83\x83Tulvex2.PopUp"},
        {932, "\x83\x83\x81Tulvex.PopUp", nullptr},
        // After a run of double-byte characters the last one still ends in "T".
        {932, "\x81Tulvex.Version \x81\x81\x81Tulvex.Version", nullptr},
        // Big5: 0xA1 0x54 ends in "T", 0xA4 0xA4 is one character.
        {950, "' \xA1Tulvex.TulvexMenuStyle", nullptr},
        {950, "' \xA4\xA4Tulvex.TulvexMenuStyle", "' \xA4\xA4Tulvex2.TulvexMenuStyle"},
        {950, "\xA4\xA4\xA1Tulvex.PopUp \xA4\xA4tulvex.popup", "\xA4\xA4\xA1Tulvex.PopUp \xA4\xA4Tulvex2.PopUp"},
        // The same bytes read as Windows-1252 are two letters and a name.
        {1252, "s = \"\x81Tulvex.Init\"", "s = \"\x81Tulvex2.Init\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const RunCodePageScope scope(c.codePage);
        OldNameRenamer renamer;
        const std::string* renamed = renamer.rename(c.line);
        if (c.expected) {
            ASSERT_NE(renamed, nullptr);
            EXPECT_EQ(*renamed, c.expected);
        } else {
            EXPECT_EQ(renamed, nullptr);
        }
    }
}

}  // namespace
}  // namespace tulvex
