#include "platform/paths.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/run_error.h"

#include <chrono>
#include "support/platform_skips.h"
#include "support/temp_folder.h"

namespace tulvex {
namespace {

using test::TempFolder;

TEST(Paths, FolderAndNameSplitAtTheLastBackslash) {
    EXPECT_EQ(FolderOf("C:\\Work\\Demo\\Demo.vbp"), "C:\\Work\\Demo\\");
    EXPECT_EQ(NameOf("C:\\Work\\Demo\\Demo.vbp"), "Demo.vbp");
    EXPECT_EQ(FolderOf("Demo.vbp"), "");
    EXPECT_EQ(NameOf("Demo.vbp"), "Demo.vbp");
}

TEST(Paths, NativeAndInternalPathsConvert) {
    TULVEX_POSIX_ONLY();
    EXPECT_EQ(InternalPath("/home/u/Demo/Demo.vbp"), "\\home\\u\\Demo\\Demo.vbp");
    EXPECT_EQ(NativePath("\\home\\u\\Demo\\Demo.vbp").string(), "/home/u/Demo/Demo.vbp");
    EXPECT_EQ(NativePath("Lib\\..\\x.bas").string(), "Lib/../x.bas");
}

TEST(Paths, NamesAreLookedUpIgnoringCaseWhenTheExactOneIsMissing) {
    TULVEX_POSIX_ONLY();
    TempFolder dir;
    dir.write("Forms/Main.frm", "main");
    dir.write("Forms/Sub/Deep.bas", "deep");
    EXPECT_EQ(ReadWholeFile(dir.internal("FORMS\\main.FRM")), "main");
    EXPECT_EQ(ReadWholeFile(dir.internal("forms\\SUB\\deep.bas")), "deep");
    // A new file in a folder written in another case lands in the existing folder.
    CopyFile(dir.internal("forms\\main.frm"), dir.internal("FORMS\\copy.frm"));
    EXPECT_EQ(dir.read("Forms/copy.frm"), "main");
}

TEST(Paths, TheExactNameWinsThenTheFirstInByteOrder) {
    TULVEX_POSIX_ONLY();
    TempFolder dir;
    dir.write("a.bas", "lower");
    dir.write("A.bas", "upper");
    dir.write("A.BAS", "both");
    EXPECT_EQ(ReadWholeFile(dir.internal("a.bas")), "lower");
    EXPECT_EQ(ReadWholeFile(dir.internal("A.BAS")), "both");
    EXPECT_EQ(ReadWholeFile(dir.internal("a.BAS")), "both");  // "A.BAS" < "A.bas" < "a.bas"
}

// Lookups ignoring case remember a folder's names; what this program and
// others create and remove afterwards must still be seen.
TEST(Paths, RememberedFolderNamesFollowEveryChange) {
    TULVEX_POSIX_ONLY();
    TempFolder dir;
    dir.write("Main.frm", "main");
    // A folder last changed a while ago: its listing is kept.
    const auto settle = [&] {
        std::filesystem::last_write_time(dir.path(),
                                         std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    };
    settle();
    EXPECT_EQ(ReadWholeFile(dir.internal("MAIN.frm")), "main");
    EXPECT_THROW(ReadWholeFile(dir.internal("other.bas")), RunError);
    // Answered from the remembered names now.
    EXPECT_FALSE(LookUpNativePath(dir.internal("MAIN.frm")).missing);
    EXPECT_EQ(LookUpNativePath(dir.internal("MAIN.frm")).path, dir.path() / "Main.frm");
    EXPECT_TRUE(LookUpNativePath(dir.internal("other.bas")).missing);
    EXPECT_TRUE(Files().isFile(dir.internal("main.FRM")));
    EXPECT_FALSE(Files().isFile(dir.internal("other.bas")));

    dir.write("Other.BAS", "other");  // by another program
    EXPECT_TRUE(Files().isFile(dir.internal("other.bas")));
    EXPECT_EQ(ReadWholeFile(dir.internal("other.bas")), "other");
    settle();
    EXPECT_EQ(ReadWholeFile(dir.internal("OTHER.bas")), "other");

    ReplaceFileContent(dir.internal("New.frm"), "new");  // by us
    EXPECT_EQ(ReadWholeFile(dir.internal("NEW.FRM")), "new");
    Files().replaceFile(dir.internal("new.frm"), dir.internal("Moved.frm"));
    EXPECT_FALSE(Files().isFile(dir.internal("NEW.frm")));
    EXPECT_EQ(ReadWholeFile(dir.internal("MOVED.frm")), "new");
    DeleteFile(dir.internal("moved.frm"));
    EXPECT_THROW(ReadWholeFile(dir.internal("Moved.frm")), RunError);
    EXPECT_FALSE(Files().isFile(dir.internal("Moved.frm")));
    EXPECT_EQ(ReadWholeFile(dir.internal("main.FRM")), "main");
}

}  // namespace
}  // namespace tulvex
