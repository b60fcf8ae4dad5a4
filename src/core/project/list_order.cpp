#include "project/list_order.h"

#include <algorithm>
#include <cstdint>

#include "platform/codepage.h"

namespace tulvex {

namespace {

// After every character's place (see CodePage::listPlace): bytes that are no
// UTF-8, in their value order.
constexpr std::uint32_t kNotUtf8 = 0x100 + 0x110000;

// The place of an ASCII character, in every code page: its lower-case letter.
std::uint32_t AsciiPlace(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 0x20u : c; }

// The place of the character at `i` in the list order; moves `i` past it.
std::uint32_t NextPlace(const std::string& text, std::size_t& i) {
    char32_t cp = 0;
    const auto lead = static_cast<unsigned char>(text[i]);
    if (!NextUtf8(text, i, cp)) return kNotUtf8 + lead;
    return RunCodePage().listPlace(cp);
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
            px = AsciiPlace(x);
            py = AsciiPlace(y);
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
