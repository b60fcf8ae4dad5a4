#pragma once

#include <string>

#include "conversion/restore_plan.h"
#include "interfaces/message_box.h"

// The German texts a restore shows: its question, its report, and the
// messages that end it before anything changed; the same in every face, and
// for the faces that show them themselves.
namespace tulvex {

struct RestoreResult;

// `project` names the project file when it is written too (`both`: it is
// given both references).
MessageBoxRequest RestoreQuestion(int count, const std::string& project = {}, bool both = false);
// Without a record nothing is restored: the message names the missing record.
MessageBoxRequest NoRecordMessage(const std::string& recordShown);
MessageBoxRequest RestoreReport(const RestoreResult& result, bool listLeftAlone);
// One line naming a file left alone, with the reason.
std::string LeftAloneLine(const RestoreFile& file);
// One line naming a member that still uses the new names (RestoreResult::stillNew).
std::string StillNewLine(const std::string& member, bool projectKeepsBoth);
// A record line the restore refuses: nothing was restored.
MessageBoxRequest RefusedRecordMessage(const RefusedLine& line, const std::string& recordShown);
// On a terminal with --force: edited files are kept, then restored too.
MessageBoxRequest ForceQuestion(int edited);

}  // namespace tulvex
