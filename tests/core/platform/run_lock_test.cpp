#include "platform/run_lock.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_folder.h"

namespace tulvex {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

TEST(RunLock, TheTokenIs128RandomBitsInHex) {
    const std::string& token = RunToken();
    ASSERT_EQ(token.size(), 32u);
    for (const char c : token) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << token;
    EXPECT_EQ(&RunToken(), &token);
    EXPECT_NE(token, std::string(32, '0'));
}

TEST(RunLock, ARunHasEndedOnlyWhenNothingHoldsItsLock) {
    HoldRunLock();
    EXPECT_FALSE(RunHasEnded(RunToken()));
    const std::string other = std::string(24, '7') + "feedbeef";
    EXPECT_TRUE(RunHasEnded(other));
    {
        const auto held = RunLock::take(other);
        ASSERT_NE(held, nullptr);
        EXPECT_EQ(RunLock::take(other), nullptr);
        EXPECT_FALSE(RunHasEnded(other));
    }
    // Asking takes the lock for a moment and lets it go again.
    EXPECT_TRUE(RunHasEnded(other));
    EXPECT_TRUE(RunHasEnded(other));
}

// One project meets one lock whatever its name; another project, even in the
// same folder, has its own.
TEST(ProjectLock, OneLockPerProjectWhateverItsName) {
    TempFolder dir;
    dir.write("Demo.vbp", "Type=Exe\r\n");
    dir.write("Other.vbp", "Type=Exe\r\n");
    fs::create_directory(dir.path() / "Sub");
    const auto held = ProjectLock::tryTake(dir.internal("Demo.vbp"));
    ASSERT_NE(held, nullptr);
    const struct {
        const char* what;
        std::string path;
        bool same;
    } cases[] = {
        {"the same text", dir.internal("Demo.vbp"), true},
        {"another letter case", dir.internal("demo.VBP"), true},
        {"a detour through a sub-folder", dir.internal("Sub\\..\\Demo.vbp"), true},
        {"another project in the folder", dir.internal("Other.vbp"), false},
        {"a project that does not exist yet", dir.internal("New.vbp"), false},
        {"a path that names nothing here", "Q:\\Nowhere\\Demo.vbp", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto again = ProjectLock::tryTake(c.path);
        EXPECT_EQ(again == nullptr, c.same);
    }
#ifndef _WIN32
    fs::create_directory_symlink(dir.path(), dir.path() / "Link");
    fs::create_symlink("Demo.vbp", dir.path() / "Alias.vbp");
    EXPECT_EQ(ProjectLock::tryTake(dir.internal("Link\\Demo.vbp")), nullptr);
    EXPECT_EQ(ProjectLock::tryTake(dir.internal("Alias.vbp")), nullptr);
    // Where the name lookup cannot settle the letter case (a second file
    // beside it differs only in case), the lock still takes the two for one
    // project: they share a "_Backup" folder, as on a case-insensitive mount.
    dir.write("DEMO.VBP", "Type=Exe\r\n");
    EXPECT_EQ(ProjectLock::tryTake(dir.internal("DEMO.VBP")), nullptr);
#endif
}

// A hard link to the project file under another name (in the same folder or
// another) lists the same members: it meets the same lock, also once a run
// has replaced the file under the name it took the lock with. A copy of the
// file is another project.
TEST(ProjectLock, AHardLinkToTheProjectFileMeetsTheSameLock) {
    TempFolder dir;
    dir.write("Demo.vbp", "Type=Exe\r\n");
    dir.write("Copy.vbp", "Type=Exe\r\n");
    fs::create_directory(dir.path() / "Sub");
    std::error_code ec;
    fs::create_hard_link(dir.path() / "Demo.vbp", dir.path() / "Hard.vbp", ec);
    if (!ec) fs::create_hard_link(dir.path() / "Demo.vbp", dir.path() / "Sub" / "Other.vbp", ec);
    if (ec) GTEST_SKIP() << "keine harten Verknüpfungen hier: " << ec.message();
    const struct {
        const char* holder;
        const char* other;
        bool same;
    } cases[] = {
        {"Demo.vbp", "Hard.vbp", true},
        {"Hard.vbp", "Demo.vbp", true},
        {"Demo.vbp", "Sub\\Other.vbp", true},
        {"Demo.vbp", "Copy.vbp", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.holder) + " and " + c.other);
        const auto held = ProjectLock::tryTake(dir.internal(c.holder));
        ASSERT_NE(held, nullptr);
        EXPECT_EQ(ProjectLock::tryTake(dir.internal(c.other)) == nullptr, c.same);
    }
    // The holder's run replaces the file: its name is a new file now, while
    // the hard link keeps the old one. Both stay locked.
    const auto held = ProjectLock::tryTake(dir.internal("Demo.vbp"));
    ASSERT_NE(held, nullptr);
    dir.write("Demo.new", "Type=Exe\r\nReference=new\r\n");
    fs::rename(dir.path() / "Demo.new", dir.path() / "Demo.vbp");
    EXPECT_EQ(ProjectLock::tryTake(dir.internal("Demo.vbp")), nullptr);
    EXPECT_EQ(ProjectLock::tryTake(dir.internal("Hard.vbp")), nullptr);
}

TEST(ProjectLock, ALockGoesWithItsHolder) {
    TempFolder dir;
    dir.write("Demo.vbp", "Type=Exe\r\n");
    {
        const auto held = ProjectLock::tryTake(dir.internal("Demo.vbp"));
        ASSERT_NE(held, nullptr);
    }
    EXPECT_NE(ProjectLock::tryTake(dir.internal("Demo.vbp")), nullptr);
    // Nothing of the lock is in the folder.
    const auto held = ProjectLock::tryTake(dir.internal("Demo.vbp"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 1);
}

}  // namespace
}  // namespace tulvex
