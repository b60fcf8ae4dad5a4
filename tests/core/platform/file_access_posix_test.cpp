// What the file layer does with things that are not ordinary files, with
// owners and modes, and with folders it may write to but not read: the
// kernel's own answers, no test seam. Owners can only be handed to other
// users by root; those cases skip otherwise. Where a case needs an ordinary
// user, it runs in a child process that gives up root first.
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platform/file_system.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/run_error.h"
#include "support/error_of.h"
#include "support/file_access.h"
#include "support/temp_folder.h"

namespace tulvex {
namespace {

namespace fs = std::filesystem;
using test::ErrorOf;
using test::TempFolder;

constexpr uid_t kOtherUser = 1234;
constexpr gid_t kOtherGroup = 1235;
constexpr uid_t kNobody = 65534;
constexpr int kDidNotEnd = -1;

// Runs `action` in a child process, as the user `asUser` when given (the
// test then runs as root), and returns the number of the run-time error it
// raised, 0 for none. A child that does not end by itself (an open waiting
// on a pipe) is ended by its alarm and gives kDidNotEnd, so that a fault
// fails the test instead of hanging it.
int ErrorInChild(const std::function<void()>& action, std::optional<uid_t> asUser = std::nullopt) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::alarm(20);
        if (asUser && (::setgroups(0, nullptr) != 0 || ::setgid(*asUser) != 0 || ::setuid(*asUser) != 0)) ::_exit(200);
        ::_exit(ErrorOf(action));
    }
    int raw = 0;
    while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : kDidNotEnd;
}

using test::Access;
using test::AccessOf;

void SetAccess(const fs::path& path, const Access& a) {
    ASSERT_EQ(::chown(path.c_str(), a.owner, a.group), 0) << path;
    ASSERT_EQ(::chmod(path.c_str(), a.mode), 0) << path;
}

#define TULVEX_NEEDS_ROOT() \
    if (::geteuid() != 0) GTEST_SKIP() << "only root may hand files to other users"

// A pipe with no writer would have an open for reading wait for ever; a
// device is no source file either. Every way of reading refuses both with 75,
// at once.
TEST(FileKinds, OnlyOrdinaryFilesAreReadAndNothingWaits) {
    TempFolder dir;
    dir.write("a.frm", "x\r\n");
    ASSERT_EQ(::mkfifo((dir.path() / "Pipe.frm").c_str(), 0644), 0);
    const std::string file = dir.internal("a.frm");
    const struct {
        const char* what;
        std::string path;
    } kinds[] = {
        {"a named pipe", dir.internal("Pipe.frm")},
        {"a named pipe, named in other letter case", dir.internal("PIPE.FRM")},
        {"a device", InternalPath("/dev/null")},
    };
    const struct {
        const char* what;
        std::function<void(const std::string&)> read;
    } reads[] = {
        {"open", [](const std::string& p) { Files().openRead(p); }},
        {"length", [](const std::string& p) { FileLength(p); }},
        {"whole file", [](const std::string& p) { ReadWholeFile(p); }},
        {"line by line", [](const std::string& p) { LineReader reader(p); }},
        {"compare", [&](const std::string& p) { SameContent(file, p); }},
        {"copy", [&](const std::string& p) { CopyFile(p, dir.internal("copy.frm")); }},
    };
    for (const auto& kind : kinds) {
        for (const auto& read : reads) {
            SCOPED_TRACE(std::string(read.what) + " of " + kind.what);
            EXPECT_EQ(ErrorInChild([&] { read.read(kind.path); }), err::PathFileAccess);
        }
    }
    EXPECT_FALSE(dir.exists("copy.frm"));
    EXPECT_FALSE(Files().isFile(dir.internal("Pipe.frm")));
}

// As GNU sed -i keeps them: the new content takes the owner, group and mode
// of the file it replaces, whoever runs the tool.
TEST(FileOwners, ReplacedFileKeepsOwnerGroupAndMode) {
    TULVEX_NEEDS_ROOT();
    TempFolder dir;
    const Access cases[] = {
        {kOtherUser, kOtherGroup, 0640},
        {kOtherUser, kOtherUser, 0600},
        {0, kOtherGroup, 0664},
    };
    for (const Access& before : cases) {
        SCOPED_TRACE(testing::PrintToString(before));
        const fs::path file = dir.write("p.vbp", "old");
        SetAccess(file, before);
        ReplaceFileContent(dir.internal("p.vbp"), "new");
        EXPECT_EQ(dir.read("p.vbp"), "new");
        EXPECT_EQ(AccessOf(file), before);
    }
}

