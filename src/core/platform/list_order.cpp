#include "platform/list_order.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/codepage.h"

namespace tulvex {

namespace {

// Windows-1252 byte -> the byte of its lower-case letter (itself for all else).
constexpr std::array<std::uint8_t, 256> MakeLowerTable() {
    std::array<std::uint8_t, 256> table{};
    for (int b = 0; b < 256; ++b) table[b] = static_cast<std::uint8_t>(b);
    for (int b = 'A'; b <= 'Z'; ++b) table[b] = static_cast<std::uint8_t>(b + 0x20);
    for (int b = 0xC0; b <= 0xDE; ++b)
        if (b != 0xD7) table[b] = static_cast<std::uint8_t>(b + 0x20);  // 0xD7 is the sign ×
    table[0x8A] = 0x9A;                                                 // Š š
    table[0x8C] = 0x9C;                                                 // Œ œ
    table[0x8E] = 0x9E;                                                 // Ž ž
    table[0x9F] = 0xFF;                                                 // Ÿ ÿ
    return table;
}

constexpr std::array<std::uint8_t, 256> kLower = MakeLowerTable();

// After the 256 code-page places: characters outside the code page, then
// bytes that are no UTF-8, each group in its own value order.
constexpr std::uint32_t kOutsideCodePage = 0x100;
constexpr std::uint32_t kNotUtf8 = kOutsideCodePage + 0x110000;

// The place of the character at `i` in the list order; moves `i` past it.
std::uint32_t NextPlace(const std::string& text, std::size_t& i) {
    char32_t cp = 0;
    const auto lead = static_cast<unsigned char>(text[i]);
    if (!NextUtf8(text, i, cp)) return kNotUtf8 + lead;
    const int b = Cp1252ByteOf(cp);
    return b < 0 ? kOutsideCodePage + cp : kLower[static_cast<std::size_t>(b)];
}

}  // namespace

bool ListLess(const std::string& a, const std::string& b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[j]);
        std::uint32_t px = 0;
        std::uint32_t py = 0;
        if ((x | y) < 0x80) {
            // Most entries are ASCII throughout.
            px = kLower[x];
            py = kLower[y];
            ++i;
            ++j;
        } else {
            px = NextPlace(a, i);
            py = NextPlace(b, j);
        }
        if (px != py) return px < py;
    }
    return i == a.size() && j < b.size();
}

std::size_t ListInsertPosition(const std::vector<std::string>& sorted, const std::string& entry) {
    return static_cast<std::size_t>(std::upper_bound(sorted.begin(), sorted.end(), entry, ListLess) - sorted.begin());
}

std::vector<std::string> ListOrder(const std::vector<std::string>& entries) {
    std::vector<std::string> sorted = entries;
    std::stable_sort(sorted.begin(), sorted.end(), ListLess);
    return sorted;
}

}  // namespace tulvex
