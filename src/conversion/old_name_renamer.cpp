#include "conversion/old_name_renamer.h"

#include "conversion/convert_file.h"
#include "platform/text.h"

namespace tulvex {

namespace {

// Every old name begins so: a line without it needs none of the four searches.
constexpr std::string_view kCommonPrefix = "tulvex.";

// Folds ASCII letters only: the old names are ASCII, and the member's other
// bytes belong to whatever code page it was written in and must stay as they
// are. The folded text has the line's length, byte for byte.
// Written without a branch, so that the compiler folds many bytes a step.
void LowerInto(std::string& out, std::string_view text) {
    out.resize(text.size());
    const auto* from = reinterpret_cast<const unsigned char*>(text.data());
    auto* to = reinterpret_cast<unsigned char*>(out.data());
    for (std::size_t i = 0; i < text.size(); ++i)
        to[i] = static_cast<unsigned char>(from[i] | (static_cast<unsigned char>(from[i] - 'A') < 26 ? 0x20 : 0));
}

// What ReplaceAllIgnoreCase(line, oldName, newName) gives (left to right,
// without overlap, found regardless of ASCII case), but found with a plain
// search in the folded copy of the line and written into a reused buffer.
void ReplaceAll(std::string_view line, std::string_view lowered, std::string_view oldName,
                std::string_view newName, std::string& out) {
    out.clear();
    out.reserve(line.size() + 16);  // each name grows by one byte; rarely more
    std::size_t from = 0;
    for (std::size_t at = lowered.find(oldName); at != std::string_view::npos; at = lowered.find(oldName, from)) {
        out.append(line.substr(from, at - from));
        out.append(newName);
        from = at + oldName.size();
    }
    out.append(line.substr(from));
}

}  // namespace

const std::string* OldNameRenamer::rename(std::string_view line) {
    LowerInto(m_lowered, line);
    if (m_lowered.find(kCommonPrefix) == std::string::npos) return nullptr;
    bool hit = false;
    for (std::size_t i = 0; i < OldNames.size(); ++i) {
        if (m_lowered.find(OldNames[i]) == std::string::npos) continue;
        ReplaceAll(hit ? std::string_view(m_rewritten) : line, m_lowered, OldNames[i], NewNames[i], m_next);
        m_rewritten.swap(m_next);
        // Folded afresh, so that the later entries are found in any case too.
        LowerInto(m_lowered, m_rewritten);
        hit = true;
    }
    return hit ? &m_rewritten : nullptr;
}

}  // namespace tulvex
