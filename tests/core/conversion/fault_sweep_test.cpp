// Whatever file operation fails, and however, a conversion run loses nothing:
// each member and the project file is its old content or its whole new
// content (the project file also the form with both references, after a run
// that stopped before every member was converted), every backup copy equals
// the original, the failure is reported, and a second run completes the work.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "conversion/abort_requested.h"
#include "conversion/conversion_run.h"
#include "conversion/restore_run.h"
#include "platform/fault_injection.h"
#include "platform/run_error.h"
#include "support/sweep_fixture.h"
#include "support/sweep_windows.h"
#include "support/temp_folder.h"

namespace tulvex {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

using Member = test::SweepMember;
using Project = test::SweepProject;
using test::SweepWindows;
using test::TemporaryFilesBelow;

std::vector<Member> Fixture() { return test::SweepMembers(); }

Project WriteFixture(const TempFolder& dir, const std::vector<Member>& members) {
    return test::WriteSweepFixture(dir, members);
}

struct DisarmAfter {
    ~DisarmAfter() { fault::Disarm(); }
};

std::uint64_t OperationsOfACleanRun(const std::vector<Member>& members, bool backups) {
    TempFolder dir(test::RamBackedBase());
    WriteFixture(dir, members);
    SweepWindows windows(dir, members, backups);
    fault::ResetCount();
    const RunResult result = RunConversion(windows);
    const std::uint64_t operations = fault::OperationCount();
    EXPECT_EQ(result.ending, RunEnding::Completed);
    EXPECT_FALSE(windows.errorShown);
    return operations;
}

// The run recovers the same way whatever the error's number (none of these
// three is one it looks at). Under Wine every file operation costs many times
// what it costs here, so the Windows build sweeps with one of them.
#ifdef _WIN32
constexpr int kSweptErrors[] = {err::DeviceIo};
#else
constexpr int kSweptErrors[] = {err::DiskFull, err::DeviceIo, err::PermissionDenied};
#endif

TEST(FaultSweep, NothingIsLostWhereverAFileOperationFails) {
    const std::vector<Member> members = Fixture();
    DisarmAfter guard;
    std::uint64_t runs = 0;
    for (bool backups : {true, false}) {
        const std::uint64_t operations = OperationsOfACleanRun(members, backups);
        ASSERT_GT(operations, 30u);
        for (int error : kSweptErrors) {
            for (bool persistent : {false, true}) {
                for (std::uint64_t n = 1; n <= operations; ++n) {
                    SCOPED_TRACE("backups " + std::to_string(backups) + ", error " + std::to_string(error) +
                                 (persistent ? ", persistent" : ", once") + ", operation " + std::to_string(n));
                    TempFolder dir(test::RamBackedBase());
                    const Project project = WriteFixture(dir, members);

                    SweepWindows faulted(dir, members, backups);
                    fault::Arm(n, error, persistent);
                    const RunResult result = RunConversion(faulted);
                    fault::Disarm();
                    ++runs;

                    // The failure was reported, unless it hit a question whose
                    // errors only make it answer "no" and the run went through.
                    EXPECT_TRUE(faulted.errorShown || result.ending == RunEnding::Completed);
                    // A run that ended before every member was converted keeps
                    // both references, for the members left as they were.
                    const std::string projectNow = dir.read("Demo.vbp");
                    EXPECT_TRUE(projectNow == project.original || projectNow == project.converted ||
                                projectNow == project.bothReferences);
                    if (projectNow == project.bothReferences) {
                        EXPECT_NE(result.ending, RunEnding::Completed);
                    }
                    for (const auto& m : members) {
                        ASSERT_TRUE(dir.exists(m.relative)) << m.relative << " is missing";
                        const std::string now = dir.read(m.relative);
                        EXPECT_TRUE(now == m.original || now == m.converted) << m.relative << " is partial or mixed";
                        const fs::path copy =
                            (dir.path() / m.relative).parent_path() / "_Backup" / fs::path(m.relative).filename();
                        if (fs::exists(copy)) {
                            EXPECT_EQ(test::ReadBytes(copy), m.original) << copy;
                        }
                    }
                    if (fs::exists(dir.path() / "_Backup" / "Demo.vbp")) {
                        EXPECT_EQ(dir.read("_Backup/Demo.vbp"), project.original);
                    }
                    // The record names what is on disk, and a restore (on a
                    // copy of the folder) follows it back to the originals.
                    EXPECT_EQ(test::RecordDisagreements(dir), "");
                    if (backups) {
                        TempFolder undone(test::RamBackedBase());
                        test::CopyFolderInto(dir.path(), undone);
                        SweepWindows restoring(undone, members, true);
                        EXPECT_EQ(RunRestore(restoring, {}).ending, RestoreEnding::Completed);
                        EXPECT_FALSE(restoring.errorShown);
                        EXPECT_EQ(undone.read("Demo.vbp"), project.original);
                        for (const auto& m : members) EXPECT_EQ(undone.read(m.relative), m.original) << m.relative;
                    }

                    // A second run without faults completes the conversion.
                    SweepWindows clean(dir, members, backups);
                    EXPECT_EQ(RunConversion(clean).ending, RunEnding::Completed);
                    EXPECT_FALSE(clean.errorShown);
                    EXPECT_EQ(dir.read("Demo.vbp"), project.converted);
                    for (const auto& m : members) {
                        EXPECT_EQ(dir.read(m.relative), m.converted) << m.relative;
                        const fs::path copy =
                            (dir.path() / m.relative).parent_path() / "_Backup" / fs::path(m.relative).filename();
                        if (backups && m.original != m.converted) {
                            ASSERT_TRUE(fs::exists(copy)) << copy;
                            EXPECT_EQ(test::ReadBytes(copy), m.original) << copy;
                        }
                        EXPECT_FALSE(fs::exists((dir.path() / m.relative).parent_path() / "~form.tmp"));
                    }
                    EXPECT_EQ(TemporaryFilesBelow(dir.path()), std::vector<fs::path>{});
                    if (HasFatalFailure() || HasFailure()) return;
                }
            }
        }
    }
    RecordProperty("faulted_runs", std::to_string(runs));
    std::cout << "[ sweep    ] " << runs << " faulted runs\n";
}

// A fixture converted by a clean run, with backups: what a restore starts from.
Project WriteConvertedFixture(const TempFolder& dir, const std::vector<Member>& members) {
    const Project project = WriteFixture(dir, members);
    SweepWindows windows(dir, members, true);
    EXPECT_EQ(RunConversion(windows).ending, RunEnding::Completed);
    return project;
}

// Whatever file operation of a restore fails, and however, nothing is lost:
// each member is its converted or its original content, the project file its
// converted, its original or its two-reference content, every copy stays the
// original, the failure is reported, and a second restore completes it.
TEST(FaultSweep, NothingIsLostWhereverAFileOperationOfARestoreFails) {
    const std::vector<Member> members = Fixture();
    DisarmAfter guard;
    std::uint64_t operations = 0;
    {
        TempFolder dir(test::RamBackedBase());
        WriteConvertedFixture(dir, members);
        SweepWindows windows(dir, members, true);
        fault::ResetCount();
        const RestoreResult clean = RunRestore(windows, {});
        operations = fault::OperationCount();
        EXPECT_EQ(clean.ending, RestoreEnding::Completed);
        EXPECT_EQ(clean.restoredCount, 4);  // the members; the project file is told apart
        EXPECT_EQ(clean.project, RestoreResult::Project::Restored);
        EXPECT_FALSE(windows.errorShown);
    }
    ASSERT_GT(operations, 30u);
    std::uint64_t runs = 0;
    for (int error : kSweptErrors) {
        for (bool persistent : {false, true}) {
            for (std::uint64_t n = 1; n <= operations; ++n) {
                SCOPED_TRACE("error " + std::to_string(error) + (persistent ? ", persistent" : ", once") +
                             ", operation " + std::to_string(n));
                TempFolder dir(test::RamBackedBase());
                const Project project = WriteConvertedFixture(dir, members);

                SweepWindows faulted(dir, members, true);
                fault::Arm(n, error, persistent);
                const RestoreResult result = RunRestore(faulted, {});
                fault::Disarm();
                ++runs;

                // Reported, unless it hit a question whose errors only make it
                // answer "no" (a copy taken for missing) and the restore went on.
                EXPECT_TRUE(faulted.errorShown || result.ending == RestoreEnding::Completed);
                const std::string projectNow = dir.read("Demo.vbp");
                EXPECT_TRUE(projectNow == project.original || projectNow == project.converted ||
                            projectNow == project.bothReferences);
                for (const auto& m : members) {
                    ASSERT_TRUE(dir.exists(m.relative)) << m.relative << " is missing";
                    const std::string now = dir.read(m.relative);
                    EXPECT_TRUE(now == m.original || now == m.converted) << m.relative << " is partial or mixed";
                    if (fs::exists(test::SweepBackupCopy(dir, m))) {
                        EXPECT_EQ(test::ReadBytes(test::SweepBackupCopy(dir, m)), m.original);
                    }
                }
                EXPECT_EQ(dir.read("_Backup/Demo.vbp"), project.original);

                EXPECT_EQ(test::RecordDisagreements(dir, true), "");
                SweepWindows clean(dir, members, true);
                EXPECT_EQ(RunRestore(clean, {}).ending, RestoreEnding::Completed);
                EXPECT_FALSE(clean.errorShown);
                EXPECT_EQ(dir.read("Demo.vbp"), project.original);
                for (const auto& m : members) EXPECT_EQ(dir.read(m.relative), m.original) << m.relative;
                EXPECT_EQ(TemporaryFilesBelow(dir.path()), std::vector<fs::path>{});
                if (HasFatalFailure() || HasFailure()) return;
            }
        }
    }
    RecordProperty("faulted_restores", std::to_string(runs));
    std::cout << "[ sweep    ] " << operations << " operations of a restore, " << runs << " faulted restores\n";
}

}  // namespace
}  // namespace tulvex
