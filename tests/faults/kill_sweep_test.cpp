// The console tool killed outright (SIGKILL, as a crash or a power cut ends a
// process: no destructor, no cleanup) at each file operation of a run in turn.
// Whenever it dies, each member and the project file is its old content or its
// whole new content and every backup copy equals the original; the record it
// left names what is on disk, and a restore after it gives the originals back;
// a second run then completes the work and leaves no temporary file behind.
#include <gtest/gtest.h>

#include <csignal>
#include <iostream>

#include "project/project_reader.h"
#include "conversion/conversion_run.h"
#include "conversion/restore_run.h"
#include "faults/sweep_checks.h"
#include "faults/tool_runner.h"
#include "platform/fault_injection.h"
#include "support/sweep_fixture.h"
#include "support/sweep_windows.h"
#include "support/temp_folder.h"

namespace tulvex::test {
namespace {

namespace fs = std::filesystem;

// The file operations the tool performs on the fixture: it reads the project
// file, then runs the conversion, which the test performs here in-process.
std::uint64_t OperationsOfTheTool(const std::vector<SweepMember>& members, bool backups) {
    TempFolder dir(RamBackedBase());
    WriteSweepFixture(dir, members);
    fault::ResetCount();
    ReadProjectMembers(dir.internal("Demo.vbp"));
    SweepWindows windows(dir, members, backups);
    const RunEnding ending = RunConversion(windows).ending;
    const std::uint64_t operations = fault::OperationCount();
    EXPECT_EQ(ending, RunEnding::Completed);
    return operations;
}

std::vector<std::string> Arguments(const TempFolder& dir, bool backups) {
    // With backups, a second run finds the copies of the first and must not ask.
    return {"--all", backups ? "--overwrite-backups" : "--no-backup", (dir.path() / "Demo.vbp").string()};
}

TEST(KillSweep, NothingIsLostWhereverTheToolIsKilled) {
    const std::vector<SweepMember> members = SweepMembers();
    std::uint64_t killsInAll = 0;
    // How often a kill left work for the second run: temporary files, or some
    // members converted and others not.
    std::uint64_t leftTemporaries = 0;
    std::uint64_t halfWay = 0;
    std::size_t changing = 0;
    for (const auto& m : members) changing += m.original != m.converted;
    for (bool backups : {true, false}) {
        const std::uint64_t operations = OperationsOfTheTool(members, backups);
        ASSERT_GT(operations, 30u);
        std::uint64_t kills = 0;
        // Operation n ends the process; past the last one the tool runs to its end.
        for (std::uint64_t n = 1;; ++n) {
            SCOPED_TRACE(std::string(backups ? "backups" : "no backups") + ", killed at operation " +
                         std::to_string(n));
            ASSERT_LE(n, operations + 1) << "the tool did not run to its end";
            TempFolder dir(RamBackedBase());
            const SweepProject project = WriteSweepFixture(dir, members);

            const ToolExit killed =
                RunUpgradeTool(Arguments(dir, backups), {"TULVEX_KILL_AT_OPERATION=" + std::to_string(n)});
            if (killed.signal == 0) {
                EXPECT_EQ(killed.status, 0) << killed.err;
                ExpectAllConverted(dir, members, project, backups);
                break;
            }
            ASSERT_EQ(killed.signal, SIGKILL) << killed.err;
            ++kills;
            ExpectNothingLost(dir, members, project);
            // The record the killed run left names what is on disk, and a
            // restore (on a copy of the folder) follows it back to the originals.
            EXPECT_EQ(RecordDisagreements(dir), "");
            if (backups) {
                TempFolder undone(RamBackedBase());
                test::CopyFolderInto(dir.path(), undone);
                const ToolExit restore = RunUpgradeTool({"--restore", (undone.path() / "Demo.vbp").string()});
                EXPECT_EQ(restore.status, 0) << restore.err;
                EXPECT_EQ(undone.read("Demo.vbp"), project.original);
                for (const auto& m : members) EXPECT_EQ(undone.read(m.relative), m.original) << m.relative;
            }
            if (!TemporaryFilesBelow(dir.path()).empty() || !RewriterFilesBelow(dir.path()).empty()) ++leftTemporaries;
            std::size_t done = 0;
            for (const auto& m : members) done += m.original != m.converted && dir.read(m.relative) == m.converted;
            if (done > 0 && done < changing) ++halfWay;

            const ToolExit second = RunUpgradeTool(Arguments(dir, backups));
            EXPECT_EQ(second.status, 0) << second.err;
            EXPECT_EQ(second.err, "");
            ExpectAllConverted(dir, members, project, backups);
            if (HasFailure()) return;
        }
        // Every operation of the tool was a point of death once.
        EXPECT_EQ(kills, operations);
        killsInAll += kills;
        std::cout << "[ sweep    ] " << (backups ? "with" : "without") << " backups: " << kills << " kills\n";
    }
    EXPECT_GT(leftTemporaries, 0u);
    EXPECT_GT(halfWay, 0u);
    RecordProperty("kills", std::to_string(killsInAll));
    std::cout << "[ sweep    ] " << killsInAll << " kills; " << leftTemporaries << " left temporary files, " << halfWay
              << " left the members half converted\n";
}

// A fixture converted by the tool, with backups: what a restore starts from.
SweepProject WriteConvertedFixture(const TempFolder& dir, const std::vector<SweepMember>& members) {
    const SweepProject project = WriteSweepFixture(dir, members);
    const ToolExit run = RunUpgradeTool(Arguments(dir, true));
    EXPECT_EQ(run.status, 0) << run.err;
    return project;
}

// The file operations of `tulvex-upgrade --restore` on the converted fixture:
// reading the project file, then the restore, performed here in-process.
std::uint64_t OperationsOfARestore(const std::vector<SweepMember>& members) {
    TempFolder dir(RamBackedBase());
    WriteConvertedFixture(dir, members);
    fault::ResetCount();
    ReadProjectMembers(dir.internal("Demo.vbp"));
    SweepWindows windows(dir, members, true);
    const RestoreEnding ending = RunRestore(windows, {}).ending;
    const std::uint64_t operations = fault::OperationCount();
    EXPECT_EQ(ending, RestoreEnding::Completed);
    return operations;
}

// The same for a restore: killed at each of its file operations, every file is
// its converted or its original content (the project file also the form with
// both references), every copy stays the original, and a second restore
// completes the work without leaving a temporary file.
TEST(KillSweep, NothingIsLostWhereverARestoreIsKilled) {
    const std::vector<SweepMember> members = SweepMembers();
    const std::uint64_t operations = OperationsOfARestore(members);
    ASSERT_GT(operations, 30u);
    std::uint64_t kills = 0;
    std::uint64_t halfWay = 0;
    for (std::uint64_t n = 1;; ++n) {
        SCOPED_TRACE("restore killed at operation " + std::to_string(n));
        ASSERT_LE(n, operations + 1) << "the restore did not run to its end";
        TempFolder dir(RamBackedBase());
        const SweepProject project = WriteConvertedFixture(dir, members);
        const std::string vbp = (dir.path() / "Demo.vbp").string();

        const ToolExit killed = RunUpgradeTool({"--restore", vbp}, {"TULVEX_KILL_AT_OPERATION=" + std::to_string(n)});
        std::size_t restored = 0;
        if (killed.signal == 0) {
            EXPECT_EQ(killed.status, 0) << killed.err;
        } else {
            ASSERT_EQ(killed.signal, SIGKILL) << killed.err;
            ++kills;
            const std::string projectNow = dir.read("Demo.vbp");
            EXPECT_TRUE(projectNow == project.original || projectNow == project.converted ||
                        projectNow == project.bothReferences)
                << "the project file is partial";
            for (const auto& m : members) {
                ASSERT_TRUE(dir.exists(m.relative)) << m.relative << " is missing";
                const std::string now = dir.read(m.relative);
                EXPECT_TRUE(now == m.original || now == m.converted) << m.relative << " is partial";
                restored += m.original != m.converted && now == m.original;
            }
            if (restored > 0 && projectNow != project.original) ++halfWay;
            EXPECT_EQ(RecordDisagreements(dir, true), "");
            const ToolExit second = RunUpgradeTool({"--restore", vbp});
            EXPECT_EQ(second.status, 0) << second.err;
            EXPECT_EQ(second.err, "");
        }
        EXPECT_EQ(dir.read("Demo.vbp"), project.original);
        for (const auto& m : members) {
            EXPECT_EQ(dir.read(m.relative), m.original) << m.relative;
            if (fs::exists(SweepBackupCopy(dir, m))) {
                EXPECT_EQ(ReadBytes(SweepBackupCopy(dir, m)), m.original);
            }
        }
        EXPECT_EQ(dir.read("_Backup/Demo.vbp"), project.original);
        EXPECT_EQ(TemporaryFilesBelow(dir.path()), std::vector<fs::path>{});
        if (HasFailure() || killed.signal == 0) break;
    }
    EXPECT_EQ(kills, operations);
    EXPECT_GT(halfWay, 0u);
    RecordProperty("restore_kills", std::to_string(kills));
    std::cout << "[ sweep    ] restore: " << kills << " kills, " << halfWay << " left it half done\n";
}

}  // namespace
}  // namespace tulvex::test
