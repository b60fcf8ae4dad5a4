#include "cli/project_steps.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/console_windows.h"
#include "cli/dry_run_report.h"
#include "cli/report_modes.h"
#include "cli/restore_tool.h"
#include "cli/shown_text.h"
#include "cli/upgrade_tool.h"
#include "conversion/member_path.h"
#include "platform/file_system.h"
#include "platform/numbers.h"
#include "platform/paths.h"
#include "platform/run_error.h"
#include "platform/terminal.h"
#include "preview/overlay_file_system.h"
#include "preview/predicted_changes.h"
#include "project/list_order.h"
#include "project/project_reader.h"

namespace tulvex::cli {

namespace fs = std::filesystem;

namespace {

fs::path NativeArgument(const std::string& text) { return fs::path(std::u8string(text.begin(), text.end())); }

// The project file as the steps after reading it know it.
struct ReadProject {
    std::string path;                  // absolute, internal
    std::vector<std::string> entries;  // in list order
};

// Why the project file cannot be read as one: it is a folder or no ordinary
// file. Asked first, under the name the reader finds (in any letter case),
// so that the user learns what the name is; the reader itself refuses
// anything but an ordinary file (75) without waiting on it.
std::string ProjectFileKindProblem(const ProjectJob& job, const std::string& projectPath) {
    fs::path nativeProject = NativeArgument(job.path);
    try {
        nativeProject = NativePath(projectPath);
    } catch (const RunError&) {
        // A name the reader cannot resolve either: its own error says so.
    }
    std::error_code ec;
    const fs::file_status status = fs::status(nativeProject, ec);
    if (fs::is_directory(status)) return "Die Projektdatei ist ein Ordner: " + job.shown;
    if (fs::exists(status) && !fs::is_regular_file(status))
        return "Die Projektdatei ist keine gewöhnliche Datei: " + job.shown;
    return {};
}

// The steps of one project, each ending the project with its exit status
// when it is the last (a failure, a mode that ends there) or handing on
// what the next one needs.
class ProjectSteps {
public:
    ProjectSteps(const Options& options, const ProjectJob& job, ProjectOutcome& outcome, ReportSink& report)
        : m_options(options), m_job(job), m_outcome(outcome), m_report(report) {}

    int run() {
        m_report.setProject(m_job.path);
        if (!m_job.problem.empty()) {
            fail(m_job.problem);
            return kExitErrorReported;
        }
        if (const std::optional<int> ended = readProject()) return *ended;
        if (m_options.list) return listEntries();
        if (const std::optional<int> ended = findNamedMembers()) return *ended;
        if (m_options.restore) return RunRestoreTool(m_options, m_job, m_project.path, m_report, m_outcome);
        const std::vector<bool> ticked = ticks();
        if (const std::optional<int> ended = lookAtMembers(ticked)) return *ended;
        ConsoleWindows windows(consoleSettings(ticked));
        return convert(windows);
    }

private:
    // A failure of this project: on standard error, in the document, and
    // for the summary of several.
    int fail(const std::string& message) {
        m_outcome.message = message;
        return m_report.usageFailure(message);
    }

