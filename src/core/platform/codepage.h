#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The code page a project's bytes were written in: VB6 saved its files in the
// ANSI code page of the machine it ran on. Used only where bytes become a
// shown text or a file name; file contents are never decoded.
namespace tulvex {

class CharConverter;

// Windows-1252, the code page of VB6 projects written on a German Windows.
std::string Cp1252ToUtf8(std::string_view bytes);
// Characters outside Windows-1252 become "?", as the ANSI conversion does.
std::string Utf8ToCp1252(std::string_view text);

// Reads the UTF-8 character at `i` into `codePoint` and moves `i` past it.
// A byte that starts no character by the full rules (Utf8CharacterAt) is
// skipped alone and gives false.
bool NextUtf8(std::string_view text, std::size_t& i, char32_t& codePoint);
// The Windows-1252 byte of a character, or -1 when the code page has none.
int Cp1252ByteOf(char32_t codePoint);

// The code pages a run can use, by their Windows numbers.
const std::vector<int>& KnownCodePages();
bool IsKnownCodePage(int number);
// The number a text names ("1251"), or 0 when it names no known code page.
int ParseCodePage(std::string_view text);
// "Unbekannte Codepage: X. Bekannt sind ...": `given` as the user wrote it.
std::string UnknownCodePageMessage(std::string_view given);

class CodePage {
public:
    // `number` must be one of KnownCodePages().
    explicit CodePage(int number);
    ~CodePage();
    CodePage(const CodePage&) = delete;
    CodePage& operator=(const CodePage&) = delete;

    int number() const { return m_number; }
    // 932, 936, 949 and 950: a lead byte and the byte after it are one character.
    bool doubleByte() const { return m_doubleByte; }
    bool isLeadByte(unsigned char b) const { return m_lead[b]; }

    // Always valid UTF-8: a byte that starts no character of the code page
    // becomes U+FFFD (in a single-byte code page one of 0x80-0x9F keeps the
    // control character of its value, as Windows-1252 does).
    std::string toUtf8(std::string_view bytes) const;
    // Characters the code page lacks, and bytes that are no UTF-8, become "?".
    std::string fromUtf8(std::string_view text) const;

    // Whether a character starts at `at` in `bytes`, rather than `at` being
    // the trail byte of a double-byte character; always true in a
    // single-byte code page.
    bool startsCharacter(std::string_view bytes, std::size_t at) const;

    // Where a character goes in the list order (see list_order.h): in a
    // single-byte code page its byte with upper-case letters folded to their
    // lower-case one (as names fold, name_case.h), 0x100 + the code point for
    // one the code page lacks; in a double-byte code page its lower-case
    // letter's code point.
    std::uint32_t listPlace(char32_t codePoint) const;

private:
    char32_t decodeByte(unsigned char b) const { return m_byteChar[b]; }
    int byteOf(char32_t codePoint) const;
    void appendDecoded(std::string& out, std::string_view bytes, std::size_t& i) const;

    int m_number;
    bool m_doubleByte = false;
    std::unique_ptr<CharConverter> m_converter;  // double-byte only
    std::array<bool, 256> m_lead{};
    std::array<char32_t, 256> m_byteChar{};                      // single-byte: each byte's character
    std::array<std::uint8_t, 256> m_lower{};                     // single-byte: each byte's lower-case byte
    std::vector<std::pair<char32_t, std::uint8_t>> m_highBytes;  // single-byte, sorted by character
};

// The code page of this run, chosen once at the start: the one given to
// SetRunCodePage, otherwise DefaultCodePage().
const CodePage& RunCodePage();
// Chooses the run's code page (a known number); gives the one it replaces.
int SetRunCodePage(int number);

// Another code page for the run while the object lives (an invocation of the
// console tool called in process, a test); the one before comes back after.
class RunCodePageScope {
public:
    explicit RunCodePageScope(int number) : m_before(SetRunCodePage(number)) {}
    ~RunCodePageScope() { SetRunCodePage(m_before); }
    RunCodePageScope(const RunCodePageScope&) = delete;
    RunCodePageScope& operator=(const RunCodePageScope&) = delete;

private:
    int m_before;
};

// The default code page: on Windows the system's ANSI code page (Windows-1252
// when it is none of the known ones); elsewhere the number in the environment
// variable TULVEX_CODEPAGE, Windows-1252 without it. `problem` gets a German
// message when the variable names no known code page (the default is then
// Windows-1252).
int DefaultCodePage(std::string* problem = nullptr);

// Bytes of the run's code page as UTF-8, and back.
inline std::string DecodeText(std::string_view bytes) { return RunCodePage().toUtf8(bytes); }
inline std::string EncodeText(std::string_view text) { return RunCodePage().fromUtf8(text); }

}  // namespace tulvex
