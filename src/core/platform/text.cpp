/*
 * Works on byte strings without decoding them, except where UTF-8 itself is asked about. The UTF-8
 * functions rest on one decoder, Utf8CharacterAt. The search functions report 1-based positions
 * with 0 for no match, so Contains and ReplaceAllIgnoreCase can build on InStr and test its result
 * directly. The functions that return a string_view point into the caller's text, which must
 * outlive the result.
 */
#include "platform/text.h"

#include <algorithm>

namespace tulvex {

// The lead byte fixes the length and the range of the second byte, and the rest must be
// continuation bytes. `codePoint` is written only on success, so a caller must look at the
// returned length first.
std::size_t Utf8CharacterAt(std::string_view text, std::size_t i, char32_t& codePoint) {
    if (i >= text.size()) return 0;
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    // The range the second byte must lie in is what excludes the overlong
    // forms (E0, F0), the surrogates (ED) and what lies above U+10FFFF (F4);
    // C0, C1 and F5 on can only start an overlong or too large form.
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // `i` is below the size here, so the subtraction cannot wrap. The check has to come before the
    // first look at a following byte.
    if (text.size() - i < length) return 0;
    const auto second = static_cast<unsigned char>(text[i + 1]);
    if (second < low || second > high) return 0;
    // The shift leaves just the payload bits of the lead: 0x1F, 0x0F or 0x07 for lengths 2, 3 and
    // 4. E2 82 AC starts with 2, becomes 0x82 and ends as 0x20AC.
    char32_t cp = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (next & 0x3F);
    }
    codePoint = cp;
    return length;
}

std::size_t Utf8CharacterAt(std::string_view text, std::size_t i) {
    char32_t ignored = 0;
    return Utf8CharacterAt(text, i, ignored);
}

bool IsValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        // ASCII runs are the common case in names and messages.
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        const std::size_t n = Utf8CharacterAt(text, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string LowerCase(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = LowerAscii(c);
    return out;
}

namespace {
bool EqualIgnoreCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}
}  // namespace

std::size_t InStr(std::size_t start, std::string_view text, std::string_view sought, Compare compare) {
    // A start of length + 1 is allowed, because an empty `sought` is found even there.
    if (start < 1 || start > text.size() + 1) return 0;
    if (compare == Compare::Exact) {
        const auto found = text.find(sought, start - 1);
        return found == std::string_view::npos ? 0 : found + 1;
    }
    if (sought.size() > text.size()) return 0;
    for (std::size_t i = start - 1; i + sought.size() <= text.size(); ++i) {
        if (EqualIgnoreCase(text.substr(i, sought.size()), sought)) return i + 1;
    }
    return 0;
}

std::size_t InStrRev(std::string_view text, std::string_view sought) {
    const auto found = text.rfind(sought);
    return found == std::string_view::npos ? 0 : found + 1;
}

bool Contains(std::string_view text, std::string_view sought, Compare compare) {
    return InStr(1, text, sought, compare) != 0;
}

std::string ReplaceAllIgnoreCase(std::string_view text, std::string_view sought, std::string_view replacement) {
    // An empty `sought` would be found at `from` each time without moving it on, and the loop
    // would not end.
    if (sought.empty()) return std::string(text);
    std::string out;
    out.reserve(text.size() + replacement.size());
    std::size_t from = 1;
    while (const std::size_t at = InStr(from, text, sought, Compare::IgnoreCase)) {
        // For "aXbx" and "x", the first match is at 2: "a" is copied and `from` becomes 3. The
        // next is at 4: "b" is copied and `from` becomes 5, one past the end, which InStr and the
        // last substr still accept.
        out.append(text.substr(from - 1, at - from));
        out.append(replacement);
        from = at + sought.size();
    }
    out.append(text.substr(from - 1));
    return out;
}

std::vector<std::string> Split(std::string_view text, std::string_view delimiter) {
    std::vector<std::string> pieces;
    if (delimiter.empty()) {
        pieces.emplace_back(text);
        return pieces;
    }
    std::size_t from = 0;
    for (;;) {
        const auto at = text.find(delimiter, from);
        if (at == std::string_view::npos) break;
        pieces.emplace_back(text.substr(from, at - from));
        from = at + delimiter.size();
    }
    // The text after the last delimiter is a piece even when empty, so "a," gives "a" and "", and
    // an empty text gives one empty piece.
    pieces.emplace_back(text.substr(from));
    return pieces;
}

std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

bool MatchesMask(const char* name, const char* mask) {
    // Backtracking on the last "*" only is enough for patterns of "*" and "?".
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        // A "*" in the mask is kept out of the literal comparison, so that a name holding that
        // character cannot use it up as a plain letter.
        if (*mask == '?' || (*mask && *mask != '*' && LowerAscii(*mask) == LowerAscii(*name))) {
            ++mask;
            ++name;
        } else if (*mask == '*') {
            star = mask++;
            resume = name;
        } else if (star) {
            // The last "*" takes one character more and the rest of the mask is tried again. With
            // "*.txt" on "a.b.txt", the attempt at the first dot fails on "b" and the one at the
            // second dot succeeds.
            mask = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*mask == '*') ++mask;
    // The name is used up, so what is left of the mask may only have been stars.
    return *mask == '\0';
}

std::string_view Left(std::string_view text, std::size_t n) { return text.substr(0, std::min(n, text.size())); }

std::string_view Right(std::string_view text, std::size_t n) {
    // The comparison comes first because size - n would wrap for a larger n.
    return n >= text.size() ? text : text.substr(text.size() - n);
}

std::string_view Mid(std::string_view text, std::size_t p) {
    if (p < 1 || p > text.size()) return {};
    return text.substr(p - 1);
}

std::string_view Mid(std::string_view text, std::size_t p, std::size_t n) {
    if (p < 1 || p > text.size()) return {};
    return text.substr(p - 1, n);
}

}  // namespace tulvex
