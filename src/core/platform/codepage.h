#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Windows-1252, the code page of VB6 projects written on a German Windows.
// Used only where bytes become a shown text or a file name; file contents
// are never decoded.
namespace tulvex {

std::string Cp1252ToUtf8(std::string_view bytes);
// Characters outside Windows-1252 become "?", as the ANSI conversion does.
std::string Utf8ToCp1252(std::string_view text);

// Reads the UTF-8 character at `i` into `codePoint` and moves `i` past it.
// A byte that starts no complete sequence is skipped alone and gives false.
bool NextUtf8(std::string_view text, std::size_t& i, char32_t& codePoint);
// The Windows-1252 byte of a character, or -1 when the code page has none.
int Cp1252ByteOf(char32_t codePoint);

}  // namespace tulvex
