/*
 * Compares the folder a sweep run left behind with the known old and new contents of the project
 * file and the members. Both checks read files whole, so a half-written one equals neither
 * content, and both make the same pass over the backup copies. After a run that reported its
 * failure, the project file must instead hold both references.
 */
#include "faults/sweep_checks.h"

#include <gtest/gtest.h>

namespace tulvex::test {

namespace fs = std::filesystem;

namespace {

void ExpectCopiesOriginal(const TempFolder& dir, const std::vector<SweepMember>& members) {
    for (const auto& m : members) {
        const fs::path copy = SweepBackupCopy(dir, m);
        // A missing copy passes, since a run can stop before making it; ExpectAllConverted asks
        // for existence itself.
        if (fs::exists(copy)) {
            EXPECT_EQ(ReadBytes(copy), m.original) << copy << " is no copy of the original";
        }
    }
}

}  // namespace

void ExpectNothingLost(const TempFolder& dir, const std::vector<SweepMember>& members, const SweepProject& project,
                       bool reported) {
    // ASSERT returns from this function alone, before the reads below need the file; the caller
    // goes on.
    ASSERT_TRUE(dir.exists("Demo.vbp")) << "the project file is missing";
    const std::string projectNow = dir.read("Demo.vbp");
    if (reported) {
        EXPECT_EQ(projectNow, project.bothReferences) << "the project file names the old library no more";
    } else {
        EXPECT_TRUE(projectNow == project.original || projectNow == project.converted) << "the project file is partial";
    }
    for (const auto& m : members) {
        if (!dir.exists(m.relative)) {
            ADD_FAILURE() << m.relative << " is missing";
            continue;
        }
        const std::string now = dir.read(m.relative);
        EXPECT_TRUE(now == m.original || now == m.converted) << m.relative << " is partial or mixed";
    }
    ExpectCopiesOriginal(dir, members);
    if (dir.exists("_Backup/Demo.vbp")) {
        EXPECT_EQ(dir.read("_Backup/Demo.vbp"), project.original) << "the project's copy is no copy of the original";
    }
}

void ExpectAllConverted(const TempFolder& dir, const std::vector<SweepMember>& members, const SweepProject& project,
                        bool backups) {
    EXPECT_EQ(dir.read("Demo.vbp"), project.converted);
    for (const auto& m : members) {
        EXPECT_EQ(dir.read(m.relative), m.converted) << m.relative;
        // A member whose two contents are equal is left as it was, so no copy is demanded.
        if (backups && m.original != m.converted) {
            EXPECT_TRUE(fs::exists(SweepBackupCopy(dir, m))) << m.relative << " has no backup copy";
        }
    }
    ExpectCopiesOriginal(dir, members);
    EXPECT_EQ(RewriterFilesBelow(dir.path()), std::vector<fs::path>{});
    EXPECT_EQ(TemporaryFilesBelow(dir.path()), std::vector<fs::path>{});
}

}  // namespace tulvex::test
