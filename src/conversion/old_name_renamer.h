#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tulvex {

// Renames the component's version 1 names in lines of a member's code part.
// Each entry of OldNames is tested once, in table order, and a hit replaces
// every occurrence, in any letter case, by the entry of NewNames; a later
// entry is searched in the line as the earlier ones left it. The buffers are
// kept from line to line, so that a long member costs no allocation per line.
class OldNameRenamer {
public:
    // False when the line cannot hold an old name: it has no "tulvex." in
    // any letter case. Far cheaper than rename() for the many lines without.
    static bool mayHoldOldName(std::string_view line);

    // The renamed line, or nullptr when the line holds no old name. The
    // result lives in this object until the next call.
    const std::string* rename(std::string_view line);

private:
    std::vector<std::size_t> m_stems;
    std::string m_rewritten;
    std::string m_next;
};

}  // namespace tulvex
