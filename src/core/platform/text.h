#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Text operations on byte strings. Positions count from 1; 0 means not found.
//
// Letter case is folded for ASCII letters only. File contents are bytes of
// whatever code page the project was written in and are never decoded, and
// everything searched in them ("tulvex.popup", "reference=", "tulvex.dll")
// is ASCII, so folding A-Z is exact for them and leaves every other byte,
// including the halves of a UTF-8 sequence, untouched.
namespace tulvex {

enum class Compare { Exact, IgnoreCase };

// What some editors put in front of a file they save as UTF-8.
inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

inline char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
std::string LowerCase(std::string_view text);

// First position of `sought` at or after `start` (1-based), 0 when absent.
// An empty `sought` is found at `start` when start <= length + 1.
std::size_t InStr(std::size_t start, std::string_view text, std::string_view sought, Compare compare = Compare::Exact);
// Last position of `sought` (exact), 0 when absent.
std::size_t InStrRev(std::string_view text, std::string_view sought);
bool Contains(std::string_view text, std::string_view sought, Compare compare = Compare::Exact);

// Every occurrence of `sought`, found regardless of case, left to right and
// without overlap, replaced by `replacement` as written.
std::string ReplaceAllIgnoreCase(std::string_view text, std::string_view sought, std::string_view replacement);

// n delimiters give n + 1 pieces; empty pieces are kept.
std::vector<std::string> Split(std::string_view text, std::string_view delimiter);

// Leading and trailing space characters (only U+0020) removed.
std::string_view Trim(std::string_view text);

// Whether a file name matches a pattern of "*" and "?", letters compared
// ignoring case, as the first-match directory query compares.
bool MatchesMask(const char* name, const char* mask);

// UTF-8 by its full rules: the shortest form only (no "C0 AF", no
// "E0 80 80"), no encoded surrogate (no "ED A0 80", as CESU-8 writes one),
// nothing above U+10FFFF (no "F4 90 80 80"), no sequence cut short. Every
// output that promises valid UTF-8 (the shown texts' "\xNN", the JSON
// document, the report page) asks here, so that a byte one of them takes as
// a character is one for all, and for the parsers that read them.
//
// The number of bytes of the character that begins at byte `i` (0-based),
// with its code point; 0 when the bytes there are no character.
std::size_t Utf8CharacterAt(std::string_view text, std::size_t i, char32_t& codePoint);
std::size_t Utf8CharacterAt(std::string_view text, std::size_t i);
bool IsValidUtf8(std::string_view text);

std::string_view Left(std::string_view text, std::size_t n);
std::string_view Right(std::string_view text, std::size_t n);
// From position p (1-based) to the end, or n characters; past the end gives "".
std::string_view Mid(std::string_view text, std::size_t p);
std::string_view Mid(std::string_view text, std::size_t p, std::size_t n);

}  // namespace tulvex
