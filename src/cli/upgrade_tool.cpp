#include "cli/upgrade_tool.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <new>
#include <optional>

#include "project/project_reader.h"
#include "conversion/member_path.h"
#include "conversion/run_record.h"
#include "cli/console_windows.h"
#include "cli/json_report.h"
#include "cli/report_modes.h"
#include "cli/dry_run_report.h"
#include "cli/html_report.h"
#include "cli/options.h"
#include "cli/project_batch.h"
#include "cli/restore_tool.h"
#include "cli/shown_text.h"
#include "platform/codepage.h"
#include "platform/file_system.h"
#include "project/list_order.h"
#include "platform/numbers.h"
#include "preview/overlay_file_system.h"
#include "preview/predicted_changes.h"
#include "conversion/abort_requested.h"
#include "platform/paths.h"
#include "platform/run_error.h"
#include "platform/terminal.h"

#ifndef TULVEX_VERSION
#define TULVEX_VERSION "2.0.0"
#endif

namespace tulvex::cli {

namespace fs = std::filesystem;

int UsageFailure(const std::string& message) {
    // The message may hold a path or an entry as given.
    Write(Stream::Err, "tulvex-upgrade: " + Shown(Stream::Err, message, KeepControls::None) + "\n");
    return kExitUsage;
}

namespace {

int UsageFailureWithReport(const std::string& message, JsonReport& report) {
    report.addMessage(message);
    return UsageFailure(message);
}

fs::path NativeArgument(const std::string& text) { return fs::path(std::u8string(text.begin(), text.end())); }

// A failure found before any project ran; over several projects the
// document is the one of several, with no project in it.
int FailureBeforeRuns(const std::string& message, int status, JsonReport& report) {
    UsageFailureWithReport(message, report);
    return status;
}

// Why the page may not be written where --report says: that file is one the
// invocation reads (a project or group file, a member, a project's record or
// a backup copy). Empty when it is none of them.
std::string ReportInputProblem(const std::string& reportPath, const std::vector<ProjectJob>& projects,
                               const std::vector<std::string>& groups) {
    const ReportInputCheck check(reportPath);
    if (!check.needed()) return {};
    const auto refused = [&reportPath](const std::string& what) {
        return "Der Bericht darf keine Datei überschreiben, die dieser Aufruf liest: " + reportPath + " ist " + what;
    };
    for (const std::string& group : groups)
        if (check.isReport(group)) return refused("die Projektgruppe " + NativeText(group));
    for (const ProjectJob& job : projects) {
        if (!job.problem.empty()) continue;
        const std::optional<std::string> projectPath = AbsoluteInternalPath(job.path);
        if (!projectPath) continue;
        if (check.isReport(*projectPath)) return refused("die Projektdatei " + job.shown);
        ProjectMembers members;
        try {
            members = ReadProjectMembers(*projectPath);
        } catch (const RunError&) {
            continue;  // the project's own run reports that it cannot be read
        }
        const std::string backupRoot = BackupRootOf(members.folder);
        try {
            if (check.isReport(RunRecord::PathFor(*projectPath, members.folder)))
                return refused("das Protokoll der Umstellung von " + job.shown);
        } catch (const RunError&) {
            // No record can be named: none is read either.
        }
        if (check.isReport(backupRoot + NameOf(*projectPath))) return refused("eine Sicherungskopie von " + job.shown);
        for (const std::string& entry : members.entries) {
            const MemberPath member = MemberPathOf(entry, members.folder);
            if (check.isReport(member.file()))
                return refused("die Datei des Eintrags \"" + entry + "\" in " + job.shown);
            if (check.isReport(member.backupFolder(backupRoot) + member.name))
                return refused("die Sicherungskopie des Eintrags \"" + entry + "\" in " + job.shown);
        }
    }
    return {};
}

int RunTool(const std::vector<std::string>& args, JsonReport& report);
int RunProjects(const Options& options, JsonReport& report, const BatchCheck& beforeRuns = {});
ProjectOutcome RunProject(const Options& options, const ProjectJob& job, JsonReport& report);
int RunProjectSteps(const Options& options, const ProjectJob& job, ProjectOutcome& outcome, JsonReport& report);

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

std::string UnexpectedFailureText(const std::exception_ptr& failure) {
    std::string cause;
    try {
        std::rethrow_exception(failure);
    } catch (const RunError& error) {
        cause = "Fehler " + Str(error.number()) + ": " + error.description();
    } catch (const std::bad_alloc&) {
        cause = "Fehler " + Str(err::OutOfMemory) + ": " + ErrorDescription(err::OutOfMemory);
    } catch (const std::exception& error) {
        cause = error.what();
    } catch (...) {
        cause = "unbekannte Ausnahme";
    }
    return "Unerwarteter Fehler (" + cause + "); bereits geänderte Dateien bleiben, wie sie sind.";
}

int ReportUnexpectedFailure(const std::exception_ptr& failure, JsonReport& report) {
    const std::string message = UnexpectedFailureText(failure);
    Write(Stream::Err, "tulvex-upgrade: " + Shown(Stream::Err, message, KeepControls::None) + "\n");
    // Standard output still carries one document, if it carries none yet:
    // the one gathered so far, or, should that be what failed, one with
    // nothing but the message.
    if (report.enabled()) {
        report.disable();
        std::string document;
        try {
            report.addMessage(message);
            document = report.finish(kExitErrorReported);
        } catch (...) {
            document = FailureJsonDocument(report.mode(), message);
        }
        Write(Stream::Out, document);
    }
    return kExitErrorReported;
}

int RunUpgradeTool(const std::vector<std::string>& args) {
    JsonReport report(AsksForJson(args));
    int status = kExitErrorReported;
    // Whatever fails after the run changed files, the files stay as the run
    // left them (each one whole, the record beside them true): the tool
    // ends with a message and a status that says so, never by an exception
    // (which would abort it, its report unwritten).
    try {
        status = RunTool(args, report);
        if (report.enabled()) {
            const std::string document = report.finish(status);
            report.disable();
            Write(Stream::Out, document);
        }
    } catch (...) {
        status = ReportUnexpectedFailure(std::current_exception(), report);
    }
    // Files a real run converted stay converted; what scripts were to read is
    // lost all the same. A script must never read "done" or "changes pending"
    // from a report it never got.
    const bool readable = status == kExitCompleted || status == kExitChangesPending;
    return readable && OutputLost() ? kExitErrorReported : status;
}

namespace {

int RunTool(const std::vector<std::string>& args, JsonReport& report) {
    Options options;
    try {
        options = ParseOptions(args);
    } catch (const UsageError& error) {
        const std::string message = std::string(error.what()) + " (Hilfe: tulvex-upgrade --help)";
        const Options given = OptionsAsGiven(args);
        report.setMode(ModeName(given));
        if (!report.enabled() || IsSingleProject(given) || given.projects.empty())
            return UsageFailureWithReport(message, report);
        // Over several projects or a group the document is the batch one,
        // with no project run, whatever the usage error is.
        report.setProjectDocuments({}, {});
        return UsageFailure(message);
    }
    if (options.help) report.disable();
    report.setMode(ModeName(options));
    // The JSON document is written in every ending, Ctrl-C included, so
    // Ctrl-C only asks to stop; nothing is changed before the run asks too.
    if (report.enabled()) SetInterruptMode(InterruptMode::RequestAbort);
    if (options.help) {
        Write(Stream::Out, UsageText());
        return kExitCompleted;
    }
    if (options.version) {
        if (report.enabled()) {
            report.disable();
            Write(Stream::Out, VersionJsonDocument());
        } else {
            Write(Stream::Out, "tulvex-upgrade " TULVEX_VERSION "\n");
        }
        return kExitCompleted;
    }
    // Over several projects the document is the one of several in every
    // ending; the projects' own documents fill it as they run.
    if (report.enabled() && !IsSingleProject(options)) report.setProjectDocuments({}, {});
    // Chosen once, before any project is read: every entry, list, scan and
    // diff of the invocation is decoded from it.
    std::optional<RunCodePageScope> codePage;
    if (options.codePage != 0) {
        codePage.emplace(options.codePage);
    } else if (std::string problem; DefaultCodePage(&problem), !problem.empty()) {
        return UsageFailureWithReport(problem + " (Hilfe: tulvex-upgrade --help)", report);
    }
    if (options.report.empty()) return RunProjects(options, report);
    if (const std::string problem = ReportPathProblem(options.report); !problem.empty())
        return UsageFailureWithReport(problem, report);
    // One project is checked here; the projects of several (groups, folders)
    // once they are known, before the first of them runs.
    if (IsSingleProject(options)) {
        if (const std::string problem = ReportInputProblem(options.report, {{options.project, options.project}}, {});
            !problem.empty())
            return UsageFailureWithReport(problem, report);
    }
    HtmlReport page(options, args);
    if (const std::string problem = page.open(); !problem.empty())
        return FailureBeforeRuns(problem, kExitErrorReported, report);
    const ScopedHtmlReport pageScope(page);
    // The page is written in every ending, Ctrl-C included, as the JSON document is.
    SetInterruptMode(InterruptMode::RequestAbort);
    const BatchCheck inputs = [&](const std::vector<ProjectJob>& projects, const std::vector<std::string>& groups) {
        const std::string problem = ReportInputProblem(options.report, projects, groups);
        if (problem.empty()) return kExitCompleted;
        page.discard();
        return UsageFailure(problem);
    };
    const int status = page.finish(RunProjects(options, report, inputs));
    if (!page.problem().empty()) report.addMessage(page.problem());
    return status;
}

int RunProjects(const Options& options, JsonReport& report, const BatchCheck& beforeRuns) {
    if (IsSingleProject(options)) return RunProject(options, {options.project, options.project}, report).status;
    if (!report.enabled()) {
        return RunProjectBatch(
            options, [&](const ProjectJob& job) { return RunProject(options, job, report); }, beforeRuns);
    }
    // One document for the whole invocation, with each project's own in it.
    std::vector<std::string> documents;
    std::vector<SkippedPath> skipped;
    const int status = RunProjectBatch(
        options,
        [&](const ProjectJob& job) {
            JsonReport own(true);
            own.setMode(ModeName(options));
            ProjectOutcome outcome = RunProject(options, job, own);
            try {
                documents.push_back(own.finish(outcome.status));
            } catch (...) {
                // The project's own document cannot be made: the others still can.
                outcome.message = UnexpectedFailureText(std::current_exception());
                outcome.status = kExitErrorReported;
                UsageFailure(outcome.message);
                documents.push_back(FailureJsonDocument(ModeName(options), outcome.message));
            }
            return outcome;
        },
        beforeRuns, &skipped);
    // Written at the very end, with the status the invocation ends with (a
    // page that cannot be written still changes it).
    report.setProjectDocuments(std::move(documents), std::move(skipped));
    return status;
}

ProjectOutcome RunProject(const Options& options, const ProjectJob& job, JsonReport& report) {
    ProjectOutcome outcome;
    HtmlReport* page = ActiveHtmlReport();
    if (page) page->beginProject(job.shown);
    try {
        outcome.status = RunProjectSteps(options, job, outcome, report);
    } catch (const ToolInterrupted&) {
        Write(Stream::Err, "\n");
        outcome.status = kExitInterrupted;
    } catch (...) {
        // What this project's run changed stays as the run left it; the
        // projects after it still run, as after any other failure.
        outcome.message = UnexpectedFailureText(std::current_exception());
        outcome.status = kExitErrorReported;
        UsageFailureWithReport(outcome.message, report);
    }
    if (page) page->endProject(outcome);
    return outcome;
}

// One project, from its path to its exit status; what the summary of several
// projects needs goes to `outcome`.
int RunProjectSteps(const Options& options, const ProjectJob& job, ProjectOutcome& outcome, JsonReport& report) {
    const auto UsageFailure = [&outcome, &report](const std::string& message) {
        outcome.message = message;
        return UsageFailureWithReport(message, report);
    };
    report.setProject(job.path);
    if (!job.problem.empty()) {
        UsageFailure(job.problem);
        return kExitErrorReported;
    }
    // Absolute from here on, so that a root-relative entry names the same file
    // whether the project was given as "p.vbp" or "./p.vbp"; what is printed
    // still names it as the user did.
    std::error_code ec;
    const std::optional<std::string> absolute = AbsoluteInternalPath(job.path);
    if (!absolute) {
        // On POSIX a backslash in a name is that name's own: using the path
        // anyway would convert a project in another folder.
        const fs::path shown = fs::absolute(NativeArgument(job.path), ec);
        const std::u8string text = shown.u8string();
        return UsageFailure(
            "Der Pfad der Projektdatei enthält \"\\\" in einem Datei- oder Ordnernamen; das wird "
            "nicht unterstützt: " +
            std::string(text.begin(), text.end()));
    }
    const std::string projectPath = *absolute;
    report.setProject(NativeText(projectPath));

    // The project, read as the wizard reads it when its path is chosen. The
    // reader refuses anything but an ordinary file (75) without waiting on
    // it; asked first, under the name the reader finds (in any letter case),
    // so that the user learns what the name is.
    fs::path nativeProject = NativeArgument(job.path);
    try {
        nativeProject = NativePath(projectPath);
    } catch (const RunError&) {
        // A name the reader cannot resolve either: its own error says so below.
    }
    const fs::file_status status = fs::status(nativeProject, ec);
    if (fs::is_directory(status)) return UsageFailure("Die Projektdatei ist ein Ordner: " + job.shown);
    if (fs::exists(status) && !fs::is_regular_file(status))
        return UsageFailure("Die Projektdatei ist keine gewöhnliche Datei: " + job.shown);
    ProjectMembers members;
    try {
        members = ReadProjectMembers(projectPath);
    } catch (const RunError& error) {
        if (error.number() == err::FileNotFound || error.number() == err::PathNotFound)
            return UsageFailure("Projektdatei nicht gefunden: " + job.shown);
        return UsageFailure("Projektdatei kann nicht gelesen werden: " + job.shown + " (Fehler " + Str(error.number()) +
                            ": " + error.description() + ")");
    }
    const std::vector<std::string> entries = ListOrder(members.entries);
    if (InterruptRequested()) return kExitInterrupted;

    if (options.list) {
        if (HtmlReport* page = ActiveHtmlReport()) page->addListing(projectPath, entries);
        const bool terminal = IsTerminal(Stream::Out);
        std::string listing;
        for (const auto& entry : entries)
            listing.append(terminal ? EscapeControls(entry, KeepControls::None) : entry).append("\n");
        Write(Stream::Out, listing);
        return kExitCompleted;
    }

    for (const auto& wanted : options.members) {
        if (std::find(entries.begin(), entries.end(), wanted) == entries.end())
            return UsageFailure("Kein Eintrag \"" + wanted + "\" in der Projektdatei (siehe --list).");
    }
    if (options.restore) return RunRestoreTool(options, job, projectPath, report, outcome);

    // --scan and --check look at every member unless told which.
    const bool allByDefault = (options.scan || options.check) && options.members.empty();
    std::vector<bool> ticked(entries.size(), options.all || allByDefault);
    for (const auto& wanted : options.members) {
        for (std::size_t i = 0; i < entries.size(); ++i) ticked[i] = ticked[i] || entries[i] == wanted;
    }

    if (options.scan || report.enabled() || ActiveHtmlReport()) {
        std::vector<std::string> looked;
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (ticked[i]) looked.push_back(entries[i]);
        // Over several projects a dry run or --check looks at the files as
        // the projects before it left them, as the real run would find them.
        std::optional<ScopedFileSystem> view;
        if (job.overlay) view.emplace(*job.overlay);
        const std::optional<int> status = ScanMembers(projectPath, looked, options.scan, report);
        if (status) return *status;
    }

    ConsoleWindows::Settings settings;
    settings.entries = entries;
    settings.ticked = ticked;
    settings.backups = !options.noBackup;
    settings.projectPath = projectPath;
    settings.projectFolder = ProjectFolderOf(projectPath);
    settings.overwriteBackups = options.overwriteBackups;
    settings.askOnTerminal = StdinIsTerminal();
    settings.dryRun = options.dryRun || options.check;
    settings.showProgress = !options.quiet && IsTerminal(Stream::Err);
    settings.json = report.enabled();
    if (job.inBatch) settings.progressLabel = job.shown;
    if (job.written) {
        const WrittenFiles& written = *job.written;
        settings.backupsAreOwn = [&written, projectPath] {
            try {
                return written.holdsOnlyOurs(AbsoluteInternal(ProjectFolderOf(projectPath)) + "_Backup\\");
            } catch (const RunError&) {
                return false;
            }
        };
    }
    ConsoleWindows windows(std::move(settings));
    const std::string folder = ProjectFolderOf(projectPath);
    const auto ended = [&](const RunResult& result) {
        outcome.changedCount = result.changedCount;
        outcome.backupCopies = result.backupCopies;
        outcome.message = windows.lastError();
        return ExitStatusOf(result.ending);
    };

    try {
        SetInterruptMode(InterruptMode::RequestAbort);
        if (!options.dryRun && !options.check) return ended(RealRun(windows, folder, report));

        std::optional<OverlayFileSystem> ownView;
        OverlayFileSystem& overlay = job.overlay ? *job.overlay : ownView.emplace(RealFiles());
        // What an earlier project of this invocation changed is not this one's change.
        const ViewState earlier = StateOf(overlay);
        RunResult result;
        {
            ScopedFileSystem scope(overlay);
            result = RunConversion(windows);
        }
        ReportRun(windows, result, report);
        switch (result.ending) {
        case RunEnding::Completed:
        case RunEnding::MemberFailed:
        case RunEnding::ErrorReported: {
            // Nothing on disk changes from here on.
            if (!report.enabled()) SetInterruptMode(InterruptMode::ExitAtOnce);
            const fs::path base = folder.empty() ? fs::path() : NativePath(folder);
            const std::vector<PredictedContentChange> changes =
                PredictedContentChanges(overlay, base, result.backupCopies, earlier);
            std::vector<std::string> shown;
            for (const auto& change : changes) shown.push_back(change.shown);
            report.setChangedFiles(shown);
            if (HtmlReport* page = ActiveHtmlReport()) page->setChangedFiles(shown);
            if (options.check) {
                if (!report.enabled())
                    Write(Stream::Out, Shown(Stream::Out, CheckReport(shown, result), KeepControls::LineFeedsAndTabs));
                const int status = ended(result);
                return status == kExitCompleted && !changes.empty() ? kExitChangesPending : status;
            }
            if (report.enabled()) {
                report.setDiff(DryRunReport(overlay, base, result, earlier));
                break;
            }
            // Each file's diff is written as soon as it is made.
            WriteDryRunReport(changes, result, [](const std::string& part) {
                Write(Stream::Out, Shown(Stream::Out, part, KeepControls::LineFeedsAndTabs));
            });
            break;
        }
        case RunEnding::NothingTicked:
            // A project without members: a run would change nothing, which
            // is what --check is asked; the run's message says why.
            if (options.check) {
                ended(result);
                return kExitCompleted;
            }
            break;
        default: break;
        }
        return ended(result);
    } catch (const ToolInterrupted&) {
        Write(Stream::Err, "\n");
        ReportMessages(windows, report);
        return kExitInterrupted;
    }
}

}  // namespace

}  // namespace tulvex::cli
