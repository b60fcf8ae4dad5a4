#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

// One character at a time between a code page and Unicode, through the
// system's own conversion (iconv on POSIX, the ANSI functions on Windows):
// the code page object asks it once per byte of a single-byte code page, and
// per character of a double-byte one.
namespace tulvex {

class CharConverter {
public:
    // `number` is a Windows code page number the system knows.
    explicit CharConverter(int number);
    ~CharConverter();
    CharConverter(const CharConverter&) = delete;
    CharConverter& operator=(const CharConverter&) = delete;

    // The one character that exactly `bytes` make; false when they make
    // none, more than one, or only the start of one.
    bool decode(std::string_view bytes, char32_t& codePoint);
    // Whether the byte is the first of a double-byte character.
    bool isLeadByte(unsigned char b);
    // The code page's bytes of a character; empty when it has none.
    std::string encode(char32_t codePoint);

private:
    std::mutex m_mutex;  // iconv's descriptors keep a state between calls
    int m_number;
    void* m_decoder = nullptr;
    void* m_encoder = nullptr;
};

}  // namespace tulvex
