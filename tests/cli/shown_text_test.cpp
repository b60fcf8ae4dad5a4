#include "cli/shown_text.h"

#include <gtest/gtest.h>

namespace tulvex::cli {
namespace {

// Reads a shown text back: "\\" is one backslash, "\xHH" one byte, and any
// other backslash itself.
std::string ReadBack(std::string_view shown) {
    const auto hex = [](char c) { return c >= 'a' ? c - 'a' + 10 : c - '0'; };
    std::string out;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (shown[i] == '\\' && i + 1 < shown.size() && shown[i + 1] == '\\') {
            out += '\\';
            ++i;
        } else if (shown[i] == '\\' && i + 3 < shown.size() && shown[i + 1] == 'x') {
            out += static_cast<char>(hex(shown[i + 2]) * 16 + hex(shown[i + 3]));
            i += 3;
        } else {
            out += shown[i];
        }
    }
    return out;
}

TEST(ShownText, ControlCharactersAreEscaped) {
    const struct {
        std::string text;
        KeepControls keep;
        std::string shown;
    } cases[] = {
        {"Module\\modMenü.bas", KeepControls::None, "Module\\modMenü.bas"},
        {"..\\Shared\\Parser.cls", KeepControls::None, "..\\Shared\\Parser.cls"},
        {"B\x1b[2J\x1b]0;x\x07.frm", KeepControls::None, "B\\x1b[2J\\x1b]0;x\\x07.frm"},
        {std::string("a\0b", 3), KeepControls::None, "a\\x00b"},
        {"\r\n\t\x7f", KeepControls::None, "\\x0d\\x0a\\x09\\x7f"},
        {"\r\n\t\x7f", KeepControls::LineFeeds, "\\x0d\n\\x09\\x7f"},
        {"\r\n\t\x7f", KeepControls::LineFeedsAndTabs, "\\x0d\n\t\\x7f"},
        // U+0080-U+009F (C1 controls; U+009B starts a sequence on some terminals), but not U+00A0 on.
        {"a\xc2\x9b"
         "31m\xc2\x80\xc2\x9f",
         KeepControls::None, "a\\xc2\\x9b31m\\xc2\\x80\\xc2\\x9f"},
        {"\xc2\xa0\xc3\xbf€Ω", KeepControls::None, "\xc2\xa0\xc3\xbf€Ω"},
        // Bytes that are no UTF-8: a lone 0x9B, a cut sequence, a stray continuation byte.
        {"\x9b"
         "1m",
         KeepControls::None, "\\x9b1m"},
        {"a\xc3", KeepControls::None, "a\\xc3"},
        {"\xe2\x82x", KeepControls::None, "\\xe2\\x82x"},
        {"\xbf", KeepControls::None, "\\xbf"},
        // Bytes that only look like UTF-8: a surrogate (CESU-8), overlong
        // forms, a code point above U+10FFFF.
        {"S\xed\xa0\x80.vbp", KeepControls::None, "S\\xed\\xa0\\x80.vbp"},
        {"O\xc0\xaf", KeepControls::None, "O\\xc0\\xaf"},
        {"O\xe0\x80\x80", KeepControls::None, "O\\xe0\\x80\\x80"},
        {"G\xf4\x90\x80\x80", KeepControls::None, "G\\xf4\\x90\\x80\\x80"},
        {"\xf4\x8f\xbf\xbf\xed\x9f\xbf", KeepControls::None, "\xf4\x8f\xbf\xbf\xed\x9f\xbf"},
        // A backslash is doubled only where it would read as the start of an escape.
        {"Sub\\x1b.bas", KeepControls::None, "Sub\\\\x1b.bas"},
        {"Sub\\X.bas", KeepControls::None, "Sub\\X.bas"},
        {"\\\\server\\share", KeepControls::None, "\\\\\\server\\share"},
        {"a\\\x1b", KeepControls::None, "a\\\\\\x1b"},
        {"a\\\n", KeepControls::LineFeeds, "a\\\n"},
        {"a\\", KeepControls::None, "a\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        const std::string shown = EscapeControls(c.text, c.keep);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(ReadBack(shown), c.text);
    }
}

// Whatever the bytes, the shown text holds no control character and reads
// back to them.
TEST(ShownText, EveryTextReadsBack) {
    const std::string pieces[] = {"\\", "x", "1b", "\x1b", "\xc2", "\x9b", "\xc3\xbc", "a", "\n", "\\x"};
    for (const auto& a : pieces) {
        for (const auto& b : pieces) {
            for (const auto& c : pieces) {
                const std::string text = a + b + c;
                const std::string shown = EscapeControls(text, KeepControls::None);
                SCOPED_TRACE(shown);
                EXPECT_EQ(ReadBack(shown), text);
                for (const char ch : shown) {
                    const auto byte = static_cast<unsigned char>(ch);
                    EXPECT_TRUE(byte >= 0x20 && byte != 0x7F);
                }
                EXPECT_EQ(shown.find("\xc2\x9b"), std::string::npos);
            }
        }
    }
}

}  // namespace
}  // namespace tulvex::cli
