// Letter case in file names as Windows' file systems fold it, for the letters
// of every supported code page, and where names are compared: the lookup of a
// name on POSIX, duplicate entries, the project lock.
#include "platform/name_case.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "conversion/conversion_run.h"
#include "conversion/file_helpers.h"
#include "conversion/project_scan.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/run_error.h"
#include "platform/run_lock.h"
#include "support/fake_windows.h"
#include "support/platform_skips.h"
#include "support/temp_folder.h"

namespace tulvex {
namespace {

using test::FakeWindows;
using test::TempFolder;

std::vector<char32_t> CharactersOf(const std::string& text) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = 0;
        EXPECT_TRUE(NextUtf8(text, i, c)) << text;
        out.push_back(c);
    }
    return out;
}

std::string Utf8Of(char32_t c) {
    if (c < 0x80) return std::string(1, static_cast<char>(c));
    if (c < 0x800) return {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
    return {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
            static_cast<char>(0x80 | (c & 0x3F))};
}

// Whether the code page holds every character of the text.
bool Holds(const CodePage& page, const std::string& text) {
    const std::string bytes = page.fromUtf8(text);
    return bytes.find('?') == std::string::npos && page.toUtf8(bytes) == text;
}

// The letters beyond ASCII of each single-byte code page that have another
// letter case, as Windows' file systems pair them: the upper-case ones, and
// the lower-case ones (in the same order where both are in the code page).
// Every other character of the code page stands alone.
struct CodePageLetters {
    int codePage;
    std::string upper;
    std::string lower;
};
const CodePageLetters kSingleByte[] = {
    {874, "", ""},  // Thai has no letter case
    {1250, "ŠŚŤŽŹŁĄŞŻĽŔÁÂĂÄĹĆÇČÉĘËĚÍÎĎĐŃŇÓÔŐÖŘŮÚŰÜÝŢ", "šśťžźłąşżľŕáâăäĺćçčéęëěíîďđńňóôőöřůúűüýţ"},
    {1251, "ЂЃЉЊЌЋЏЎЈҐЁЄЇІЅАБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ", "ђѓљњќћџўјґёєїіѕабвгдежзийклмнопрстуфхцчшщъыьэюя"},
    // ƒ's upper case is no character of these code pages.
    {1252, "ŠŒŽŸÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖØÙÚÛÜÝÞ", "šœžÿàáâãäåæçèéêëìíîïðñòóôõöøùúûüýþƒ"},
    {1253, "ΆΈΉΊΌΎΏΑΒΓΔΕΖΗΘΙΚΛΜΝΞΟΠΡΣΤΥΦΧΨΩΪΫ", "άέήίόύώαβγδεζηθικλμνξοπρστυφχψωϊϋƒ"},
    {1254, "ŠŒŸÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏĞÑÒÓÔÕÖØÙÚÛÜŞ", "šœÿàáâãäåæçèéêëìíîïğñòóôõöøùúûüşƒ"},
    {1255, "", "ƒ"},
    {1256, "Œ", "œàâçèéêëîïôùûüƒ"},
    {1257, "ØŖÆĄĮĀĆÄÅĘĒČÉŹĖĢĶĪĻŠŃŅÓŌÕÖŲŁŚŪÜŻŽ", "øŗæąįāćäåęēčéźėģķīļšńņóōõöųłśūüżž"},
    {1258, "ŒŸÀÁÂĂÄÅÆÇÈÉÊËÍÎÏĐÑÓÔƠÖØÙÚÛÜƯ", "œÿàáâăäåæçèéêëíîïđñóôơöøùúûüưƒ"},
};

// Each upper-case letter folds as its lower-case one, and no other character
// of the code page takes part in a pair: a letter left out of the fold (say
// Я) shows here.
TEST(NameCase, EveryLetterOfEachSingleByteCodePage) {
    for (const auto& c : kSingleByte) {
        SCOPED_TRACE(c.codePage);
        const CodePage page(c.codePage);
        ASSERT_TRUE(Holds(page, c.upper + c.lower));
        std::set<char32_t> expectedUpper, expectedLower, upper, lower;
        for (const char32_t u : CharactersOf(c.upper)) expectedUpper.insert(u);
        for (const char32_t l : CharactersOf(c.lower)) expectedLower.insert(l);
        for (int b = 0x80; b < 0x100; ++b) {
            const std::string text = page.toUtf8(std::string(1, static_cast<char>(b)));
            const char32_t ch = CharactersOf(text).front();
            if (FoldedLetter(ch) != ch) lower.insert(ch);
            if (LowerCaseLetter(ch) != ch) upper.insert(ch);
        }
        EXPECT_EQ(upper, expectedUpper);
        EXPECT_EQ(lower, expectedLower);
        // Pairs in the order written: the same letter in both cases.
        const std::vector<char32_t> ups = CharactersOf(c.upper);
        for (const char32_t u : ups) {
            SCOPED_TRACE(Utf8Of(u));
            EXPECT_TRUE(SameNameIgnoringCase(Utf8Of(u), Utf8Of(LowerCaseLetter(u))));
            EXPECT_EQ(FoldedLetter(LowerCaseLetter(u)), u);
            EXPECT_TRUE(expectedLower.count(LowerCaseLetter(u)));
        }
    }
}

// The double-byte code pages hold full-width Latin, Greek and Cyrillic
// letters, Roman numerals and circled letters (some in one case only: a name
// on the disk may have the other), and some Latin letters with marks.
TEST(NameCase, LettersOfTheDoubleByteCodePages) {
    enum Held { Both, UpperOnly, LowerOnly };
    const struct {
        int codePage;
        const char* upper;
        const char* lower;
        Held held;
    } cases[] = {
        {932, "ＡＢＣＸＹＺ", "ａｂｃｘｙｚ", Both},
        {932, "ΑΒΓΦΨΩ", "αβγφψω", Both},
        {932, "АБВЁФЮЯ", "абвёфюя", Both},
        {932, "ⅠⅡⅩ", "ⅰⅱⅹ", Both},
        {936, "ＡＭＺ", "ａｍｚ", Both},
        {936, "ΑΣΩ", "ασω", Both},
        {936, "ЁЖЯ", "ёжя", Both},
        {936, "ⅠⅤⅩ", "ⅰⅴⅹ", Both},
        {949, "ＡＱＺ", "ａｑｚ", Both},
        {949, "ΔΛΩ", "δλω", Both},
        {949, "ДЁЯ", "дёя", Both},
        {949, "ⒶⓂⓏ", "ⓐⓜⓩ", LowerOnly},
        {949, "ÆĦĲĿŁØŒÞŦŊ", "æħĳŀłøœþŧŋ", Both},
        {950, "ＡＧＺ", "ａｇｚ", Both},
        {950, "ΠΣΩ", "πσω", Both},
        {950, "ⅠⅨⅩ", "ⅰⅸⅹ", UpperOnly},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.codePage) + " " + c.upper);
        const CodePage page(c.codePage);
        EXPECT_EQ(Holds(page, c.upper), c.held != LowerOnly);
        EXPECT_EQ(Holds(page, c.lower), c.held != UpperOnly);
        EXPECT_TRUE(SameNameIgnoringCase(c.upper, c.lower));
        EXPECT_EQ(FoldedName(c.lower), c.upper);
        EXPECT_FALSE(SameNameIgnoringCase(c.upper, std::string(c.lower) + "x"));
    }
    // Pinyin's marked vowels are lower case only in 936; their upper case
    // comes from other sources.
    EXPECT_TRUE(Holds(CodePage(936), "āáǎàǖǘǚǜ"));
    EXPECT_TRUE(SameNameIgnoringCase("āǎǜ", "ĀǍǛ"));
}

