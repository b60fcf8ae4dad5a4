// The source rewriter's line handling. Each line of the input goes through
// OldNameRenamer, and the whole input, as a member file, through ConvertFile;
// both are held against the renaming rule written out plainly, byte by byte.
// Besides, no old name may be left in a renamed line in text that the line
// brought with it: only where a new name meets its neighbours can the letters
// of an old name still show (as in "tulvex.initulvex.init", whose two names
// share a "t", and only the first can be replaced).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iterator>

#include "conversion/abort_requested.h"
#include "conversion/convert_file.h"
#include "conversion/old_name_renamer.h"
#include "fuzz_support.h"
#include "platform/paths.h"
#include "conversion/quiet_windows.h"

namespace {

using namespace tulvex;
using namespace tulvex::fuzz;

TULVEX_ORACLE void CheckNoOldNameLeft(const test::MarkedLine& renamed) {
    // Every old name begins so; most lines (the long filler line among them) hold none.
    if (test::LowerAscii(renamed.text).find("tulvex.") == std::string::npos) return;
    for (std::size_t at = 0; at < renamed.text.size(); ++at) {
        for (const auto& rename : test::kOracleRenames) {
            if (!test::OldNameAt(renamed.text, at, rename.oldName)) continue;
            bool touchesNewName = false;
            for (std::size_t k = at; k < at + rename.oldName.size(); ++k)
                touchesNewName = touchesNewName || renamed.inserted[k];
            FUZZ_CHECK(touchesNewName, "old name left in " + Shown(renamed.text));
        }
    }
}

// The windows around the rewriter: no message box is ever expected, since
// nothing in a member's text may fail.
class TrappingWindows final : public QuietWindows {
public:
    MsgAnswer messageBox(const MessageBoxRequest& request) override { Trap("message box: " + Shown(request.text)); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string content = FileContent(data, size);

    // Line by line, the renamer against the rule.
    OldNameRenamer renamer;
    for (const std::string& line : test::SplitLines(content)) {
        bool hit = false;
        const test::MarkedLine renamed = test::RenamedLine(line, hit);
        const std::string* got = renamer.rename(line);
        FUZZ_CHECK(hit == (got != nullptr), "renamer hit or not: " + Shown(line));
        if (got) FUZZ_CHECK(*got == renamed.text, "renamer gave " + Shown(*got) + " for " + Shown(line));
        CheckNoOldNameLeft(renamed);
    }
    // The member as the rewriter must leave it.
    bool changed = false;
    const std::string expected = test::RewrittenMember(content, &changed);

    // The whole member through the rewriter, as a file.
    const auto folder = ScratchFolder();
    const auto member = folder / "Fuzz.bas";
    WriteFile(member, content);
    TrappingWindows windows;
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
