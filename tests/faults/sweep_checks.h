#pragma once

#include <vector>

#include "support/sweep_fixture.h"
#include "support/temp_folder.h"

// The promise of a run on the sweep fixture, checked with gtest's EXPECT
// macros, so that a caller sees every broken file at once.
namespace tulvex::test {

// After a run that failed or was killed: every member and the project file is
// there, each its old or its whole new content; every backup copy there is
// equals the original. A run that reported its failure (`reported`) before
// every member was converted leaves the project file with both references.
void ExpectNothingLost(const TempFolder& dir, const std::vector<SweepMember>& members, const SweepProject& project,
                       bool reported = false);

// After a run that completed: everything converted; with backups, each changed
// member has its copy, and every copy equals the original; no temporary file
// of the rewriter or of the file layer is left anywhere.
void ExpectAllConverted(const TempFolder& dir, const std::vector<SweepMember>& members, const SweepProject& project,
                        bool backups);

}  // namespace tulvex::test
