#include "wizard/type_ahead.h"

#include <algorithm>
#include <cstddef>

#include "platform/codepage.h"
#include "platform/name_case.h"

namespace tulvex {

namespace {

// The characters of a text with their letters in lower case: what a search
// that ignores letter case compares. A byte that starts no character stays
// a character of its own, so that it never matches a letter.
std::u32string Folded(std::string_view text) {
    std::u32string folded;
    folded.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        char32_t c = 0;
        const std::size_t at = i;
        if (NextUtf8(text, i, c)) {
            folded.push_back(LowerCaseLetter(c));
        } else {
            folded.push_back(0xDC00 + static_cast<unsigned char>(text[at]));
        }
    }
    return folded;
}

bool BeginsWith(std::string_view text, const std::u32string& prefix) {
    const std::u32string folded = Folded(text);
    return folded.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), folded.begin());
}

}  // namespace

int TypeAhead::typed(std::string_view character, std::uint32_t timeMs, int current,
                     const std::vector<std::string>& texts) {
    const std::u32string typed = Folded(character);
    const bool newSearch = !m_lastTime || static_cast<std::uint32_t>(timeMs - *m_lastTime) > kPauseMs;
    m_lastTime = timeMs;
    if (newSearch) m_typed.clear();
    m_typed += typed;

    const int count = static_cast<int>(texts.size());
    if (count == 0 || m_typed.empty()) return -1;
    const bool hasCurrent = current >= 0 && current < count;
    // One letter typed again and again: the next entry beginning with it.
    const bool sameLetter = m_typed.size() > 1 && std::all_of(m_typed.begin(), m_typed.end(),
                                                              [&](char32_t c) { return c == m_typed.front(); });
    const std::u32string sought = sameLetter ? m_typed.substr(0, 1) : m_typed;
    // A new search, or the same letter again, looks past the entry with the
    // focus; a longer search may stay on it.
    int start = hasCurrent ? current : 0;
    if (hasCurrent && (newSearch || sameLetter)) start = (current + 1) % count;
    for (int k = 0; k < count; ++k) {
        const int index = (start + k) % count;
        if (BeginsWith(texts[static_cast<std::size_t>(index)], sought)) return index;
    }
    return -1;
}

void TypeAhead::reset() {
    m_typed.clear();
    m_lastTime.reset();
}

}  // namespace tulvex
