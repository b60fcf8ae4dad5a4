#include "platform/text.h"

#include <gtest/gtest.h>

namespace tulvex {
namespace {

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

TEST(Text, LowerCaseFoldsAsciiOnly) {
    // Bytes of other code pages (here Windows-1252 "Ä" and a UTF-8 "Ä") stay as they are.
    EXPECT_EQ(LowerCase("TULVEX.PopUp \xC4 \xC3\x84"), "tulvex.popup \xC4 \xC3\x84");
}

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
    EXPECT_EQ(Mid("Form=Main.frm", 6), "Main.frm");
    EXPECT_EQ(Mid("Form=", 6), "");
    EXPECT_EQ(Mid("Form=Main.frm", 6, 4), "Main");
    EXPECT_EQ(Mid("abc", 2, 10), "bc");
}

}  // namespace
}  // namespace tulvex