// Letters that Windows' table leaves alone: those without a single upper
// case letter, and those whose upper case belongs to another letter.
TEST(NameCase, LettersThatStandAlone) {
    const struct {
        const char* a;
        const char* b;
    } apart[] = {
        {"ß", "SS"}, {"ß", "ẞ"}, {"ı", "I"}, {"ı", "i"}, {"İ", "i"}, {"İ", "I"},
        {"ς", "σ"},  {"ς", "Σ"}, {"µ", "μ"}, {"µ", "Μ"}, {"ſ", "s"}, {"ĸ", "K"},
    };
    for (const auto& c : apart) {
        SCOPED_TRACE(std::string(c.a) + " " + c.b);
        EXPECT_FALSE(SameNameIgnoringCase(c.a, c.b));
    }
    EXPECT_TRUE(SameNameIgnoringCase("σ", "Σ"));
    EXPECT_TRUE(SameNameIgnoringCase("Straße.frm", "STRAßE.FRM"));
    // Bytes that are no UTF-8 stay as they are, in the key too.
    EXPECT_EQ(FoldedName("a\xFF\xC3"), "A\xFF\xC3");
    EXPECT_TRUE(SameNameIgnoringCase("m\xE4n.frm", "M\xE4N.FRM"));
    EXPECT_FALSE(SameNameIgnoringCase("\xE4", "\xC4"));
}

