#pragma once

#include <cstdint>

#include "interfaces/message_box.h"

// The German texts a conversion run shows on its own way through: its
// questions before anything changes and its final report, the same in every
// face. (What it shares with the restore is in run_steps.h.)
namespace tulvex {

// Backups are off: switch them on? Yes, No or Cancel.
MessageBoxRequest BackupPrompt();

// No entry is ticked.
MessageBoxRequest NothingTickedMessage();

// The project's backup folder holds files already: overwrite them?
MessageBoxRequest ExistingBackupsQuestion();

// Every ticked entry was walked; `changed` files were updated.
MessageBoxRequest FinalReport(std::int32_t changed);

}  // namespace tulvex