    // The project, read as the wizard reads it when its path is chosen.
    std::optional<int> readProject() {
        // Absolute from here on, so that a root-relative entry names the same
        // file whether the project was given as "p.vbp" or "./p.vbp"; what is
        // printed still names it as the user did.
        const std::optional<std::string> absolute = AbsoluteInternalPath(m_job.path);
        if (!absolute) {
            // On POSIX a backslash in a name is that name's own: using the
            // path anyway would convert a project in another folder.
            std::error_code ec;
            const std::u8string text = fs::absolute(NativeArgument(m_job.path), ec).u8string();
            return fail(
                "Der Pfad der Projektdatei enthält \"\\\" in einem Datei- oder Ordnernamen; das wird "
                "nicht unterstützt: " +
                std::string(text.begin(), text.end()));
        }
        m_project.path = *absolute;
        m_report.setProject(NativeText(m_project.path));
        if (const std::string problem = ProjectFileKindProblem(m_job, m_project.path); !problem.empty())
            return fail(problem);
        ProjectMembers members;
        try {
            members = ReadProjectMembers(m_project.path);
        } catch (const RunError& error) {
            if (error.number() == err::FileNotFound || error.number() == err::PathNotFound)
                return fail("Projektdatei nicht gefunden: " + m_job.shown);
            return fail("Projektdatei kann nicht gelesen werden: " + m_job.shown + " (Fehler " + Str(error.number()) +
                        ": " + error.description() + ")");
        }
        m_project.entries = ListOrder(members.entries);
        if (InterruptRequested()) return kExitInterrupted;
        return std::nullopt;
    }

    int listEntries() {
        m_report.addListing(m_project.path, m_project.entries);
        return kExitCompleted;
    }

    // Every entry that --member names is in the list.
    std::optional<int> findNamedMembers() {
        const std::vector<std::string>& entries = m_project.entries;
        for (const auto& wanted : m_options.members) {
            if (std::find(entries.begin(), entries.end(), wanted) == entries.end())
                return fail("Kein Eintrag \"" + wanted + "\" in der Projektdatei (siehe --list).");
        }
        return std::nullopt;
    }

    // The ticks of the list, as the user would set them: all (--all), the
    // named members, or for --scan and --check every member unless told which.
    std::vector<bool> ticks() const {
        const std::vector<std::string>& entries = m_project.entries;
        const bool allByDefault = (m_options.scan || m_options.check) && m_options.members.empty();
        std::vector<bool> ticked(entries.size(), m_options.all || allByDefault);
        for (const auto& wanted : m_options.members) {
            for (std::size_t i = 0; i < entries.size(); ++i) ticked[i] = ticked[i] || entries[i] == wanted;
        }
        return ticked;
    }

    // --scan, and the look at the ticked members that the document and the
    // page show in every mode.
    std::optional<int> lookAtMembers(const std::vector<bool>& ticked) {
        if (!m_options.scan && !m_report.gathers()) return std::nullopt;
        std::vector<std::string> looked;
        for (std::size_t i = 0; i < m_project.entries.size(); ++i)
            if (ticked[i]) looked.push_back(m_project.entries[i]);
        // Over several projects a dry run or --check looks at the files as
        // the projects before it left them, as the real run would find them.
        std::optional<ScopedFileSystem> view;
        if (m_job.overlay) view.emplace(*m_job.overlay);
        return ScanMembers(m_project.path, looked, m_options.scan, m_report);
    }

    // The console's face of the two windows, set as the options say.
    ConsoleWindows::Settings consoleSettings(const std::vector<bool>& ticked) const {
        const std::string& projectPath = m_project.path;
        ConsoleWindows::Settings settings;
        settings.entries = m_project.entries;
        settings.ticked = ticked;
        settings.backups = !m_options.noBackup;
        settings.projectPath = projectPath;
        settings.projectFolder = ProjectFolderOf(projectPath);
        settings.overwriteBackups = m_options.overwriteBackups;
        settings.askOnTerminal = StdinIsTerminal();
        settings.dryRun = m_options.dryRun || m_options.check;
        settings.showProgress = !m_options.quiet && IsTerminal(Stream::Err);
        settings.json = m_report.json();
        if (m_job.inBatch) settings.progressLabel = m_job.shown;
        if (m_job.written) {
            const WrittenFiles& written = *m_job.written;
            settings.backupsAreOwn = [&written, projectPath] {
                try {
                    return written.holdsOnlyOurs(BackupRootOf(AbsoluteInternal(ProjectFolderOf(projectPath))));
                } catch (const RunError&) {
                    return false;
                }
            };
        }
        return settings;
    }

