// Behaviour of the Windows file layer that POSIX has no counterpart for.
#include <gtest/gtest.h>

#include "platform/windows_api.h"

#include <thread>

#include "platform/file_system.h"
#include "platform/files.h"
#include "platform/run_error.h"
#include "support/error_of.h"
#include "platform/wide_text.h"
#include "support/temp_folder.h"

namespace tulvex {
namespace {

using test::TempFolder;

using test::ErrorOf;

TEST(Windows, DriveLetterPathsAreRealPaths) {
    TempFolder dir;
    dir.write("Form1.frm", "abc");
    const std::string path = dir.internal("Form1.frm");
    // Stops the test if the temporary folder is not on a drive letter, for instance on a network
    // path, since the checks below would then prove nothing about such paths.
    ASSERT_EQ(path[1], ':') << path;
    EXPECT_EQ(FileLength(path), 3u);
    EXPECT_EQ(FirstMatch(dir.internal("*.*")), "Form1.frm");
}

TEST(Windows, NonAsciiNamesGoThroughTheWideApi) {
    TempFolder dir;
    const std::string name = dir.internal("Men\xC3\xBC \xE2\x82\xAC.frm");  // "Menü €.frm" in UTF-8
    ReplaceFileContent(name, "x");
    EXPECT_EQ(FileLength(name), 1u);
    // The listing has to turn the system's wide name back into the same UTF-8 bytes that created
    // the file.
    EXPECT_EQ(FirstMatch(dir.internal("Men*")), "Men\xC3\xBC \xE2\x82\xAC.frm");
}

TEST(Windows, TheReadOnlyAttributeRefusesDeleteAndReplace) {
    TempFolder dir;
    dir.write("ro.frm", "keep");
    dir.write("new.frm", "new");
    const std::string ro = dir.internal("ro.frm");
    ASSERT_TRUE(::SetFileAttributesW(Utf8ToWide(ro).c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_TRUE(Files().isReadOnly(ro));
    EXPECT_EQ(ErrorOf([&] { DeleteFile(ro); }), err::PathFileAccess);
    EXPECT_EQ(ErrorOf([&] { Files().replaceFile(dir.internal("new.frm"), ro); }), err::PathFileAccess);
    ::SetFileAttributesW(Utf8ToWide(ro).c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(dir.read("ro.frm"), "keep");
}

TEST(Windows, HiddenAndSystemFilesAreNoMatch) {
    TempFolder dir;
    dir.write("hidden.frm", "x");
    dir.write("system.frm", "x");
    ::SetFileAttributesW(Utf8ToWide(dir.internal("hidden.frm")).c_str(), FILE_ATTRIBUTE_HIDDEN);
    ::SetFileAttributesW(Utf8ToWide(dir.internal("system.frm")).c_str(), FILE_ATTRIBUTE_SYSTEM);
    EXPECT_EQ(FirstMatch(dir.internal("*.*")), "");
    dir.write("plain.frm", "x");
    // Shows that the pattern does match in this folder, so the empty result before came from the
    // attributes.
    EXPECT_EQ(FirstMatch(dir.internal("*.*")), "plain.frm");
}

// Opens the file with share mode 0, so other attempts to open it fail until the handle is closed.
// The caller owns the handle and gets INVALID_HANDLE_VALUE on failure.
HANDLE HoldOpen(const std::string& path) {
    return ::CreateFileW(Utf8ToWide(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
}

TEST(Windows, AReplaceWaitsBrieflyForAFileHeldOpen) {
    TempFolder dir;
    dir.write("member.frm", "old");
    const std::string member = dir.internal("member.frm");
    const HANDLE held = HoldOpen(member);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // The thread closes the handle after 200 ms, so the test must not close it again. The
    // replacement below starts while the file is still held and has to outlast that time.
    std::thread release([held] {
        ::Sleep(200);
        ::CloseHandle(held);
    });
    // An exception is caught here so that the join is still reached; destroying a thread that was
    // not joined would end the whole test program.
    EXPECT_NO_THROW(ReplaceFileContent(member, "new"));
    release.join();
    EXPECT_EQ(dir.read("member.frm"), "new");
}

TEST(Windows, AFileHeldOpenForLongIsAClearError) {
    TempFolder dir;
    dir.write("member.frm", "old");
    const std::string member = dir.internal("member.frm");
    const HANDLE held = HoldOpen(member);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // The handle stays open during the whole call, so the waiting has to give up by itself. The
    // error differs from the PathFileAccess of a read-only file.
    EXPECT_EQ(ErrorOf([&] { ReplaceFileContent(member, "new"); }), err::PermissionDenied);
    ::CloseHandle(held);
    EXPECT_EQ(dir.read("member.frm"), "old");
    EXPECT_EQ(FirstMatch(dir.internal("*.*")), "member.frm");  // no temporary file left
}

}  // namespace
}  // namespace tulvex
