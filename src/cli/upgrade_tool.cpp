#include "cli/upgrade_tool.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <new>
#include <optional>

#include "cli/html_report.h"
#include "cli/json_report.h"
#include "cli/options.h"
#include "cli/project_batch.h"
#include "cli/project_steps.h"
#include "cli/report_modes.h"
#include "cli/report_sink.h"
#include "cli/shown_text.h"
#include "conversion/abort_requested.h"
#include "conversion/member_path.h"
#include "conversion/run_record.h"
#include "platform/codepage.h"
#include "platform/numbers.h"
#include "platform/paths.h"
#include "platform/run_error.h"
#include "platform/terminal.h"
#include "project/project_reader.h"
#include "tulvex_version.h"

namespace tulvex::cli {

namespace fs = std::filesystem;

int UsageFailure(const std::string& message) {
    // The message may hold a path or an entry as given.
    Write(Stream::Err, "tulvex-upgrade: " + Shown(Stream::Err, message, KeepControls::None) + "\n");
    return kExitUsage;
}

namespace {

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

int RunTool(const std::vector<std::string>& args, JsonReport& document);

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

// The options, or the exit status of a usage error (reported).
std::optional<int> ParseArguments(const std::vector<std::string>& args, JsonReport& document, Options& options) {
    try {
        options = ParseOptions(args);
        return std::nullopt;
    } catch (const UsageError& error) {
        const std::string message = std::string(error.what()) + " (Hilfe: tulvex-upgrade --help)";
        const Options given = OptionsAsGiven(args);
        document.setMode(ModeName(given));
        if (!document.enabled() || IsSingleProject(given) || given.projects.empty())
            return ReportSink(document).usageFailure(message);
        // Over several projects or a group the document is the batch one,
        // with no project run, whatever the usage error is.
        document.setProjectDocuments({}, {});
        return UsageFailure(message);
    }
}

// --help and --version print their own text (--json --version a small document).
int PrintHelpOrVersion(const Options& options, JsonReport& document) {
    if (options.help) {
        document.disable();
        Write(Stream::Out, UsageText());
    } else if (document.enabled()) {
        document.disable();
        Write(Stream::Out, VersionJsonDocument());
    } else {
        Write(Stream::Out, "tulvex-upgrade " TULVEX_VERSION "\n");
    }
    return kExitCompleted;
}

// The code page every entry, list, scan and diff of the invocation is
// decoded from, chosen once before any project is read; the exit status of a
// usage error when the system's own cannot be used.
std::optional<int> ChooseCodePage(const Options& options, std::optional<RunCodePageScope>& codePage,
                                  ReportSink& report) {
    if (options.codePage != 0) {
        codePage.emplace(options.codePage);
    } else if (std::string problem; DefaultCodePage(&problem), !problem.empty()) {
        return report.usageFailure(problem + " (Hilfe: tulvex-upgrade --help)");
    }
    return std::nullopt;
}

int RunProjects(const Options& options, ReportSink& report, const BatchCheck& beforeRuns = {});
int RunProjectsWithPage(const Options& options, const std::vector<std::string>& args, ReportSink& report);

int RunTool(const std::vector<std::string>& args, JsonReport& document) {
    Options options;
    if (const std::optional<int> failed = ParseArguments(args, document, options)) return *failed;
    if (options.help || options.version) return PrintHelpOrVersion(options, document);
    document.setMode(ModeName(options));
    // The JSON document is written in every ending, Ctrl-C included, so
    // Ctrl-C only asks to stop; nothing is changed before the run asks too.
    if (document.enabled()) SetInterruptMode(InterruptMode::RequestAbort);
    // Over several projects the document is the one of several in every
    // ending; the projects' own documents fill it as they run.
    if (document.enabled() && !IsSingleProject(options)) document.setProjectDocuments({}, {});
    ReportSink report(document);
    std::optional<RunCodePageScope> codePage;
    if (const std::optional<int> failed = ChooseCodePage(options, codePage, report)) return *failed;
    if (options.report.empty()) return RunProjects(options, report);
    return RunProjectsWithPage(options, args, report);
}

// --report: the projects, with the page written at the end, in every ending.
int RunProjectsWithPage(const Options& options, const std::vector<std::string>& args, ReportSink& report) {
    if (const std::string problem = ReportPathProblem(options.report); !problem.empty())
        return report.usageFailure(problem);
    // One project is checked here; the projects of several (groups, folders)
    // once they are known, before the first of them runs.
    if (IsSingleProject(options)) {
        if (const std::string problem = ReportInputProblem(options.report, {{options.project, options.project}}, {});
            !problem.empty())
            return report.usageFailure(problem);
    }
    HtmlReport page(options, args);
    if (const std::string problem = page.open(); !problem.empty()) {
        report.usageFailure(problem);
        return kExitErrorReported;
    }
    ReportSink withPage = report.withPage(page);
    // The page is written in every ending, Ctrl-C included, as the JSON document is.
    SetInterruptMode(InterruptMode::RequestAbort);
    const BatchCheck inputs = [&](const std::vector<ProjectJob>& projects, const std::vector<std::string>& groups) {
        const std::string problem = ReportInputProblem(options.report, projects, groups);
        if (problem.empty()) return kExitCompleted;
        page.discard();
        return UsageFailure(problem);
    };
    const int status = page.finish(RunProjects(options, withPage, inputs));
    if (!page.problem().empty()) report.addMessage(page.problem());
    return status;
}

int RunProjects(const Options& options, ReportSink& report, const BatchCheck& beforeRuns) {
    if (IsSingleProject(options)) return RunProject(options, {options.project, options.project}, report).status;
    const auto runOne = [&](const ProjectJob& job) { return RunProject(options, job, report); };
    if (!report.json()) return RunProjectBatch(options, report, runOne, beforeRuns);
    // One document for the whole invocation, with each project's own in it.
    std::vector<std::string> documents;
    std::vector<SkippedPath> skipped;
    const int status = RunProjectBatch(
        options, report,
        [&](const ProjectJob& job) {
            JsonReport own(true);
            own.setMode(ModeName(options));
            ReportSink ownReport = report.withDocument(own);
            ProjectOutcome outcome = RunProject(options, job, ownReport);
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

}  // namespace

}  // namespace tulvex::cli
