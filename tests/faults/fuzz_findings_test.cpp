// Inputs with which the fuzz targets (fuzz/) found faults, kept as regular
// cases. Each names the fault it found; most were undefined behaviour that a
// plain build does not show, so these cases pay most in a sanitizer build
// (clang, -DTULVEX_SANITIZE=ON).
#include <gtest/gtest.h>

#include "conversion/convert_file.h"
#include "platform/files.h"
#include "support/fake_windows.h"
#include "support/temp_folder.h"

namespace tulvex {
namespace {

using test::FakeWindows;
using test::TempFolder;
using enum ConvertResult;

// The fuzz targets' way to put a text just before the end of the file
// layer's first read block: one long filler line ahead of it, the text
// starting `bytesBeforeEnd` + 1 bytes before the block's end.
std::string Filler(std::size_t bytesBeforeEnd) { return std::string(FileBlock::kSize - bytesBeforeEnd - 2, 'x'); }

// The rewriter's quick test for "tulvex." looked back from each dot with an
// index that wrapped below zero (undefined behaviour, reported by UBSan on
// the first dot of any line), and started its search past the end of lines
// shorter than the name.
TEST(FuzzFindings, RewriterLooksBackFromDotsInsideTheLineOnly) {
    const struct {
        std::string member;
        std::string converted;  // "" when the member stays as it is
    } cases[] = {
        // The input the fuzzer found it with: the first line with a dot.
        {Filler(2) + "\nAttribute VB_Name = \"B\"\r\nTulvex.Init\r\n",
         Filler(2) + "\r\nAttribute VB_Name = \"B\"\r\nTulvex2.Init\r\n"},
        {"Attribute VB_Name = \"M\"\r\n.\r\na.\r\ntulvex\r\nulvex.\r\n.tulvex\r\n", ""},
        {"Attribute VB_Name = \"M\"\r\n.Tulvex.Init\r\nTulvex.Init.\r\n..tulvex.version",
         "Attribute VB_Name = \"M\"\r\n.Tulvex2.Init\r\nTulvex2.Init.\r\n..Tulvex2.Version\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.member.substr(c.member.size() > 200 ? c.member.size() - 200 : 0));
        TempFolder dir;
        dir.write("M.bas", c.member);
        FakeWindows windows;
        EXPECT_EQ(ConvertFile(windows, dir.internal(), "M.bas"), c.converted.empty() ? MemberUnchanged : MemberChanged);
        EXPECT_EQ(dir.read("M.bas"), c.converted.empty() ? c.member : c.converted);
    }
}

}  // namespace
}  // namespace tulvex