    // The conversion run: on the disk, or as a dry run or --check in a view
    // of the files.
    int convert(ConsoleWindows& windows) {
        try {
            SetInterruptMode(InterruptMode::RequestAbort);
            if (!m_options.dryRun && !m_options.check)
                return ended(windows, RealRun(windows, ProjectFolderOf(m_project.path), m_report));
            return dryRunOrCheck(windows);
        } catch (const ToolInterrupted&) {
            Write(Stream::Err, "\n");
            m_report.addMessages(windows);
            return kExitInterrupted;
        }
    }

    int dryRunOrCheck(ConsoleWindows& windows) {
        std::optional<OverlayFileSystem> ownView;
        OverlayFileSystem& overlay = m_job.overlay ? *m_job.overlay : ownView.emplace(RealFiles());
        // What an earlier project of this invocation changed is not this one's change.
        const ViewState earlier = StateOf(overlay);
        RunResult result;
        {
            ScopedFileSystem scope(overlay);
            result = RunConversion(windows);
        }
        ReportRun(windows, result, m_report);
        switch (result.ending) {
        case RunEnding::Completed:
        case RunEnding::MemberFailed:
        case RunEnding::ErrorReported: return predictedChanges(windows, overlay, result, earlier);
        case RunEnding::NothingTicked:
            // A project without members: a run would change nothing, which
            // is what --check is asked; the run's message says why.
            if (m_options.check) {
                ended(windows, result);
                return kExitCompleted;
            }
            break;
        default: break;
        }
        return ended(windows, result);
    }

    // What the dry run changed in its view: the files for --check, the diff
    // for --dry-run.
    int predictedChanges(const ConsoleWindows& windows, OverlayFileSystem& overlay, const RunResult& result,
                         const ViewState& earlier) {
        m_report.nothingChangesFromHere();
        const std::string folder = ProjectFolderOf(m_project.path);
        const fs::path base = folder.empty() ? fs::path() : NativePath(folder);
        const std::vector<PredictedContentChange> changes =
            PredictedContentChanges(overlay, base, result.backupCopies, earlier);
        std::vector<std::string> shown;
        for (const auto& change : changes) shown.push_back(change.shown);
        m_report.setChangedFiles(shown);
        if (m_options.check) {
            m_report.printText(CheckReport(shown, result));
            const int status = ended(windows, result);
            return status == kExitCompleted && !changes.empty() ? kExitChangesPending : status;
        }
        if (m_report.json()) {
            m_report.setDiff(DryRunReport(overlay, base, result, earlier));
        } else {
            // Each file's diff is written as soon as it is made.
            WriteDryRunReport(changes, result, [this](const std::string& part) { m_report.setDiff(part); });
        }
        return ended(windows, result);
    }

    // The run's ending as the summary of several projects needs it, and its exit status.
    int ended(const ConsoleWindows& windows, const RunResult& result) {
        m_outcome.changedCount = result.changedCount;
        m_outcome.backupCopies = result.backupCopies;
        m_outcome.message = windows.lastError();
        return ExitStatusOf(result.ending);
    }

    const Options& m_options;
    const ProjectJob& m_job;
    ProjectOutcome& m_outcome;
    ReportSink& m_report;
    ReadProject m_project;
};

}  // namespace

ProjectOutcome RunProject(const Options& options, const ProjectJob& job, ReportSink& report) {
    ProjectOutcome outcome;
    report.beginProject(job.shown);
    try {
        outcome.status = ProjectSteps(options, job, outcome, report).run();
    } catch (const ToolInterrupted&) {
        Write(Stream::Err, "\n");
        outcome.status = kExitInterrupted;
    } catch (...) {
        // What this project's run changed stays as the run left it; the
        // projects after it still run, as after any other failure.
        outcome.message = UnexpectedFailureText(std::current_exception());
        outcome.status = kExitErrorReported;
        report.usageFailure(outcome.message);
    }
    report.endProject(outcome);
    return outcome;
}

}  // namespace tulvex::cli
