// The kernel itself refusing, not the test seam: a member made immutable
// (what chattr +i does), and a project on a tiny tmpfs that fills up during
// the run. The console tool reports a clear error, nothing is lost, and once
// the cause is gone a second run completes. Both need root (or the matching
// capabilities); where the machine refuses, the test is skipped with the reason.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "faults/sweep_checks.h"
#include "faults/tool_runner.h"
#include "support/sweep_fixture.h"
#include "support/temp_folder.h"

namespace tulvex::test {
namespace {

namespace fs = std::filesystem;

std::string Reason(const std::string& what, int e) { return what + ": " + std::strerror(e); }

// The immutable attribute on one file, taken off again however the test ends,
// so that the temporary folder can be removed.
class ImmutableFile {
public:
    explicit ImmutableFile(fs::path file) : m_file(std::move(file)) {}
    ~ImmutableFile() {
        if (m_set) change(false);
    }
    ImmutableFile(const ImmutableFile&) = delete;
    ImmutableFile& operator=(const ImmutableFile&) = delete;

    // Nothing when the flag is on; otherwise why it could not be set.
    std::optional<std::string> set() {
        if (auto failure = change(true)) return failure;
        m_set = true;
        return std::nullopt;
    }

private:
    std::optional<std::string> change(bool on) {
        const int fd = ::open(m_file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return Reason("open " + m_file.string(), errno);
        int flags = 0;
        std::optional<std::string> failure;
        if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
            failure = Reason("the file system keeps no file attributes", errno);
        } else {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            if (::ioctl(fd, FS_IOC_SETFLAGS, &flags) != 0)
                failure = Reason("setting the immutable attribute (chattr +i) needs root", errno);
        }
        ::close(fd);
        return failure;
    }

    fs::path m_file;
    bool m_set = false;
};

// A tmpfs of a given size mounted on a folder, unmounted however the test ends.
class SmallDisk {
public:
    explicit SmallDisk(fs::path where) : m_where(std::move(where)) { fs::create_directories(m_where); }
    ~SmallDisk() {
        if (m_mounted) ::umount2(m_where.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    std::optional<std::string> mount(std::uint64_t bytes) {
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        if (::mount("tmpfs", m_where.c_str(), "tmpfs", m_mounted ? MS_REMOUNT : 0, options.c_str()) != 0)
            return Reason("mounting a tmpfs needs root", errno);
        m_mounted = true;
        return std::nullopt;
    }
    std::uint64_t used() const {
        struct statvfs st {};
        if (::statvfs(m_where.c_str(), &st) != 0) return 0;
        return static_cast<std::uint64_t>(st.f_blocks - st.f_bfree) * st.f_frsize;
    }
    const fs::path& where() const { return m_where; }

private:
    fs::path m_where;
    bool m_mounted = false;
};

std::vector<std::string> AllWithBackups(const TempFolder& dir) {
    return {"--all", "--overwrite-backups", (dir.path() / "Demo.vbp").string()};
}

TEST(KernelRefusal, ImmutableMemberIsReportedAndKept) {
    const std::vector<SweepMember> members = SweepMembers();
    TempFolder dir;
    const SweepProject project = WriteSweepFixture(dir, members);
    const SweepMember& locked = members[3];
    ASSERT_EQ(locked.relative, "noend.bas");
    ASSERT_NE(locked.original, locked.converted);
    {
        ImmutableFile immutable(dir.path() / locked.relative);
        if (auto failure = immutable.set()) GTEST_SKIP() << *failure;
        // Root passes every permission bit; the attribute is what stops it.
        const int probe = ::open((dir.path() / locked.relative).c_str(), O_WRONLY | O_CLOEXEC);
        if (probe >= 0) {
            ::close(probe);
            GTEST_SKIP() << "the immutable attribute is not enforced here";
        }

        const ToolExit refused = RunUpgradeTool(AllWithBackups(dir));
        EXPECT_EQ(refused.status, 1);
        // The file, and what the run had changed before it: the project file and a.frm.
        EXPECT_EQ(refused.err, (dir.path() / locked.relative).string() +
                                   ": Fehler 70: Zugriff verweigert\n"
                                   "Die Konvertierung wurde vorzeitig beendet; bis dahin wurde(n) 2 Datei(en) "
                                   "geändert.\nMit \"Wiederherstellen…\" lassen sich diese Änderungen rückgängig "
                                   "machen.\n");
        EXPECT_EQ(refused.out, "") << "no final report after a failure";
        ExpectNothingLost(dir, members, project, true);
        EXPECT_EQ(dir.read(locked.relative), locked.original);
        EXPECT_EQ(ReadBytes(SweepBackupCopy(dir, locked)), locked.original);
    }

    // The attribute gone, the next run completes the work.
    const ToolExit second = RunUpgradeTool(AllWithBackups(dir));
    EXPECT_EQ(second.status, 0) << second.err;
    ExpectAllConverted(dir, members, project, true);
}

TEST(KernelRefusal, FullDiskIsReportedAndNothingLost) {
    const std::vector<SweepMember> members = SweepMembers();
    TempFolder outer;
    SmallDisk disk(outer.path() / "disk");
    if (auto failure = disk.mount(1024 * 1024)) GTEST_SKIP() << *failure;
    std::optional<SweepProject> project;
    {
        TempFolder dir(disk.where());
        project = WriteSweepFixture(dir, members);

        // Room for the project and eight pages more: enough for the copies of
        // the small members, far too little for the copy of the largest.
        const std::uint64_t page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
        const std::uint64_t room = disk.used() + 8 * page;
        ASSERT_LT(8 * page, members[4].original.size());
        if (auto failure = disk.mount(room)) GTEST_SKIP() << *failure;

        const ToolExit full = RunUpgradeTool(AllWithBackups(dir));
        EXPECT_EQ(full.status, 1) << full.err;
        EXPECT_NE(full.err.find(": Fehler 61: Datenträger voll\n"), std::string::npos) << full.err;
        // A copy or a rewrite that failed half-way left no partial file under
        // any name.
        EXPECT_EQ(TemporaryFilesBelow(dir.path()), std::vector<fs::path>{});
        EXPECT_EQ(full.out, "") << "no final report after a failure";
        ExpectNothingLost(dir, members, *project, true);

        // Room again: the next run completes the work.
        ASSERT_EQ(disk.mount(16 * 1024 * 1024), std::nullopt);
        const ToolExit second = RunUpgradeTool(AllWithBackups(dir));
        EXPECT_EQ(second.status, 0) << second.err;
        ExpectAllConverted(dir, members, *project, true);
    }
}

}  // namespace
}  // namespace tulvex::test
