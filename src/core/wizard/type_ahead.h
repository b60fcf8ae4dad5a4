#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tulvex {

// Finding an entry of a list by typing the start of its text, as lists do:
// the characters typed in quick succession make one search for an entry
// whose text begins with them, ignoring letter case; a pause starts a new
// search. Typing one letter again and again goes from one entry beginning
// with it to the next.
class TypeAhead {
public:
    // After this long without a character a new search starts, as in the
    // system's own lists on Windows.
    static constexpr std::uint32_t kPauseMs = 1000;

    // One character typed (UTF-8) at `timeMs` (a millisecond clock that may
    // wrap around, such as a window message's time), while entry `current`
    // has the focus (-1 for none). Returns the entry to go to, or -1 when no
    // entry begins with what was typed (the focus stays where it is).
    int typed(std::string_view character, std::uint32_t timeMs, int current, const std::vector<std::string>& texts);

    // The next character starts a new search (the list got other entries).
    void reset();

    // What the search looks for now, as typed since the last pause.
    const std::u32string& searched() const { return m_typed; }

private:
    std::u32string m_typed;  // letters lower case
    std::optional<std::uint32_t> m_lastTime;
};

}  // namespace tulvex
