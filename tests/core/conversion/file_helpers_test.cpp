/*
 * Checks three file-system helpers, FileExists, CreateFolder and FolderHasFiles, against the real
 * disk: a failing path may show only as false or as an unchanged folder, not as an exception.
 * Except for the last test, each builds its own TempFolder, fills it, and passes the helpers
 * backslash paths made from names inside it. The tables run under SCOPED_TRACE, so a failure names
 * the path it came from.
 */
#include "conversion/file_helpers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "support/temp_folder.h"

namespace tulvex {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

// Every path below the folder, to show that a failed call changed nothing.
std::set<std::string> Listing(const fs::path& root) {
    // A set is sorted, so two listings compare equal whatever order the directory iterator
    // delivers, which the standard leaves open. It holds names only, not contents.
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        names.insert(fs::relative(entry.path(), root).string());
    return names;
}

TEST(FileExists, AnswersWithoutRaising) {
    TempFolder dir;
    dir.write("Form1.frm", "x");
    dir.write("empty.bas", "");
    dir.write("ro.cls", "x");
    test::MakeReadOnly(dir.path() / "ro.cls");
    fs::create_directory(dir.path() / "sub");
    const struct {
        std::string path;
        bool expected;
    } cases[] = {
        {dir.internal("Form1.frm"), true},
        {dir.internal("FORM1.FRM"), true},  // names from Windows projects come in any case
        {dir.internal("empty.bas"), true},
        {dir.internal("ro.cls"), true},
        {dir.internal("missing.frm"), false},
        {dir.internal("nofolder\\Form1.frm"), false},
        {dir.internal("sub"), false},
        {"", false},
#ifndef _WIN32
        // Names that only Windows resolves.
        {"C:\\Windows\\win.ini", false},
        {"\\\\server\\share\\Form1.frm", false},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Starts as the wrong answer: if the call throws, the assignment is skipped and the
        // comparison below fails as well.
        bool answer = !c.expected;
        EXPECT_NO_THROW(answer = FileExists(c.path));
        EXPECT_EQ(answer, c.expected);
    }
}

TEST(CreateFolder, MakesTheBackupFolderOneLevelDeep) {
    TempFolder dir;
    CreateFolder(dir.internal("_Backup\\"));
    EXPECT_TRUE(fs::is_directory(dir.path() / "_Backup"));
    CreateFolder(dir.internal("Forms"));  // without the trailing backslash as well
    EXPECT_TRUE(fs::is_directory(dir.path() / "Forms"));
}

TEST(CreateFolder, FailuresChangeNothingAndStayQuiet) {
    TempFolder dir;
    dir.write("_Backup/kept.frm", "old copy");
    dir.write("file.frm", "x");
    // Taken after the setup writes, so that only what the calls below do can make a difference.
    const auto before = Listing(dir.path());
    const std::string cases[] = {
        dir.internal("_Backup\\"),  // exists already
        dir.internal("_Backup"),
        dir.internal("missing\\_Backup\\"),  // parent missing: not made level by level
        dir.internal("file.frm\\"),          // a file stands there
        "C:\\",                              // root of a drive
        "C:",                                // bare drive
        "\\",                                // reduced to the empty path
        "",
#ifndef _WIN32
        "\\\\server\\share\\_Backup\\",
#endif
    };
    for (const auto& path : cases) {
        SCOPED_TRACE(path);
        EXPECT_NO_THROW(CreateFolder(path));
    }
    // Compared once after all cases, so a folder left by one of them shows here without its path.
    // Overwritten contents would not alter the listing, hence the two reads that follow.
    EXPECT_EQ(Listing(dir.path()), before);
    EXPECT_EQ(dir.read("_Backup/kept.frm"), "old copy");
    EXPECT_EQ(dir.read("file.frm"), "x");
}

TEST(FolderHasFiles, CountsOrdinaryVisibleFilesOnly) {
    TempFolder dir;
    fs::create_directories(dir.path() / "empty");
    fs::create_directories(dir.path() / "folders" / "sub");
    dir.write("folders/sub/deep.frm", "x");  // a file in a sub-folder does not count
    dir.write("hidden/.form.frm", "x");
    dir.write("files/Form1.frm", "x");
    dir.write("noext/README", "x");
    dir.write("file.frm", "x");
    const struct {
        std::string folder;
        bool expected;
    } cases[] = {
        {"files", true},    {"noext", true},    {"empty", false},
        {"folders", false}, {"missing", false}, {"file.frm", false},
#ifndef _WIN32
        {"hidden", false},  // a leading dot hides a file here only
#endif
    };
    for (const auto& c : cases) {
        // Each folder is asked for with and without a trailing backslash, and both spellings must
        // give the same answer; for "file.frm" that is false either way.
        for (const char* ending : {"", "\\"}) {
            const std::string path = dir.internal(c.folder) + ending;
            SCOPED_TRACE(path);
            bool answer = !c.expected;
            EXPECT_NO_THROW(answer = FolderHasFiles(path));
            EXPECT_EQ(answer, c.expected);
        }
    }
}

TEST(FolderHasFiles, PathsThatNameNothingGiveFalse) {
#ifdef _WIN32
    // GTEST_SKIP returns from the test body, so the loop below does not run on Windows.
    GTEST_SKIP() << "drive letters and network paths name real places on Windows";
#endif
    for (const std::string path : {"C:\\_Backup\\", "C:", "\\\\server\\share\\_Backup"}) {
        SCOPED_TRACE(path);
        // Every path here expects false, so true is the start value that a skipped assignment
        // would expose.
        bool answer = true;
        EXPECT_NO_THROW(answer = FolderHasFiles(path));
        EXPECT_FALSE(answer);
    }
}

}  // namespace
}  // namespace tulvex
