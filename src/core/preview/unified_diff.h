#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tulvex {

// One line of a text: CR LF, a lone LF and a lone CR each end a line, as
// the file layer reads them. Only the last line can lack its end.
struct TextLine {
    std::string_view text;
    bool ended = true;

    bool operator==(const TextLine&) const = default;
};

std::vector<TextLine> SplitLines(std::string_view text);

// How the text's lines end: "CR LF", "LF", "CR", "gemischt" (mixed), or ""
// when no line ends at all.
std::string LineEndStyle(std::string_view text);

// A unified diff of two texts ("--- LABEL", "+++ LABEL", hunks with
// `context` lines of context, "\ No newline at end of file" where a last
// line has no end); line ends are compared by whether a line has one, not by
// their kind (see LineEndStyle). Each shown line passes through `decode`
// (the identity when empty). Equal texts give "".
std::string UnifiedDiff(std::string_view before, std::string_view after, const std::string& fromLabel,
                        const std::string& toLabel, const std::function<std::string(std::string_view)>& decode = {},
                        int context = 3);

}  // namespace tulvex
