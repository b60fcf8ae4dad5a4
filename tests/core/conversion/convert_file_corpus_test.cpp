#include <gtest/gtest.h>

#include <filesystem>

#include "conversion/convert_file.h"
#include "member_text.h"
#include "platform/paths.h"
#include "support/corpus.h"
#include "support/fake_windows.h"
#include "support/temp_folder.h"

namespace tulvex {
namespace {

namespace fs = std::filesystem;
using test::FakeWindows;
using test::TempFolder;
using enum ConvertResult;

bool IsMemberFile(const fs::path& file) {
    std::string ext = file.extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".frm" || ext == ".bas" || ext == ".cls" || ext == ".ctl";
}

const char* const kOldNames[] = {"tulvex.popup", "tulvex.init", "tulvex.version", "tulvex.tulvexmenustyle"};

// The member with old names in mixed case put at the end of its first line
// (in the designer part, where they must stay), all four at the end of the
// "Attribute VB_Name" line and two at the end of every fifth line after it.
// Line ends are kept as they are.
std::string WithOldNames(const std::string& bytes) {
    bool codePart = false;
    int codeLine = 0;
    return test::EditLines(bytes, [&](const std::string& line, std::size_t lineNumber) {
        if (line.rfind("Attribute VB_Name", 0) == 0) codePart = true;
        std::string out = line;
        const unsigned seed = static_cast<unsigned>(lineNumber);
        // A comment with the name, or the name as the start of a longer word.
        auto append = [&](const char* oldName, unsigned variant, bool inWord) {
            out += inWord ? " " : " ' ";
            out += test::MixedCase(oldName, variant);
            if (inWord) out += 'x';
        };
        if (codePart && codeLine == 0) {
            for (const char* oldName : kOldNames) append(oldName, seed, false);
        } else if (lineNumber == 0 || (codePart && codeLine % 5 == 0)) {
            append(kOldNames[lineNumber % 4], seed, false);
            if (codePart) append(kOldNames[(lineNumber + 2) % 4], seed + 1, true);
        }
        if (codePart) ++codeLine;
        return out;
    });
}

TEST(ConvertFileCorpus, RealMembersConvertToTheExpectedBytes) {
    TULVEX_REQUIRE_CORPUS();
    TempFolder dir;
    test::CopyCorpus(dir.path() / "corpus");
    int members = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path() / "corpus")) {
        if (!entry.is_regular_file() || !IsMemberFile(entry.path())) continue;
        const fs::path file = entry.path();
        SCOPED_TRACE(fs::relative(file, dir.path()).string());
        ++members;
        const std::string folder = InternalPath(file.parent_path().string()) + "\\";
        const std::string name = file.filename().string();
        const std::string original = test::ReadBytes(file);

        {
            FakeWindows windows;
            EXPECT_EQ(ConvertFile(windows, folder, name), MemberUnchanged);
            EXPECT_TRUE(test::ReadBytes(file) == original) << "an untouched member changed";
        }

        const std::string withNames = WithOldNames(original);
        bool changed = false;
        const std::string expected = test::RewrittenMember(withNames, &changed);
        ASSERT_TRUE(changed);
        test::WriteBytes(file, withNames);
        FakeWindows windows;
        EXPECT_EQ(ConvertFile(windows, folder, name), MemberChanged);
        const std::string result = test::ReadBytes(file);
        EXPECT_TRUE(result == expected) << "converted member differs from the expected bytes";
        EXPECT_NE(result.find("Tulvex2.TulvexMenuStyle"), std::string::npos);
        EXPECT_FALSE(fs::exists(file.parent_path() / "~form.tmp"));
    }
    EXPECT_GE(members, 20);
}

}  // namespace
}  // namespace tulvex
