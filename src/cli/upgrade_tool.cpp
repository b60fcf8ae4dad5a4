#include "cli/upgrade_tool.h"

#include <filesystem>
#include <optional>

#include "project/project_reader.h"
#include "cli/console_windows.h"
#include "cli/dry_run_report.h"
#include "cli/options.h"
#include "cli/shown_text.h"
#include "platform/file_system.h"
#include "platform/list_order.h"
#include "platform/numbers.h"
#include "preview/overlay_file_system.h"
#include "conversion/abort_requested.h"
#include "platform/paths.h"
#include "platform/run_error.h"
#include "platform/terminal.h"

#ifndef TULVEX_VERSION
#define TULVEX_VERSION "2.0.0"
#endif

namespace tulvex::cli {

namespace fs = std::filesystem;

namespace {

int UsageFailure(const std::string& message) {
    // The message may hold a path or an entry as given.
    Write(Stream::Err, "tulvex-upgrade: " + Shown(Stream::Err, message, KeepControls::None) + "\n");
    return kExitUsage;
}

fs::path NativeArgument(const std::string& text) { return fs::path(std::u8string(text.begin(), text.end())); }

int RunTool(const std::vector<std::string>& args);

}  // namespace

int ExitStatusOf(RunEnding ending) {
    switch (ending) {
    case RunEnding::Completed: return kExitCompleted;
    case RunEnding::MemberFailed:
    case RunEnding::ErrorReported:
    case RunEnding::ProjectBusy: return kExitErrorReported;
    case RunEnding::Aborted: return kExitInterrupted;
    case RunEnding::BackupsKept: return kExitBackupsKept;
    case RunEnding::NothingTicked:
    case RunEnding::Cancelled: break;
    }
    return kExitUsage;
}

void InstallInterruptHandling() {
    InstallInterruptHandler([] { Module1::SetAbortRequested(true); });
}

int RunUpgradeTool(const std::vector<std::string>& args) {
    const int status = RunTool(args);
    // Files a real run converted stay converted; what scripts were to read is lost all the same.
    return status == kExitCompleted && OutputLost() ? kExitErrorReported : status;
}

namespace {

int RunTool(const std::vector<std::string>& args) {
    Options options;
    try {
        options = ParseOptions(args);
    } catch (const UsageError& error) {
        return UsageFailure(std::string(error.what()) + " (Hilfe: tulvex-upgrade --help)");
    }
    if (options.help) {
        Write(Stream::Out, UsageText());
        return kExitCompleted;
    }
    if (options.version) {
        Write(Stream::Out, "tulvex-upgrade " TULVEX_VERSION "\n");
        return kExitCompleted;
    }

    // Absolute from here on, so that a root-relative entry names the same file
    // whether the project was given as "p.vbp" or "./p.vbp"; what is printed
    // still names it as the user did.
    std::error_code ec;
    const std::optional<std::string> absolute = AbsoluteInternalPath(options.project);
    if (!absolute) {
        // On POSIX a backslash in a name is that name's own: using the path
        // anyway would convert a project in another folder.
        const fs::path shown = fs::absolute(NativeArgument(options.project), ec);
        const std::u8string text = shown.u8string();
        return UsageFailure(
            "Der Pfad der Projektdatei enthält \"\\\" in einem Datei- oder Ordnernamen; das wird "
            "nicht unterstützt: " +
            std::string(text.begin(), text.end()));
    }
    const std::string projectPath = *absolute;

    // The project, read as the wizard reads it when its path is chosen. The
    // reader refuses anything but an ordinary file (75) without waiting on
    // it; asked first, under the name the reader finds (in any letter case),
    // so that the user learns what the name is.
    fs::path nativeProject = NativeArgument(options.project);
    try {
        nativeProject = NativePath(projectPath);
    } catch (const RunError&) {
        // A name the reader cannot resolve either: its own error says so below.
    }
    const fs::file_status status = fs::status(nativeProject, ec);
    if (fs::is_directory(status)) return UsageFailure("Die Projektdatei ist ein Ordner: " + options.project);
    if (fs::exists(status) && !fs::is_regular_file(status))
        return UsageFailure("Die Projektdatei ist keine gewöhnliche Datei: " + options.project);
    ProjectMembers members;
    try {
        members = ReadProjectMembers(projectPath);
    } catch (const RunError& error) {
        if (error.number() == err::FileNotFound || error.number() == err::PathNotFound)
            return UsageFailure("Projektdatei nicht gefunden: " + options.project);
        return UsageFailure("Projektdatei kann nicht gelesen werden: " + options.project + " (Fehler " +
                            Str(error.number()) + ": " + error.description() + ")");
    }
    const std::vector<std::string> entries = ListOrder(members.entries);

    if (options.list) {
        const bool terminal = IsTerminal(Stream::Out);
        std::string listing;
        for (const auto& entry : entries)
            listing.append(terminal ? EscapeControls(entry, KeepControls::None) : entry).append("\n");
        Write(Stream::Out, listing);
        return kExitCompleted;
    }

    std::vector<bool> ticked(entries.size(), options.all);
    for (const auto& wanted : options.members) {
        bool found = false;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (entries[i] != wanted) continue;
            ticked[i] = true;
            found = true;
        }
        if (!found) return UsageFailure("Kein Eintrag \"" + wanted + "\" in der Projektdatei (siehe --list).");
    }

    ConsoleWindows::Settings settings;
    settings.entries = entries;
    settings.ticked = ticked;
    settings.backups = !options.noBackup;
    settings.projectPath = projectPath;
    settings.projectFolder = ProjectFolderOf(projectPath);
    settings.overwriteBackups = options.overwriteBackups;
    settings.askOnTerminal = StdinIsTerminal();
    settings.dryRun = options.dryRun;
    settings.showProgress = !options.quiet && IsTerminal(Stream::Err);
    ConsoleWindows windows(std::move(settings));

    try {
        SetInterruptMode(InterruptMode::RequestAbort);
        if (!options.dryRun) return ExitStatusOf(RunConversion(windows).ending);

        OverlayFileSystem overlay(RealFiles());
        RunResult result;
        {
            ScopedFileSystem scope(overlay);
            result = RunConversion(windows);
        }
        switch (result.ending) {
        case RunEnding::Completed:
        case RunEnding::MemberFailed:
        case RunEnding::ErrorReported: {
            // Nothing on disk changes from here on.
            SetInterruptMode(InterruptMode::ExitAtOnce);
            const std::string folder = ProjectFolderOf(projectPath);
            const std::string report = DryRunReport(overlay, folder.empty() ? fs::path() : NativePath(folder), result);
            Write(Stream::Out, Shown(Stream::Out, report, KeepControls::LineFeedsAndTabs));
            break;
        }
        default: break;
        }
        return ExitStatusOf(result.ending);
    } catch (const ToolInterrupted&) {
        Write(Stream::Err, "\n");
        return kExitInterrupted;
    }
}

}  // namespace

}  // namespace tulvex::cli
