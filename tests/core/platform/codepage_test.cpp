/*
 * Checks the conversion between Windows code page bytes and UTF-8, from the fixed 1252 helpers to
 * CodePage objects built from a number. Double-byte pages get extra tests, because there a byte's
 * meaning depends on the bytes before it. The last tests cover choosing a page: parsing a number,
 * the page in force for a run, and the default read from TULVEX_CODEPAGE. Those two touch
 * process-wide state, so each checks or puts back what it found.
 */
#include "platform/codepage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace tulvex {
namespace {

TEST(CodePage, EveryByteRoundTrips) {
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        const std::string byte(1, static_cast<char>(b));
        // Holds for the undefined bytes as well: 0x81 decodes to the control character U+0081,
        // which encodes back to 0x81.
        EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(byte)), byte);
    }
}

TEST(CodePage, KnownCharactersDecode) {
    EXPECT_EQ(Cp1252ToUtf8("Bot\xE3o"), "Botão");
    EXPECT_EQ(Cp1252ToUtf8("\x80"), "€");
    EXPECT_EQ(Cp1252ToUtf8("\x9F"), "Ÿ");
    EXPECT_EQ(Cp1252ToUtf8("\x81"), "\xC2\x81");  // undefined: the control character of the same value
    EXPECT_EQ(Cp1252ToUtf8("Datei \xFC"), "Datei ü");
}

TEST(CodePage, CharactersOutsideTheCodePageBecomeQuestionMarks) {
    EXPECT_EQ(Utf8ToCp1252("Ω"), "?");
    // 0xC3 opens a two-byte UTF-8 sequence that never ends; the fragment costs one question mark.
    EXPECT_EQ(Utf8ToCp1252("a\xC3"), "a?");  // cut sequence
    EXPECT_EQ(Utf8ToCp1252("€ü"), "\x80\xFC");
}

}  // namespace
}  // namespace tulvex

