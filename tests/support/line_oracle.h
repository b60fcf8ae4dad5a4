#pragma once

// How lines are cut and old names renamed, stated plainly for the tests and
// the fuzz targets, without the engine's helpers, so that a fault shared by
// both cannot hide. Header-only for the fuzz targets.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Oracle code needs no coverage feedback when fuzzed: left uninstrumented, it
// does not slow down inputs with long lines.
#if defined(__clang__)
#define TULVEX_ORACLE __attribute__((no_sanitize("coverage")))
#else
#define TULVEX_ORACLE
#endif

namespace tulvex::test {

struct OracleRename {
    std::string_view oldName;  // lower case
    std::string_view newName;
};

inline constexpr std::array<OracleRename, 4> kOracleRenames{{
    {"tulvex.popup", "Tulvex2.PopUp"},
    {"tulvex.init", "Tulvex2.Init"},
    {"tulvex.version", "Tulvex2.Version"},
    {"tulvex.tulvexmenustyle", "Tulvex2.TulvexMenuStyle"},
}};

TULVEX_ORACLE inline std::string LowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The lines of a file: cut at CR LF, a lone LF or a lone CR; a last line
// without a line end counts, an empty rest after the last line end does not.
TULVEX_ORACLE inline std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t j = i;
        while (j < text.size() && text[j] != '\r' && text[j] != '\n') ++j;
        lines.emplace_back(text.substr(i, j - i));
        if (j == text.size()) break;
        i = (text[j] == '\r' && j + 1 < text.size() && text[j + 1] == '\n') ? j + 2 : j + 1;
    }
    return lines;
}

// The pieces between line ends, empty ones kept: a text that ends in a line
// end has an empty last piece, an empty text one empty piece.
TULVEX_ORACLE inline std::vector<std::string> SplitPieces(std::string_view text) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        pieces.emplace_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    pieces.emplace_back(text.substr(start));
    return pieces;
}

// A line and, for each of its bytes, whether a replacement wrote it.
struct MarkedLine {
    std::string text;
    std::vector<bool> inserted;
};

TULVEX_ORACLE inline bool OldNameAt(std::string_view text, std::size_t at, std::string_view lowerName) {
    if (at + lowerName.size() > text.size()) return false;
    return LowerAscii(text.substr(at, lowerName.size())) == lowerName;
}

// The renaming rule: each old name tested once, in table order, in the line
// as the earlier ones left it; a hit replaces every occurrence in any letter
// case, left to right, without overlap. `hit` tells whether any name was found.
TULVEX_ORACLE inline MarkedLine RenamedLine(std::string_view line, bool& hit) {
    MarkedLine marked{std::string(line), std::vector<bool>(line.size(), false)};
    hit = false;
    if (LowerAscii(line).find("tulvex.") == std::string::npos) return marked;
    for (const auto& [oldName, newName] : kOracleRenames) {
        if (LowerAscii(marked.text).find(oldName) == std::string::npos) continue;
        hit = true;
        MarkedLine next;
        for (std::size_t i = 0; i < marked.text.size();) {
            if (OldNameAt(marked.text, i, oldName)) {
                next.text += newName;
                next.inserted.insert(next.inserted.end(), newName.size(), true);
                i += oldName.size();
            } else {
                next.text += marked.text[i];
                next.inserted.push_back(marked.inserted[i]);
                ++i;
            }
        }
        marked = std::move(next);
    }
    return marked;
}

// The member's bytes after the rewrite: from the first line that begins with
// "Attribute VB_Name" on, each line renamed by the rule; every line followed
// by CR LF. `changed` tells whether any name was found there.
TULVEX_ORACLE inline std::string RewrittenMember(std::string_view bytes, bool* changed = nullptr) {
    constexpr std::string_view kCodePart = "Attribute VB_Name";
    bool codePart = false;
    bool any = false;
    std::string out;
    for (const std::string& line : SplitLines(bytes)) {
        codePart = codePart || line.compare(0, kCodePart.size(), kCodePart) == 0;
        bool hit = false;
        out += codePart ? RenamedLine(line, hit).text : line;
        any = any || hit;
        out += "\r\n";
    }
    if (changed) *changed = any;
    return out;
}

}  // namespace tulvex::test
