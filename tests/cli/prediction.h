#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "cli/tree_snapshot.h"

namespace tulvex::test {

// Runs `tulvex-upgrade --dry-run ARGS PROJECT` and then the real run
// (`ARGS --overwrite-backups PROJECT`, the answer the dry run assumes) on the
// tree below `root`, and checks that the dry run changed nothing at all and
// predicted exactly what the real run did: the same exit status and error
// output, a diff for exactly the files the real run changed (backup copies
// aside) that turns each old text into the new one, the line-end notes, and
// the count of the final report. `projectFolder` is relative to root.
// With PredictedWork::Restore, ARGS hold --restore: the real restore runs
// without --overwrite-backups and the counts are of restored files.
enum class PredictedWork { Run, Restore };
void ExpectPredictionHolds(const std::filesystem::path& root, const std::string& projectFolder,
                           const std::string& project, const std::vector<std::string>& args,
                           PredictedWork work = PredictedWork::Run);

}  // namespace tulvex::test
