// How often a conversion run asks the system about a file. Each member costs
// a fixed number of looks (its link, its type, its folder's listing, the
// name it replaces); asking the same again for the same member is what made
// many-member runs slow. The calls are counted by taking the place of the C
// library's functions in this program alone.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "conversion/conversion_run.h"
#include "support/sweep_fixture.h"
#include "support/sweep_windows.h"
#include "support/temp_folder.h"

namespace {

struct Counts {
    int looks = 0;  // stat, lstat, fstat
    int ownerChanges = 0;
    bool counting = false;
};
Counts g_counts;

template <typename F>
F Real(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

void CountLook() {
    if (g_counts.counting) ++g_counts.looks;
}

}  // namespace

extern "C" {
int stat(const char* __restrict path, struct stat* __restrict buf) noexcept {
    CountLook();
    static const auto real = Real<int (*)(const char*, struct stat*)>("stat");
    return real(path, buf);
}
int lstat(const char* __restrict path, struct stat* __restrict buf) noexcept {
    CountLook();
    static const auto real = Real<int (*)(const char*, struct stat*)>("lstat");
    return real(path, buf);
}
int fstat(int fd, struct stat* buf) noexcept {
    CountLook();
    static const auto real = Real<int (*)(int, struct stat*)>("fstat");
    return real(fd, buf);
}
int chown(const char* path, uid_t owner, gid_t group) noexcept {
    if (g_counts.counting) ++g_counts.ownerChanges;
    static const auto real = Real<int (*)(const char*, uid_t, gid_t)>("chown");
    return real(path, owner, group);
}
}

namespace tulvex {
namespace {

using test::SweepMember;

TEST(FileLayerCalls, EachMemberIsLookedAtAFixedFewTimesAndKeepsItsOwnerWithoutAChange) {
    constexpr int kMembers = 40;
    test::TempFolder dir(test::RamBackedBase());
    std::vector<SweepMember> members;
    for (int i = 0; i < kMembers; ++i) {
        const std::string name = "m" + std::to_string(i) + ".bas";
        members.push_back({name, name, test::SweepLines({"Attribute VB_Name = \"M\"", "Tulvex.PopUp 1"}),
                           test::SweepLines({"Attribute VB_Name = \"M\"", "Tulvex2.PopUp 1"})});
    }
    test::WriteSweepFixture(dir, members);
    test::SweepWindows windows(dir, members, false);

    g_counts = {};
    g_counts.counting = true;
    const RunResult result = RunConversion(windows);
    g_counts.counting = false;

    ASSERT_EQ(result.ending, RunEnding::Completed);
    ASSERT_EQ(result.changedCount, kMembers);
    for (const auto& m : members) EXPECT_EQ(dir.read(m.relative), m.converted) << m.relative;
    // The files are this user's own: handing the new text to their owner
    // would change nothing, and a run skips it.
    EXPECT_EQ(g_counts.ownerChanges, 0);
    // Ten looks a member: its link, its folder's listing as each of the
    // open, the creation and the rename finds it and after each change, its
    // type before and after it is opened, and the name it replaces; the
    // project file, the folders, the two writes of the run's record and the
    // flushes of its folder once besides.
    EXPECT_LE(g_counts.looks, 10 * kMembers + 70) << g_counts.looks << " looks for " << kMembers << " members";
    EXPECT_GT(g_counts.looks, kMembers) << "the counting does not see the file layer's calls";
}

}  // namespace
}  // namespace tulvex
