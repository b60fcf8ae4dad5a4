#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/byte_scan.h"
#include "platform/text.h"

namespace tulvex {

namespace old_names {

// Every old name begins with this, all lower case; its last byte is a dot.
inline constexpr std::string_view kStem = "tulvex.";

// Where "tulvex." next begins in `text` at or after `from`, in any letter
// case; npos when it does not. Found from the dots, since the stem ends with
// one: most lines have few dots and far fewer stems. The search starts six
// bytes in, so that looking back from a dot stays inside the text. Inline,
// since it is asked for every line of a member.
inline std::size_t NextStem(std::string_view text, std::size_t from) {
    constexpr std::size_t beforeDot = kStem.size() - 1;
    if (text.size() < kStem.size() || from > text.size() - kStem.size()) return std::string_view::npos;
    const char* begin = text.data();
    const char* end = begin + text.size();
    for (const char* dot = FindByte(begin + from + beforeDot, end, '.'); dot != end;
         dot = FindByte(dot + 1, end, '.')) {
        const char* word = dot - beforeDot;
        bool same = true;
        for (std::size_t i = 0; i < beforeDot && same; ++i) same = LowerAscii(word[i]) == kStem[i];
        if (same) return static_cast<std::size_t>(word - begin);
    }
    return std::string_view::npos;
}

// NextStem, but only where a character of the run's code page starts: in a
// double-byte code page the trail byte of a character can be any of the
// letters of "Tulvex", and such a byte begins no name.
std::size_t NextWholeStem(std::string_view text, std::size_t from);

}  // namespace old_names

// Told of every old name the renamer replaces, as it replaces it: the entry
// of OldNames, the text the entry was searched in (the line as the entries
// before it left it) and where the name begins there. The text is good for
// the call only. What a scan reports comes from here, so that it is exactly
// what a run replaces.
class OldNameHits {
public:
    virtual ~OldNameHits() = default;
    virtual void hit(std::size_t entry, std::string_view text, std::size_t at) = 0;
};

// Renames the component's version 1 names in lines of a member's code part.
// Each entry of OldNames is tested once, in table order, and a hit replaces
// every occurrence, in any letter case, by the entry of NewNames; a later
// entry is searched in the line as the earlier ones left it. The buffers are
// kept from line to line, so that a long member costs no allocation per line.
class OldNameRenamer {
public:
    // `hits`, when given, is told of every replacement (see OldNameHits).
    explicit OldNameRenamer(OldNameHits* hits = nullptr) : m_hits(hits) {}

    // False when the line cannot hold an old name: it has no "tulvex." in
    // any letter case. Far cheaper than rename() for the many lines without.
    static bool mayHoldOldName(std::string_view line) { return old_names::NextStem(line, 0) != std::string_view::npos; }

    // The renamed line, or nullptr when the line holds no old name. The
    // result lives in this object until the next call.
    const std::string* rename(std::string_view line);

private:
    OldNameHits* m_hits;
    std::vector<std::size_t> m_stems;
    std::string m_rewritten;
    std::string m_next;
};

}  // namespace tulvex
