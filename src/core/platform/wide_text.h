#pragma once

#include <string>

// UTF-8 and UTF-16 for the wide-character file API on Windows.
namespace tulvex {

std::wstring Utf8ToWide(const std::string& text);
std::string WideToUtf8(const std::wstring& text);

}  // namespace tulvex
