/*
 * Checks how internal paths, written with backslashes, are split, turned into native ones and
 * looked up on disk. The lookup tests write files under one spelling, then read or copy them
 * through another, and each file's content tells which spelling was found.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "support/platform_skips.h"
#include "support/temp_folder.h"

namespace tulvex {
namespace {

using test::TempFolder;

// The folder keeps its closing backslash, so folder and name joined give the whole path again; a
// bare name has an empty folder.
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
    // The parent step is kept as written, not resolved to x.bas.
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
    // Three names that differ in case alone need a file system that keeps them apart.
    dir.write("a.bas", "lower");
    dir.write("A.bas", "upper");
    dir.write("A.BAS", "both");
    EXPECT_EQ(ReadWholeFile(dir.internal("a.bas")), "lower");
    EXPECT_EQ(ReadWholeFile(dir.internal("A.BAS")), "both");
    EXPECT_EQ(ReadWholeFile(dir.internal("a.BAS")), "both");  // "A.BAS" < "A.bas" < "a.bas"
}

}  // namespace
}  // namespace tulvex
