#include "platform/codepage.h"

#include <gtest/gtest.h>

namespace tulvex {
namespace {

TEST(CodePage, EveryByteRoundTrips) {
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        const std::string byte(1, static_cast<char>(b));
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
    EXPECT_EQ(Utf8ToCp1252("a\xC3"), "a?");  // cut sequence
    EXPECT_EQ(Utf8ToCp1252("€ü"), "\x80\xFC");
}

}  // namespace
}  // namespace tulvex
