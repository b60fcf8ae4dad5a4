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
#include "support/reference_line.h"

namespace {

using namespace tulvex;
using namespace tulvex::fuzz;
using test::kNewReferenceLine;

using test::SplitPieces;

constexpr std::string_view kBom = "\xEF\xBB\xBF";

std::string_view WithoutBom(std::string_view text) { return text.starts_with(kBom) ? text.substr(kBom.size()) : text; }

std::optional<std::string> Rule(const std::string& text, bool allTicked) {
    const std::string lower = test::LowerAscii(text);
    if (lower.find("tulvex2.dll") != std::string::npos) return std::nullopt;
    if (lower.find("reference=") == std::string::npos) return std::nullopt;
    // No old reference line: the text stays, but where it names the old
    // library a missing final line end is supplied.
    if (lower.find("tulvex.dll#") == std::string::npos) {
        const bool open = text.back() != '\r' && text.back() != '\n';
        return lower.find("tulvex.dll") != std::string::npos && open ? text + "\r\n" : text;
    }
    // A byte order mark stays in front of whatever becomes of the first line.
    std::string out(text.starts_with(kBom) ? kBom : std::string_view());
    for (const std::string& line : SplitPieces(WithoutBom(text))) {
        if (test::LowerAscii(line).find("tulvex.dll#") != std::string::npos) {
            out += kNewReferenceLine + "\r\n";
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

    const bool gotNewLine = updated->find(kNewReferenceLine) != std::string::npos;
    if (gotNewLine) {
        // Upgraded once: a second update, whatever is ticked then, leaves it alone.
        FUZZ_CHECK(!UpdatedProjectText(*updated, true) && !UpdatedProjectText(*updated, false),
                   "a second update changed " + Shown(*updated));
    }
    if (test::LowerAscii(text).find("tulvex.dll") == std::string::npos)
        FUZZ_CHECK(*updated == text, "a text without the old library was changed: " + Shown(text));
    if (allTicked) {
        for (const std::string& line : SplitPieces(*updated))
            FUZZ_CHECK(test::LowerAscii(line).find("tulvex.dll#") == std::string::npos,
                       "old reference left: " + Shown(line));
    }
    // Nothing of the old text is lost: its lines are all still there, in
    // order, but for old reference lines that the new one replaced (and a
    // byte order mark, which stays in front of the text).
    const std::vector<std::string> after = SplitPieces(WithoutBom(*updated));
    std::size_t j = 0;
    for (const std::string& line : SplitPieces(WithoutBom(text))) {
        if (allTicked && test::LowerAscii(line).find("tulvex.dll#") != std::string::npos) continue;
        while (j < after.size() && after[j] != line) ++j;
        FUZZ_CHECK(j < after.size(), "line lost: " + Shown(line));
        ++j;
    }
    return 0;
}
