#include "cli/restore_tool.h"

#include "cli/console_windows.h"
#include "cli/dry_run_report.h"
#include "cli/overlay_file_system.h"
#include "cli/shown_text.h"
#include "cli/upgrade_tool.h"
#include "platform/file_system.h"
#include "platform/numbers.h"
#include "platform/paths.h"
#include "platform/terminal.h"
#include "project/project_reader.h"

namespace tulvex::cli {

namespace fs = std::filesystem;

namespace {

// Each file left alone on the error stream, one line each, with its reason.
void NameLeftAlone(const RestoreResult& result) {
    std::string lines;
    for (const auto& file : result.leftAlone) lines += LeftAloneLine(file) + "\n";
    if (!lines.empty()) Write(Stream::Err, Shown(Stream::Err, lines, KeepControls::LineFeeds));
}

}  // namespace

int ExitStatusOf(const RestoreResult& result) {
    switch (result.ending) {
    case RestoreEnding::Completed: return result.leftAlone.empty() ? kExitCompleted : kExitErrorReported;
    case RestoreEnding::Cancelled: return kExitBackupsKept;
    case RestoreEnding::Aborted: return kExitInterrupted;
    case RestoreEnding::ErrorReported:
    case RestoreEnding::ProjectBusy: break;
    }
    return kExitErrorReported;
}

int RunRestoreTool(const Options& options, const std::string& projectPath) {
    ConsoleWindows::Settings console;
    console.projectPath = projectPath;
    console.projectFolder = ProjectFolderOf(projectPath);
    console.askOnTerminal = StdinIsTerminal();
    console.dryRun = options.dryRun;
    console.showProgress = !options.quiet && IsTerminal(Stream::Err);
    ConsoleWindows windows(std::move(console));

    RestoreSettings settings;
    settings.onlyEntries = options.members;
    settings.force = options.force;
    // Without a terminal --force is the answer itself.
    if (options.force && !options.dryRun && StdinIsTerminal())
        settings.ask = RestoreSettings::Ask::BeforeOverwritingEdits;
    settings.reportListsLeftAlone = false;

    try {
        SetInterruptMode(InterruptMode::RequestAbort);
        if (!options.dryRun) {
            const RestoreResult result = RunRestore(windows, settings);
            NameLeftAlone(result);
            return ExitStatusOf(result);
        }

        OverlayFileSystem overlay(RealFiles());
        RestoreResult result;
        {
            ScopedFileSystem scope(overlay);
            result = RunRestore(windows, settings);
        }
        if (result.ending == RestoreEnding::Completed || result.ending == RestoreEnding::ErrorReported) {
            // Nothing on disk changes from here on.
            SetInterruptMode(InterruptMode::ExitAtOnce);
            const std::string folder = ProjectFolderOf(projectPath);
            const std::string report = DryRunChanges(overlay, folder.empty() ? fs::path() : NativePath(folder), {}) +
                                       Str(result.restoredCount) + " Datei(en) würden wiederhergestellt.\n";
            Write(Stream::Out, Shown(Stream::Out, report, KeepControls::LineFeedsAndTabs));
        }
        NameLeftAlone(result);
        return ExitStatusOf(result);
    } catch (const ToolInterrupted&) {
        Write(Stream::Err, "\n");
        return kExitInterrupted;
    }
}

}  // namespace tulvex::cli
