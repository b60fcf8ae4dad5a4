// The source rewriter's line handling. Each line of the input goes through
// OldNameRenamer, and the whole input, as a member file, through ConvertFile;
// both are held against the renaming rule written out plainly, byte by byte.
// Besides, no old name may be left in a renamed line in text that the line
// brought with it: only where a new name meets its neighbours can the letters
// of an old name still show (as in "tulvex.initulvex.init", whose two names
// share a "t", and only the first can be replaced).
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iterator>

#include "conversion/abort_requested.h"
#include "conversion/convert_file.h"
#include "conversion/old_name_renamer.h"
#include "fuzz_support.h"
#include "platform/paths.h"
#include "quiet_windows.h"

namespace {

using namespace tulvex;
using namespace tulvex::fuzz;

// A line and, for each of its bytes, whether a replacement wrote it.
struct Marked {
    std::string text;
    std::vector<bool> inserted;
};

FUZZ_REFERENCE bool NameAt(const std::string& text, std::size_t at, std::string_view lowerName) {
    if (at + lowerName.size() > text.size()) return false;
    for (std::size_t k = 0; k < lowerName.size(); ++k) {
        char c = text[at + k];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        if (c != lowerName[k]) return false;
    }
    return true;
}

// Every occurrence in any letter case, left to right, without overlap.
FUZZ_REFERENCE Marked ReplaceAll(const Marked& line, std::string_view oldName, std::string_view newName) {
    Marked out;
    for (std::size_t i = 0; i < line.text.size();) {
        if (NameAt(line.text, i, oldName)) {
            out.text += newName;
            out.inserted.insert(out.inserted.end(), newName.size(), true);
            i += oldName.size();
        } else {
            out.text += line.text[i];
            out.inserted.push_back(line.inserted[i]);
            ++i;
        }
    }
    return out;
}

// The rule: each old name tested once, in table order, in the line as the
// earlier ones left it; a hit replaces every occurrence.
FUZZ_REFERENCE Marked Rename(const std::string& line, bool& hit) {
    Marked marked{line, std::vector<bool>(line.size(), false)};
    std::string lower = Lower(line);
    hit = false;
    for (std::size_t i = 0; i < OldNames.size(); ++i) {
        if (lower.find(OldNames[i]) == std::string::npos) continue;
        marked = ReplaceAll(marked, OldNames[i], NewNames[i]);
        lower = Lower(marked.text);
        hit = true;
    }
    return marked;
}

FUZZ_REFERENCE void CheckNoOldNameLeft(const Marked& renamed) {
    // Every old name begins so; most lines (the long filler line among them) hold none.
    if (Lower(renamed.text).find("tulvex.") == std::string::npos) return;
    for (std::size_t at = 0; at < renamed.text.size(); ++at) {
        for (const auto name : OldNames) {
            if (!NameAt(renamed.text, at, name)) continue;
            bool touchesNewName = false;
            for (std::size_t k = at; k < at + name.size(); ++k) touchesNewName = touchesNewName || renamed.inserted[k];
            FUZZ_CHECK(touchesNewName, "old name left in " + Shown(renamed.text));
        }
    }
}

bool StartsCodePart(const std::string& line) { return line.compare(0, kCodePartMarker.size(), kCodePartMarker) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string content = FileContent(data, size);

    // Line by line, the renamer against the rule; and the member as the
    // rewriter must leave it.
    OldNameRenamer renamer;
    bool codePart = false;
    bool changed = false;
    std::string expected;
    for (const std::string& line : ReadLines(content)) {
        bool hit = false;
        const Marked renamed = Rename(line, hit);
        const std::string* got = renamer.rename(line);
        FUZZ_CHECK(hit == (got != nullptr), "renamer hit or not: " + Shown(line));
        if (got) FUZZ_CHECK(*got == renamed.text, "renamer gave " + Shown(*got) + " for " + Shown(line));
        CheckNoOldNameLeft(renamed);

        codePart = codePart || StartsCodePart(line);
        const bool rename = codePart && hit;
        changed = changed || rename;
        expected += rename ? renamed.text : line;
        expected += "\r\n";
    }

    // The whole member through the rewriter, as a file.
    const auto folder = ScratchFolder();
    const auto member = folder / "Fuzz.bas";
    WriteFile(member, content);
    QuietWindows windows;
    Module1::SetAbortRequested(false);
    const ConvertResult result = ConvertFile(windows, InternalPath(folder.string()) + "\\", "Fuzz.bas");
    FUZZ_CHECK(result == (changed ? ConvertResult::MemberChanged : ConvertResult::MemberUnchanged),
               "result " + std::to_string(static_cast<int>(result)));
    const std::string now = ReadFile(member);
    // An unchanged member is never written; a changed one ends every line in CR LF.
    FUZZ_CHECK(now == (changed ? expected : content), "rewritten member differs from the rule");
    // Nothing but the member in its folder: no temporary file left behind.
    FUZZ_CHECK(std::distance(std::filesystem::directory_iterator(folder), {}) == 1, "temporary file left behind");
    return 0;
}