// A backup copy belongs to the source's owner and group and is never more
// readable than the source, also where an earlier copy was; it gets the
// owner's write bit, so that it is never read-only and a later run can
// replace it.
TEST(FileOwners, CopyTakesOwnerGroupAndModeOfItsSource) {
    TULVEX_NEEDS_ROOT();
    TempFolder dir;
    const struct {
        const char* what;
        Access source;
        std::optional<Access> earlierCopy;
        Access copy;
    } cases[] = {
        {"private member", {kOtherUser, kOtherGroup, 0600}, std::nullopt, {kOtherUser, kOtherGroup, 0600}},
        {"group-readable member", {kOtherUser, kOtherGroup, 0640}, std::nullopt, {kOtherUser, kOtherGroup, 0640}},
        {"read-only member", {kOtherUser, kOtherGroup, 0444}, std::nullopt, {kOtherUser, kOtherGroup, 0644}},
        {"executable member", {kOtherUser, kOtherUser, 0750}, std::nullopt, {kOtherUser, kOtherUser, 0750}},
        {"private member over a readable copy",
         {kOtherUser, kOtherGroup, 0600},
         Access{0, 0, 0666},
         {kOtherUser, kOtherGroup, 0600}},
        {"root's member over another user's copy", {0, 0, 0640}, Access{kOtherUser, kOtherGroup, 0644}, {0, 0, 0640}},
    };
    const mode_t previousMask = ::umask(022);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path source = dir.write("m.bas", "member");
        SetAccess(source, c.source);
        std::error_code ec;
        fs::remove(dir.path() / "_Backup" / "m.bas", ec);
        if (c.earlierCopy) SetAccess(dir.write("_Backup/m.bas", "earlier"), *c.earlierCopy);
        fs::create_directories(dir.path() / "_Backup");
        CopyFile(dir.internal("m.bas"), dir.internal("_Backup\\m.bas"));
        EXPECT_EQ(dir.read("_Backup/m.bas"), "member");
        EXPECT_EQ(AccessOf(dir.path() / "_Backup" / "m.bas"), c.copy);
        EXPECT_EQ(AccessOf(source), c.source);
    }
    ::umask(previousMask);
}

TEST(FileOwners, MadeFolderBelongsToTheOwnerOfItsParent) {
    TULVEX_NEEDS_ROOT();
    TempFolder dir;
    fs::create_directories(dir.path() / "Project" / "Forms");
    SetAccess(dir.path() / "Project", {kOtherUser, kOtherGroup, 0755});
    SetAccess(dir.path() / "Project" / "Forms", {kOtherGroup, kOtherUser, 0750});
    MakeFolder(dir.internal("Project\\_Backup"));
    MakeFolder(dir.internal("Project\\Forms\\_Backup"));
    EXPECT_EQ(AccessOf(dir.path() / "Project" / "_Backup").owner, kOtherUser);
    EXPECT_EQ(AccessOf(dir.path() / "Project" / "_Backup").group, kOtherGroup);
    EXPECT_EQ(AccessOf(dir.path() / "Project" / "Forms" / "_Backup").owner, kOtherGroup);
    EXPECT_EQ(AccessOf(dir.path() / "Project" / "Forms" / "_Backup").group, kOtherUser);
}

// An ordinary user who may write another user's file may replace it, but may
// not hand the new one to that user: the change is skipped, not reported.
TEST(FileOwners, OwnershipTheUserMayNotGiveIsSkipped) {
    TULVEX_NEEDS_ROOT();
    TempFolder dir;
    fs::create_directories(dir.path() / "P" / "_Backup");
    const fs::path member = dir.write("P/m.bas", "member");
    SetAccess(member, {kOtherUser, kOtherGroup, 0666});
    SetAccess(dir.path() / "P", {kOtherUser, kOtherGroup, 0777});
    SetAccess(dir.path() / "P" / "_Backup", {kOtherUser, kOtherGroup, 0777});

    EXPECT_EQ(ErrorInChild([&] { CopyFile(dir.internal("P\\m.bas"), dir.internal("P\\_Backup\\m.bas")); }, kNobody), 0);
    EXPECT_EQ(ErrorInChild([&] { MakeFolder(dir.internal("P\\_Backup\\Sub")); }, kNobody), 0);
    EXPECT_EQ(ErrorInChild([&] { ReplaceFileContent(dir.internal("P\\m.bas"), "new"); }, kNobody), 0);
    EXPECT_EQ(dir.read("P/_Backup/m.bas"), "member");
    EXPECT_EQ(AccessOf(dir.path() / "P" / "_Backup" / "m.bas"), (Access{kNobody, kNobody, 0666}));
    EXPECT_EQ(AccessOf(dir.path() / "P" / "_Backup" / "Sub").owner, kNobody);
    EXPECT_EQ(dir.read("P/m.bas"), "new");
    EXPECT_EQ(AccessOf(member), (Access{kNobody, kNobody, 0666}));
}

// A folder its user may write to but not read (mode 0300) cannot be opened
// to be flushed; the files in it were flushed before they were renamed.
TEST(FolderFlush, FolderThatCannotBeOpenedIsSkipped) {
    TempFolder dir;
    const fs::path folder = dir.path() / "WriteOnly";
    fs::create_directories(folder);
    const uid_t user = ::geteuid() == 0 ? kNobody : ::geteuid();
    ASSERT_EQ(::chown(folder.c_str(), user, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0300), 0);
    const std::optional<uid_t> asUser = ::geteuid() == 0 ? std::optional<uid_t>(kNobody) : std::nullopt;

    EXPECT_EQ(ErrorInChild([&] { Files().syncFolder(dir.internal("WriteOnly\\")); }, asUser), 0);
    // What cannot be found is still reported.
    EXPECT_EQ(ErrorInChild([&] { Files().syncFolder(dir.internal("Missing\\")); }, asUser), err::FileNotFound);
}

}  // namespace
}  // namespace tulvex
