/*
 * Checks the string helpers and the UTF-8 decoders against fixed inputs, mostly in tables whose
 * rows are each run through one function. The helpers count positions from 1 and report 0 for "not
 * found", and cuts that reach beyond the text stop at its end. The UTF-8 table goes through the
 * single-character check, the whole-text check and the code page's reader, so the three cannot
 * drift apart unnoticed. The tests share no state and may run in any order.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

#include "platform/codepage.h"

namespace tulvex {
namespace {

// The result counts from the beginning of the text, not from `start`: "a=b=c" searched from 3
// passes over the "=" at 2 and gives 4. A start past the end gives 0, while an empty sought text
// matches at the start itself. In the last row the byte C4 counts as one position, so "Tulvex"
// begins at 7.
TEST(Text, InStrFindsExactAndIgnoringCase) {
    struct Case {
        std::size_t start;
        const char* text;
        const char* sought;
        Compare compare;
        std::size_t expected;
    } cases[] = {
        {1, "Form=Main.frm", "=", Compare::Exact, 5},
        {6, "a=b=c", "=", Compare::Exact, 0},
        {3, "a=b=c", "=", Compare::Exact, 4},
        {1, "Reference=*\\G", "reference=", Compare::Exact, 0},
        {1, "x REFERENCE=*\\G", "reference=", Compare::IgnoreCase, 3},
        {1, "", "x", Compare::Exact, 0},
        {1, "abc", "", Compare::Exact, 1},
        {5, "abc", "a", Compare::Exact, 0},
        {1, "\xC4rger Tulvex.PopUp", "tulvex.popup", Compare::IgnoreCase, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.sought);
        EXPECT_EQ(InStr(c.start, c.text, c.sought, c.compare), c.expected);
    }
}

TEST(Text, InStrRevFindsTheLastOccurrence) {
    EXPECT_EQ(InStrRev("C:\\Work\\Demo\\Demo.vbp", "\\"), 13u);
    EXPECT_EQ(InStrRev("Demo.vbp", "\\"), 0u);
}

// A fold by a single-byte code page such as Windows-1252 would turn C4 into E4 and C3 into E3, and
// the second change would destroy the two-byte UTF-8 character.
TEST(Text, LowerCaseFoldsAsciiOnly) {
    // Bytes of other code pages (here Windows-1252 "Ä" and a UTF-8 "Ä") stay as they are.
    EXPECT_EQ(LowerCase("TULVEX.PopUp \xC4 \xC3\x84"), "tulvex.popup \xC4 \xC3\x84");
}

// The search goes on behind the inserted text. In "aaa" the first "aa" becomes "aaa" and the
// remaining "a" is too short to match, which gives "aaaa"; searching the replacement again would
// never end.
TEST(Text, ReplaceAllIgnoresCaseWithoutOverlap) {
    struct Case {
        const char* text;
        const char* sought;
        const char* replacement;
        const char* expected;
    } cases[] = {
        {"Tulvex.PopUp x TULVEX.popup", "tulvex.popup", "Tulvex2.PopUp", "Tulvex2.PopUp x Tulvex2.PopUp"},
        {"aaaa", "aa", "b", "bb"},
        {"aaa", "aa", "aaa", "aaaa"},
        {"nothing", "x", "y", "nothing"},
        {"", "x", "y", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ReplaceAllIgnoreCase(c.text, c.sought, c.replacement), c.expected);
    }
}

// There is one piece more than there are separators: three line ends in the first text make four
// pieces, the last one empty. Joining the pieces with the separator therefore gives back the text,
// and an empty text is one empty piece rather than none.
TEST(Text, SplitKeepsEmptyPieces) {
    EXPECT_EQ(Split("a\r\n\r\nb\r\n", "\r\n"), (std::vector<std::string>{"a", "", "b", ""}));
    EXPECT_EQ(Split("", "\r\n"), (std::vector<std::string>{""}));
    EXPECT_EQ(Split("one", "|"), (std::vector<std::string>{"one"}));
}

TEST(Text, TrimAndCutsStopAtTheEnds) {
    EXPECT_EQ(Trim("  Main.frm   "), "Main.frm");
    EXPECT_EQ(Trim("\tMain.frm "), "\tMain.frm");  // only the space character
    EXPECT_EQ(Trim("    "), "");
    EXPECT_EQ(Left("Form", 0), "");
    EXPECT_EQ(Left("Form", 17), "Form");
    EXPECT_EQ(Right("Form", 2), "rm");
    EXPECT_EQ(Right("Form", 9), "Form");
    // Position 6 is the character right after the "=" at 5, so a position found by InStr plus one
    // gives the value. In "Form=" that position is just past the end and yields an empty text.
    EXPECT_EQ(Mid("Form=Main.frm", 6), "Main.frm");
    EXPECT_EQ(Mid("Form=", 6), "");
    EXPECT_EQ(Mid("Form=Main.frm", 6, 4), "Main");
    EXPECT_EQ(Mid("abc", 2, 10), "bc");
}

// What is a character of UTF-8 by its full rules; the escapes of every output
// (shown text, JSON, the report page) and the code page's encoder ask this.
TEST(Text, Utf8ByItsFullRules) {
    const struct {
        const char* what;
        std::string bytes;
        std::size_t length;  // of the character at the start; 0: none
        char32_t codePoint;
    } cases[] = {
        {"ASCII", "A", 1, U'A'},
        {"NUL is a character", std::string(1, '\0'), 1, 0},
        {"smallest of two bytes", "\xc2\x80", 2, 0x80},
        {"largest of two bytes", "\xdf\xbf", 2, 0x7ff},
        {"smallest of three bytes", "\xe0\xa0\x80", 3, 0x800},
        {"last before the surrogates", "\xed\x9f\xbf", 3, 0xd7ff},
        {"first after the surrogates", "\xee\x80\x80", 3, 0xe000},
        {"U+FFFF", "\xef\xbf\xbf", 3, 0xffff},
        {"smallest of four bytes", "\xf0\x90\x80\x80", 4, 0x10000},
        {"U+10FFFF", "\xf4\x8f\xbf\xbf", 4, 0x10ffff},
        {"ü", "\xc3\xbc", 2, 0xfc},
        {"overlong slash", "\xc0\xaf", 0, 0},
        {"overlong of two bytes", "\xc1\xbf", 0, 0},
        {"overlong of three bytes", "\xe0\x80\x80", 0, 0},
        {"overlong of three bytes, largest", "\xe0\x9f\xbf", 0, 0},
        {"overlong of four bytes", "\xf0\x80\x80\x80", 0, 0},
        {"overlong of four bytes, largest", "\xf0\x8f\xbf\xbf", 0, 0},
        {"first surrogate (CESU-8)", "\xed\xa0\x80", 0, 0},
        {"last surrogate", "\xed\xbf\xbf", 0, 0},
        {"above U+10FFFF", "\xf4\x90\x80\x80", 0, 0},
        {"lead byte F5", "\xf5\x80\x80\x80", 0, 0},
        {"byte FF", "\xff", 0, 0},
        {"a continuation byte alone", "\x80", 0, 0},
        {"cut short after two of three", "\xe2\x82", 0, 0},
        {"cut short after three of four", "\xf0\x9f\x98", 0, 0},
        {"cut short by an ASCII byte", "\xe2\x82x", 0, 0},
        {"a lead byte before a lead byte", "\xc3\xc3\xbc", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A surrogate value, which no valid character can decode to, so a decoder that returns a
        // length without storing the code point is noticed.
        char32_t codePoint = 0xdead;
        EXPECT_EQ(Utf8CharacterAt(c.bytes, 0, codePoint), c.length);
        if (c.length != 0) {
            EXPECT_EQ(codePoint, c.codePoint);
        }
        // Each row holds one character or none, so the text is valid just when the character's
        // length covers it. A refused row compares 0 with a size above 0 and must be invalid.
        EXPECT_EQ(IsValidUtf8(c.bytes), c.length == c.bytes.size());
        // The code page's reader of UTF-8 takes the same decision, and skips
        // one byte of what is no character.
        std::size_t i = 0;
        char32_t read = 0;
        EXPECT_EQ(NextUtf8(c.bytes, i, read), c.length != 0);
        EXPECT_EQ(i, c.length == 0 ? 1u : c.length);
    }
    EXPECT_TRUE(IsValidUtf8(""));
    EXPECT_TRUE(IsValidUtf8("Module\\modM\xc3\xbc.bas"));
    // FC is "ü" in Windows-1252 but cannot begin a UTF-8 character.
    EXPECT_FALSE(IsValidUtf8("Module\\modM\xfc.bas"));
    EXPECT_EQ(Utf8CharacterAt("ab", 2), 0u);  // past the end
}

}  // namespace
}  // namespace tulvex
