#include "cli/restore_tool.h"

#include <algorithm>
#include <optional>

#include "cli/console_windows.h"
#include "cli/dry_run_report.h"
#include "preview/overlay_file_system.h"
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

// Each file left alone on the error stream, one line each, with its reason;
// then each member that still uses the new names while the project file
// would name only the old library.
void NameLeftAlone(const RestoreResult& result) {
    std::string lines;
    for (const auto& file : result.leftAlone) lines += LeftAloneLine(file) + "\n";
    for (const auto& member : result.stillNew) lines += StillNewLine(member, result.projectKeepsBoth) + "\n";
    if (!lines.empty()) Write(Stream::Err, Shown(Stream::Err, lines, KeepControls::LineFeeds));
}

// The project file on a line of its own, as the report of a restore names it.
std::string ProjectDryRunLine(const RestoreResult& result) {
    switch (result.project) {
    case RestoreResult::Project::Restored: return "Projektdatei würde wiederhergestellt: " + result.projectShown + "\n";
    case RestoreResult::Project::BothReferences:
        return "Projektdatei würde angepasst (Verweise auf Tulvex 1.0 und 2.0): " + result.projectShown + "\n";
    case RestoreResult::Project::Untouched: break;
    }
    return {};
}

}  // namespace

int ExitStatusOf(const RestoreResult& result) {
    switch (result.ending) {
    case RestoreEnding::Completed:
        return result.leftAlone.empty() && result.stillNew.empty() ? kExitCompleted : kExitErrorReported;
    case RestoreEnding::Cancelled: return kExitBackupsKept;
    case RestoreEnding::Aborted: return kExitInterrupted;
    case RestoreEnding::ErrorReported:
    case RestoreEnding::ProjectBusy: break;
    }
    return kExitErrorReported;
}

namespace {

// Reports the ending and returns its exit status; the summary of several
// projects gets the count and, for a failure, what it was.
int Ended(const ConsoleWindows& windows, const RestoreResult& result, ReportSink& report, ProjectOutcome& outcome) {
    outcome.changedCount = result.restoredCount;
    if (result.ending != RestoreEnding::Completed) {
        outcome.message = windows.lastError();
    } else if (!result.leftAlone.empty()) {
        outcome.message = Str(result.restoredCount) +
                          " Datei(en) wiederhergestellt; seit der Umstellung geändert oder gelöscht und nicht "
                          "wiederhergestellt: " +
                          Str(static_cast<std::int64_t>(result.leftAlone.size()));
    } else if (!result.stillNew.empty()) {
        outcome.message = Str(result.restoredCount) + " Datei(en) wiederhergestellt; Dateien weiter mit Tulvex 2.0: " +
                          Str(static_cast<std::int64_t>(result.stillNew.size()));
    }
    report.setRestore(windows, result);
    NameLeftAlone(result);
    return ExitStatusOf(result);
}

// The console's face of the two windows for a restore: no list, no ticks.
ConsoleWindows::Settings RestoreConsole(const Options& options, const ProjectJob& job, const std::string& projectPath,
                                        const ReportSink& report) {
    ConsoleWindows::Settings console;
    console.projectPath = projectPath;
    console.projectFolder = ProjectFolderOf(projectPath);
    console.askOnTerminal = StdinIsTerminal();
    console.dryRun = options.dryRun;
    console.showProgress = !options.quiet && IsTerminal(Stream::Err);
    console.json = report.json();
    if (job.inBatch) console.progressLabel = job.shown;
    return console;
}

RestoreSettings RestoreSettingsOf(const Options& options) {
    RestoreSettings settings;
    settings.onlyEntries = options.members;
    settings.force = options.force;
    // Without a terminal --force is the answer itself.
    if (options.force && !options.dryRun && StdinIsTerminal())
        settings.ask = RestoreSettings::Ask::BeforeOverwritingEdits;
    settings.reportListsLeftAlone = false;
    return settings;
}

// --dry-run --restore: the restore in the job's view of the files (or one
// of its own), and what it would change as a diff.
RestoreResult DryRestore(ConsoleWindows& windows, const RestoreSettings& settings, const ProjectJob& job,
                         const std::string& projectPath, ReportSink& report) {
    std::optional<OverlayFileSystem> ownView;
    OverlayFileSystem& overlay = job.overlay ? *job.overlay : ownView.emplace(RealFiles());
    // What an earlier project of this invocation put back is not this one's change.
    const ViewState earlier = StateOf(overlay);
    RestoreResult result;
    {
        ScopedFileSystem scope(overlay);
        result = RunRestore(windows, settings);
    }
    if (result.ending == RestoreEnding::Completed || result.ending == RestoreEnding::ErrorReported) {
        report.nothingChangesFromHere();
        const std::string folder = ProjectFolderOf(projectPath);
        const fs::path base = folder.empty() ? fs::path() : NativePath(folder);
        const std::string counts =
            Str(result.restoredCount) + " Datei(en) würden wiederhergestellt.\n" + ProjectDryRunLine(result);
        if (report.json()) {
            report.setDiff(DryRunChanges(overlay, base, {}, earlier) + counts);
        } else {
            // Each file's diff is written as soon as it is made.
            const auto write = [&report](const std::string& part) { report.setDiff(part); };
            WriteDryRunChanges(overlay, base, {}, earlier, write);
            write(counts);
        }
    }
    return result;
}

}  // namespace

int RunRestoreTool(const Options& options, const ProjectJob& job, const std::string& projectPath, ReportSink& report,
                   ProjectOutcome& outcome) {
    ConsoleWindows windows(RestoreConsole(options, job, projectPath, report));
    const RestoreSettings settings = RestoreSettingsOf(options);
    try {
        SetInterruptMode(InterruptMode::RequestAbort);
        const RestoreResult result =
            options.dryRun ? DryRestore(windows, settings, job, projectPath, report) : RunRestore(windows, settings);
        return Ended(windows, result, report, outcome);
    } catch (const ToolInterrupted&) {
        Write(Stream::Err, "\n");
        report.addMessages(windows);
        return kExitInterrupted;
    }
}

}  // namespace tulvex::cli
