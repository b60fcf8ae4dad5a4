// The project file reader: every line through MemberEntryOfLine, held against
// the member line rules written out plainly, and the whole input read from a
// file by ReadProjectMembers, which must give the same entries line by line.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "project/project_reader.h"
#include "fuzz_support.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "platform/run_error.h"

namespace {

using namespace tulvex;
using namespace tulvex::fuzz;

bool StartsWith(const std::string& line, std::string_view prefix) {
    return line.compare(0, prefix.size(), prefix) == 0;
}

// The raw entry of a member line, before its spaces are trimmed and its bytes
// decoded; nothing for any other line.
std::optional<std::string> RawEntry(const std::string& line) {
    if (StartsWith(line, "Form=")) return line.substr(5);
    if (StartsWith(line, "UserControl=")) return line.substr(12);
    if (StartsWith(line, "Module=") || StartsWith(line, "Class=")) {
        const std::size_t p = line.find("; ");
        // Without "; " the entry starts at the line's second character.
        return p == std::string::npos ? line.substr(1) : line.substr(p + 2);
    }
    return std::nullopt;
}

std::string TrimSpaces(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool IsUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : 99;
        if (extra == 99 || i + extra >= text.size()) return false;
        for (std::size_t k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        i += extra + 1;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string content = FileContent(data, size);
    std::vector<std::string> expected;
    for (const std::string& line : test::SplitLines(content)) {
        std::string entry = "(untouched)";
        const bool member = MemberEntryOfLine(line, entry);
        const std::optional<std::string> raw = RawEntry(line);
        FUZZ_CHECK(member == raw.has_value(), "member line or not: " + Shown(line));
        if (!raw) {
            FUZZ_CHECK(entry == "(untouched)", "an entry was written for a line that is no member line");
            continue;
        }
        const std::string trimmed = TrimSpaces(*raw);
        FUZZ_CHECK(IsUtf8(entry), "the entry is no UTF-8: " + Shown(entry));
        // Every byte of the code page round-trips, so the entry names exactly these bytes.
        FUZZ_CHECK(Utf8ToCp1252(entry) == trimmed, "entry " + Shown(entry) + " of line " + Shown(line));
        expected.push_back(entry);
    }

    const auto file = ScratchFolder() / "Fuzz.vbp";
    WriteFile(file, content);
    ProjectMembers members;
    try {
        members = ReadProjectMembers(InternalPath(file.string()));
    } catch (const RunError& error) {
        Trap("reading the project file failed: " + std::to_string(error.number()));
    }
    FUZZ_CHECK(members.folder == InternalPath(ScratchFolder().string()) + "\\", "project folder " + members.folder);
    FUZZ_CHECK(members.entries == expected, "the file gave other entries than its lines");
    return 0;
}