namespace tulvex {
namespace {

TEST(CodePage, DecodesAndEncodesEachCodePage) {
    const struct {
        int number;
        const char* bytes;
        // A hex escape takes in every hex digit that follows, so the 1250 literal is split before
        // its "d"; joined, \xF3d would be one oversized escape.
        const char* text;
    } cases[] = {
        {1250,
         "\xA3\xF3"
         "d\x9F",
         "Łódź"},
        {1251, "\xCC\xE5\xED\xFE \xA8", "Меню Ё"},
        {1253, "\xC1\xF1\xF7\xDE \xA2", "Αρχή Ά"},
        {1252, "Bot\xE3o \x80", "Botão €"},
        {874, "\xA1\xD2", "กา"},
        {932, "\x95\\\x8E\xA6 \xB1", "表示 ｱ"},  // a trail byte 0x5C; a single-byte katakana
        {936, "\xB2\xCB\xB5\xA5", "菜单"},
        {949, "\xB8\xDE\xB4\xBA", "메뉴"},
        {950, "\xA5\\\xAF\xE0", "功能"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        const CodePage page(c.number);
        EXPECT_EQ(page.toUtf8(c.bytes), c.text);
        EXPECT_EQ(page.fromUtf8(c.text), c.bytes);
        // The three UTF-8 bytes give one question mark: replacement goes by character, not by
        // byte.
        EXPECT_EQ(page.fromUtf8("x\xE2\x98\x83y"), "x?y");  // a snowman is in none of them
    }
}

// EF BF BD is U+FFFD, the replacement character. A bad byte uses up only itself: after 0x81 the
// space survives, and after 0xFF the pair A4 A4 still decodes.
TEST(CodePage, BytesThatMakeNoCharacterStillGiveValidUtf8) {
    const struct {
        int number;
        const char* bytes;
        const char* text;
    } cases[] = {
        {932, "a\x81", "a\xEF\xBF\xBD"},          // a lead byte at the end
        {932, "\x81 a", "\xEF\xBF\xBD a"},        // a lead byte before a byte that is no trail
        {950, "\xFF\xA4\xA4", "\xEF\xBF\xBD中"},  // no character starts with 0xFF
        {949, "\xC9", "\xEF\xBF\xBD"},
        {1251, "\x98", "\xC2\x98"},  // undefined there: the control character of its value
        {1253, "\xAA", "\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(CodePage(c.number).toUtf8(c.bytes), c.text);
    }
}

TEST(CodePage, LeadBytesOfTheDoubleByteCodePages) {
    const CodePage sjis(932);
    EXPECT_TRUE(sjis.doubleByte());
    for (int b = 0; b < 256; ++b) {
        // The gap from 0xA0 to 0xDF matters: single-byte katakana such as 0xB1 lie there and must
        // not swallow the next byte.
        const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        EXPECT_EQ(sjis.isLeadByte(static_cast<unsigned char>(b)), lead) << b;
    }
    for (const int number : {936, 949, 950}) {
        const CodePage page(number);
        EXPECT_TRUE(page.isLeadByte(0xA4)) << number;
        EXPECT_FALSE(page.isLeadByte('T')) << number;
        EXPECT_FALSE(page.isLeadByte(0xFF)) << number;
    }
    EXPECT_FALSE(CodePage(1251).doubleByte());
    EXPECT_FALSE(CodePage(1251).isLeadByte(0xC0));
}

// The answer depends on the run of lead bytes just before the position. An even run pairs up and
// leaves T on its own; an odd run takes T as its last trail byte. Three 0x81 before index 5 give
// false, four before index 6 give true.
TEST(CodePage, WhereACharacterStarts) {
    const CodePage sjis(932);
    const struct {
        std::string_view bytes;
        std::size_t at;
        bool starts;
    } cases[] = {
        {"\x81T", 1, false},            // the trail byte of one character
        {"\x83\x83T", 2, true},         // a trail byte that is also a lead byte, then T alone
        {"\x83\x83\x81T", 3, false},    // the same, then a character ending in T
        {"x \x81\x81\x81T", 5, false},  // walked back to the space
        {"x \x81\x81\x81\x81T", 6, true},
        {"T", 0, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sjis.startsCharacter(c.bytes, c.at), c.starts) << c.at;
        EXPECT_TRUE(CodePage(1252).startsCharacter(c.bytes, c.at));
    }
}

TEST(CodePage, NumbersTheUserMayGive) {
    EXPECT_EQ(ParseCodePage("1251"), 1251);
    EXPECT_EQ(ParseCodePage("932"), 932);
    // Zero means refused. The whole text must be a listed number, so real pages such as 65001 and
    // 437 fail too.
    for (const char* bad : {"", "1249", "65001", "12a1", "-932", "0932x", "437"})
        EXPECT_EQ(ParseCodePage(bad), 0) << bad;
    EXPECT_EQ(UnknownCodePageMessage("437"),
              "Unbekannte Codepage: 437. Bekannt sind 874, 932, 936, 949, 950, 1250, 1251, 1252, 1253, 1254, 1255, "
              "1256, 1257 und 1258.");
}

TEST(CodePage, TheRunsCodePageAndItsScope) {
    const int before = RunCodePage().number();
    {
        // The inner block ends the scope's life before the final check, which compares with the
        // page found at the start rather than a fixed number.
        const RunCodePageScope scope(950);
        EXPECT_EQ(RunCodePage().number(), 950);
        EXPECT_EQ(DecodeText("\xA4\xA4"), "中");
        EXPECT_EQ(EncodeText("中"), "\xA4\xA4");
    }
    EXPECT_EQ(RunCodePage().number(), before);
}

#ifndef _WIN32
TEST(CodePage, TheDefaultComesFromTheEnvironment) {
    const char* saved = std::getenv("TULVEX_CODEPAGE");
    // Copied because setenv and unsetenv may invalidate the pointer from getenv; afterwards saved
    // serves only to tell unset from empty.
    const std::string keep = saved ? saved : "";
    const struct {
        const char* value;  // nullptr: not set
        int number;
        bool problem;
    } cases[] = {{nullptr, 1252, false}, {"", 1252, false},    {"1251", 1251, false},
                 {"936", 936, false},    {"utf8", 1252, true}, {"1249", 1252, true}};
    for (const auto& c : cases) {
        if (c.value)
            ::setenv("TULVEX_CODEPAGE", c.value, 1);
        else
            ::unsetenv("TULVEX_CODEPAGE");
        std::string problem;
        // EXPECT rather than ASSERT lets a failing case run on to the code that restores the
        // variable.
        EXPECT_EQ(DefaultCodePage(&problem), c.number) << (c.value ? c.value : "unset");
        EXPECT_EQ(!problem.empty(), c.problem) << problem;
        if (c.problem) {
            EXPECT_EQ(problem, "TULVEX_CODEPAGE: " + UnknownCodePageMessage(c.value));
        }
    }
    if (saved)
        ::setenv("TULVEX_CODEPAGE", keep.c_str(), 1);
    else
        ::unsetenv("TULVEX_CODEPAGE");
}
#endif

}  // namespace
}  // namespace tulvex
