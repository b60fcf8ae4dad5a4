#pragma once

#include <string>
#include <string_view>

// Windows-1252, the code page of VB6 projects written on a German Windows.
// Used only where bytes become a shown text or a file name; file contents
// are never decoded.
namespace tulvex {

std::string Cp1252ToUtf8(std::string_view bytes);
// Characters outside Windows-1252 become "?", as the ANSI conversion does.
std::string Utf8ToCp1252(std::string_view text);

}  // namespace tulvex
