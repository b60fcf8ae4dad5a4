#include "conversion/old_name_renamer.h"

#include "conversion/convert_file.h"
#include "platform/codepage.h"
#include "platform/text.h"

namespace tulvex {

std::size_t old_names::NextWholeStem(std::string_view text, std::size_t from) {
    std::size_t at = NextStem(text, from);
    // Asked only once a stem is found, so that a line without one costs nothing more.
    if (at == std::string_view::npos) return at;
    const CodePage& page = RunCodePage();
    while (at != std::string_view::npos && !page.startsCharacter(text, at)) at = NextStem(text, at + 1);
    return at;
}

namespace {

using old_names::kStem;
using old_names::NextWholeStem;

// Whether `text` holds `lowerName` at `at`, in any ASCII letter case. The
// member's other bytes belong to whatever code page it was written in and
// are compared as they are.
bool HoldsAt(std::string_view text, std::size_t at, std::string_view lowerName) {
    if (text.size() - at < lowerName.size()) return false;
    for (std::size_t i = 0; i < lowerName.size(); ++i)
        if (LowerAscii(text[at + i]) != lowerName[i]) return false;
    return true;
}

// Every place where "tulvex." begins in `text`, in order: every old name
// begins so, so only these places need a closer look.
void FindStems(std::string_view text, std::vector<std::size_t>& stems) {
    stems.clear();
    for (std::size_t at = NextWholeStem(text, 0); at != std::string_view::npos; at = NextWholeStem(text, at + 1))
        stems.push_back(at);
}

}  // namespace

const std::string* OldNameRenamer::rename(std::string_view line) {
    FindStems(line, m_stems);
    bool hit = false;
    for (std::size_t i = 0; i < OldNames.size() && !m_stems.empty(); ++i) {
        // Each entry searches the line as the entries before it left it:
        // left to right, each hit replaced whole, the search going on after it.
        const std::string_view text = hit ? std::string_view(m_rewritten) : line;
        const std::string_view name = OldNames[i];
        // Each place holds the stem already; the rest of the name decides.
        const std::string_view rest = name.substr(kStem.size());
        std::size_t from = 0;
        bool found = false;
        for (const std::size_t at : m_stems) {
            if (at < from || !HoldsAt(text, at + kStem.size(), rest)) continue;
            if (!found) m_next.clear();
            found = true;
            if (m_hits) m_hits->hit(i, text, at);
            m_next.append(text.substr(from, at - from));
            m_next.append(NewNames[i]);
            from = at + name.size();
        }
        if (!found) continue;
        m_next.append(text.substr(from));
        m_rewritten.swap(m_next);
        hit = true;
        // The places move with the new text (and a stem may begin in the
        // last letter of a new name), so they are looked for afresh.
        FindStems(m_rewritten, m_stems);
    }
    return hit ? &m_rewritten : nullptr;
}

}  // namespace tulvex
