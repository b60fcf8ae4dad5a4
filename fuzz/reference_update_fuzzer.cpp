// The project reference update: UpdatedProjectText held against its rule
// written out plainly, and its properties checked on their own: a text that
// got the new reference is left alone by a second update, a text without the
// old library keeps its lines, and with every member converted no old
// reference line is left. The first input byte says whether all are ticked.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "project/project_reference.h"
#include "fuzz_support.h"

namespace {

using namespace tulvex;
using namespace tulvex::fuzz;

// Pieces between line ends (CR LF, lone LF, lone CR), empty ones kept: a text
// that ends in a line end has an empty last piece.
std::vector<std::string> Pieces(std::string_view text) {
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

std::optional<std::string> Rule(const std::string& text, bool allTicked) {
    const std::string lower = Lower(text);
    if (lower.find("tulvex2.dll") != std::string::npos) return std::nullopt;
    if (lower.find("reference=") == std::string::npos) return std::nullopt;
    if (lower.find("tulvex.dll") == std::string::npos) return text;
    std::string out;
    for (const std::string& line : Pieces(text)) {
        if (Lower(line).find("tulvex.dll#") != std::string::npos) {
            out += std::string(kTulvex2ReferenceLine) + "\r\n";
            if (allTicked) continue;
        }
        out += line + "\r\n";
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool allTicked = (data[0] & 1) != 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    const std::optional<std::string> updated = UpdatedProjectText(text, allTicked);
    const std::optional<std::string> rule = Rule(text, allTicked);
    FUZZ_CHECK(updated.has_value() == rule.has_value(), "updated or left alone: " + Shown(text));
    if (!updated) return 0;
    FUZZ_CHECK(*updated == *rule, "updated text " + Shown(*updated) + " of " + Shown(text));

    const bool gotNewLine = updated->find(kTulvex2ReferenceLine) != std::string::npos;
    if (gotNewLine) {
        // Upgraded once: a second update, whatever is ticked then, leaves it alone.
        FUZZ_CHECK(!UpdatedProjectText(*updated, true) && !UpdatedProjectText(*updated, false),
               "a second update changed " + Shown(*updated));
    }
    if (Lower(text).find("tulvex.dll") == std::string::npos)
        FUZZ_CHECK(*updated == text, "a text without the old library was changed: " + Shown(text));
    if (allTicked) {
        for (const std::string& line : Pieces(*updated))
            FUZZ_CHECK(Lower(line).find("tulvex.dll#") == std::string::npos, "old reference left: " + Shown(line));
    }
    // Nothing of the old text is lost: its lines are all still there, in
    // order, but for old reference lines that the new one replaced.
    const std::vector<std::string> after = Pieces(*updated);
    std::size_t j = 0;
    for (const std::string& line : Pieces(text)) {
        if (allTicked && Lower(line).find("tulvex.dll#") != std::string::npos) continue;
        while (j < after.size() && after[j] != line) ++j;
        FUZZ_CHECK(j < after.size(), "line lost: " + Shown(line));
        ++j;
    }
    return 0;
}