// A name in one letter case and the file in another, per code page: the
// cases of a project written on Windows in that code page and checked out on
// Linux, where the files bear their names in UTF-8.
struct NamePair {
    const char* entry;  // as the project file names it
    const char* file;   // as it is on the disk
    bool same;
};
const NamePair kNamePairs[] = {
    {"ŁÓDŹ.frm", "łódź.frm", true},          // 1250
    {"ФОРМА.frm", "Форма.frm", true},        // 1251
    {"ЯЩИК.bas", "ящик.bas", true},          // 1251, the last letters of the alphabet
    {"ЁЛКА.bas", "ёлка.bas", true},          // 1251, beyond А-Я
    {"ÄRGER.frm", "ärger.frm", true},        // 1252
    {"ŸVES.frm", "ÿves.frm", true},          // 1252, Ÿ from the 0x80-0x9F row
    {"ΦΟΡΜΑ.frm", "Φορμα.frm", true},        // 1253
    {"ΌΡΟΙ.frm", "όροι.frm", true},          // 1253, with tonos
    {"ĞÜŞ.frm", "ğüş.frm", true},            // 1254
    {"ĄŽŲ.frm", "ąžų.frm", true},            // 1257
    {"ƠƯĐ.frm", "ơưđ.frm", true},            // 1258
    {"ＦＯＲＭ.frm", "ｆｏｒｍ.frm", true},  // full-width, 932/936/949/950
    {"Ⓐ.frm", "ⓐ.frm", true},                // 949
    {"Ⅸ.frm", "ⅸ.frm", true},                // 932/936/950
    {"STRASSE.frm", "straße.frm", false},
    {"İ.frm", "i.frm", false},
    {"I.frm", "ı.frm", false},
    {"Σ.frm", "ς.frm", false},
};

TEST(NameCase, AMemberIsFoundInAnyLetterCase) {
    TULVEX_POSIX_ONLY();
    for (const auto& c : kNamePairs) {
        SCOPED_TRACE(c.entry);
        TempFolder dir;
        dir.write(c.file, "x");
        dir.write(std::string("Sub/") + c.file, "sub");
        if (c.same) {
            EXPECT_EQ(ReadWholeFile(dir.internal(c.entry)), "x");
            EXPECT_EQ(ReadWholeFile(dir.internal(std::string("SUB\\") + c.entry)), "sub");
            // A second look answers from the folder's remembered listing.
            EXPECT_EQ(ReadWholeFile(dir.internal(c.entry)), "x");
        } else {
            EXPECT_FALSE(FileExists(dir.internal(c.entry)));
        }
    }
}

// Two entries that name one file in two letter cases count once: the later
// one is a repeat of the first.
TEST(NameCase, DuplicateEntriesInAnyLetterCase) {
    for (const auto& c : kNamePairs) {
        if (!c.same) continue;
        SCOPED_TRACE(c.entry);
        TempFolder dir;
        dir.write("P.vbp", "Type=Exe\r\n");
        dir.write(c.file, "Attribute VB_Name = \"M\"\r\n");
        const std::string file = c.file;
        const std::string entry = c.entry;
        const ProjectScan scan = ScanProject(dir.internal("P.vbp"), {file, entry});
        ASSERT_EQ(scan.members.size(), 2u);
        EXPECT_EQ(scan.members[0].repeatOf, std::nullopt);
        EXPECT_EQ(scan.members[1].repeatOf, std::optional<std::size_t>(0));
    }
}

// The lock of a project that is not there yet (its key from its name alone)
// is one for every letter case of the name.
TEST(NameCase, TheProjectLockIsOneInAnyLetterCase) {
    for (const auto& c : kNamePairs) {
        SCOPED_TRACE(c.entry);
        TempFolder dir;
        const auto held = ProjectLock::tryTake(dir.internal(std::string(c.file) + ".vbp"));
        ASSERT_NE(held, nullptr);
        const auto again = ProjectLock::tryTake(dir.internal(std::string(c.entry) + ".vbp"));
        EXPECT_EQ(again == nullptr, c.same);
    }
}

// A member whose copy would take the name of the run's record, in another
// case of a letter beyond A to Z (one file on Windows): the run stops before
// it changes anything.
TEST(NameCase, NoCopyTakesTheRecordsNameInAnyLetterCase) {
    TempFolder dir;
    const std::string member = "Attribute VB_Name = \"X\"\r\nTulvex.PopUp\r\n";
    dir.write("Ärger.vbp", "Type=Exe\r\nForm=.~tvx-protokoll-\xE4rger.vbp.txt\r\n");
    dir.write(".~tvx-protokoll-ärger.vbp.txt", member);
    FakeWindows w;
    w.setProjectPath(dir.internal("Ärger.vbp"));
    w.setProjectFolder(dir.internal());
    w.setBackupChecked(true);
    w.addEntry(".~tvx-protokoll-ärger.vbp.txt", true);
    w.expectMessage("Fehler: 58\r\nDatei existiert bereits\r\n\r\nDatei: .~tvx-protokoll-Ärger.vbp.txt", MsgAnswer::Ok);
    EXPECT_EQ(RunConversion(w).ending, RunEnding::ErrorReported);
    EXPECT_EQ(dir.read(".~tvx-protokoll-ärger.vbp.txt"), member);
    EXPECT_FALSE(dir.exists("_Backup/.~tvx-protokoll-ärger.vbp.txt"));
}

}  // namespace
}  // namespace tulvex
