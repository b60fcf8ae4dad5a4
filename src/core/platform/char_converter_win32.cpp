/*
 * Does the conversion with the system's ANSI functions, which take the code page number on every
 * call. There is no state between calls, so the mutex and the two descriptor pointers stay unused
 * here.
 */
#include "platform/char_converter.h"

#include "platform/windows_api.h"

namespace tulvex {

CharConverter::CharConverter(int number) : m_number(number) {}

CharConverter::~CharConverter() = default;

bool CharConverter::decode(std::string_view bytes, char32_t& codePoint) {
    wchar_t wide[4];
    const int n = ::MultiByteToWideChar(static_cast<UINT>(m_number), MB_ERR_INVALID_CHARS, bytes.data(),
                                        static_cast<int>(bytes.size()), wide, 4);
    // Invalid or incomplete bytes give n = 0 because of MB_ERR_INVALID_CHARS. A single unit counts
    // only if it is no lone surrogate.
    if (n == 1 && (wide[0] < 0xD800 || wide[0] > 0xDFFF)) {
        codePoint = static_cast<char32_t>(wide[0]);
        return true;
    }
    // A surrogate pair is one character too: 0xD840 0xDC0B gives 0x10000 + (0x40 << 10) + 0x0B =
    // 0x2000B.
    if (n == 2 && wide[0] >= 0xD800 && wide[0] <= 0xDBFF && wide[1] >= 0xDC00 && wide[1] <= 0xDFFF) {
        codePoint =
            0x10000 + ((static_cast<char32_t>(wide[0]) - 0xD800) << 10) + (static_cast<char32_t>(wide[1]) - 0xDC00);
        return true;
    }
    return false;
}

bool CharConverter::isLeadByte(unsigned char b) { return ::IsDBCSLeadByteEx(static_cast<UINT>(m_number), b) != FALSE; }

std::string CharConverter::encode(char32_t codePoint) {
    wchar_t wide[2];
    int units = 1;
    if (codePoint >= 0x10000) {
        wide[0] = static_cast<wchar_t>(0xD800 + ((codePoint - 0x10000) >> 10));
        wide[1] = static_cast<wchar_t>(0xDC00 + ((codePoint - 0x10000) & 0x3FF));
        units = 2;
    } else {
        wide[0] = static_cast<wchar_t>(codePoint);
    }
    char out[8];
    BOOL usedDefault = FALSE;
    // WC_NO_BEST_FIT_CHARS stops the system from substituting a lookalike letter; a missing
    // character then sets usedDefault and yields the empty result.
    const int n = ::WideCharToMultiByte(static_cast<UINT>(m_number), WC_NO_BEST_FIT_CHARS, wide, units, out, sizeof out,
                                        nullptr, &usedDefault);
    if (n <= 0 || usedDefault) return {};
    return std::string(out, static_cast<std::size_t>(n));
}

}  // namespace tulvex
