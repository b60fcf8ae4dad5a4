#include "cli/project_batch.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <unordered_set>

#include "preview/overlay_file_system.h"
#include "cli/report_sink.h"
#include "cli/shown_text.h"
#include "cli/upgrade_tool.h"
#include "platform/file_system.h"
#include "platform/numbers.h"
#include "platform/paths.h"
#include "platform/run_error.h"
#include "platform/terminal.h"
#include "platform/text.h"
#include "project/project_folder.h"
#include "project/project_group.h"

namespace tulvex::cli {

namespace fs = std::filesystem;

namespace {

std::string Utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

fs::path NativeArgument(const std::string& text) { return fs::path(std::u8string(text.begin(), text.end())); }

// A group's project as output names it: the group's folder as the user gave
// it, then the entry with this system's separators.
std::string ShownInGroup(const std::string& groupArgument, const std::string& entry) {
    if (IsAbsoluteEntry(entry)) return entry;
    std::string relative = entry;
    if (fs::path::preferred_separator == '/') std::replace(relative.begin(), relative.end(), '\\', '/');
    const fs::path folder = NativeArgument(groupArgument).parent_path();
    return folder.empty() ? relative : Utf8(folder / NativeArgument(relative));
}

struct Target {
    ProjectJob job;
    std::string internal;  // absolute; empty when the path cannot be carried
};

// A folder that is named as a project file or group ("Alt.vbp") is taken
// for what its name says, and fails as such.
bool IsFolderOperand(const std::string& operand) {
    if (IsGroupPath(operand) || LowerCase(Right(operand, 4)) == ".vbp") return false;
    std::error_code ec;
    return fs::is_directory(NativeArgument(operand), ec);
}

// Whether an internal path lies in a folder "_Backup".
bool InBackupFolder(const std::string& internal) {
    try {
        return !BackupFolderAround(Utf8(NativePathAsWritten(internal))).empty();
    } catch (const RunError&) {
        return false;  // a path that names nothing here: reading it says so
    }
}

PassedOver Unreadable(const std::string& path, const RunError& error) {
    return {path, false, PassedOver::Reason::Unreadable, error.number(), error.description()};
}

// An operand as the projects' loop takes it: a project or a group.
struct Operand {
    std::string path;     // native, as given or as found
    std::string shown;    // how output names it
    bool walked = false;  // found by a folder walk, not named by the user
};

// A path below a folder operand as output names it: from the folder as given.
std::string ShownBelow(const std::string& given, const std::string& base, const std::string& path) {
    std::string relative = path.size() > base.size() ? path.substr(base.size()) : std::string();
    if (fs::path::preferred_separator == '/') std::replace(relative.begin(), relative.end(), '\\', '/');
    if (relative.ends_with('/') || relative.ends_with('\\')) relative.pop_back();
    return relative.empty() ? given : Utf8(NativeArgument(given) / NativeArgument(relative));
}

// Why an operand is no project: it is a folder "_Backup", lies in one, or
// is reached through one (the current folder, a link), where only backup
// copies are; empty when it is none of these.
std::string BackupOperandProblem(const std::string& given) {
    const std::string backup = BackupFolderAround(given);
    if (backup.empty()) return {};
    std::string message = "Im Ordner \"_Backup\" liegen Sicherungskopien, kein Projekt: " + given;
    // When the operand does not say so itself, the folder is named too.
    bool named = false;
    for (const fs::path& component : NativeArgument(given)) named = named || IsBackupFolderName(Utf8(component));
    if (!named) message += " (" + backup + ")";
    return message;
}

// The operands with each folder replaced by the project files and groups
// below it (and, on Windows, each pattern by the names it matches, as the
// shell there leaves that to the program), with what the walks passed over
// in `skipped`; nothing when an operand is no project at all (`problem` and
// `failure` set, nothing reported yet).
std::optional<std::vector<Operand>> ExpandOperands(const Options& options, std::vector<SkippedPath>& skipped,
                                                   std::string& problem, int& failure) {
    std::vector<Operand> operands;
    for (const std::string& given : options.projects) {
#ifdef _WIN32
        if (HasWildcards(given)) {
            const std::vector<std::string> matches = ExpandWildcards(InternalPath(given));
            for (const std::string& match : matches) {
                // A pattern that reaches into "_Backup" leaves its copies out, as a walk does.
                if (BackupFolderAround(match).empty()) {
                    operands.push_back({match, match});
                    continue;
                }
                const bool folder = Files().entryKind(InternalPath(match), Links::Followed) == EntryKind::Folder;
                skipped.push_back({{InternalPath(match), folder, PassedOver::Reason::BackupFolder, 0, {}}, match});
            }
            if (!matches.empty()) continue;
        }
#endif
        if (!IsFolderOperand(given)) {
            operands.push_back({given, given});
            continue;
        }
        const std::optional<std::string> absolute = AbsoluteInternalPath(given);
        const FolderWalk walk = absolute ? WalkProjectFolder(*absolute) : FolderWalk();
        const std::string base = absolute ? *absolute + (absolute->ends_with('\\') ? "" : "\\") : std::string();
        for (const PassedOver& over : walk.passedOver) skipped.push_back({over, ShownBelow(given, base, over.path)});
        if (walk.projects.empty()) {
            problem = "Im Ordner gibt es kein Projekt (.vbp) und keine Projektgruppe (.vbg): " + given;
            failure = kExitErrorReported;
            return std::nullopt;
        }
        for (const std::string& file : walk.projects) {
            std::string native = file;
            try {
                native = Utf8(NativePath(file));
            } catch (const RunError&) {
                // Found by the walk a moment ago: opening it reports what went.
            }
            operands.push_back({native, ShownBelow(given, base, file), true});
        }
    }
    return operands;
}

// A group's project as a target; one that cannot run gets its problem.
Target GroupTarget(const std::string& shownGroup, const GroupProject& project) {
    Target target{{"", ShownInGroup(shownGroup, project.entry)}, project.path};
    target.job.problem = project.problem;
    // A group may name a project among the backup copies: that one fails.
    if (target.job.problem.empty() && InBackupFolder(project.path))
        target.job.problem = "Im Ordner \"_Backup\" liegen Sicherungskopien, kein Projekt: " + target.job.shown;
    // A missing project gets its path too: its JSON document names it.
    try {
        target.job.path = Utf8(NativePath(project.path));
    } catch (const RunError& error) {
        if (target.job.problem.empty())
            target.job.problem = "Fehler: " + Str(error.number()) + " " + error.description();
    }
    return target;
}

// Adds the projects of a group operand to `found`, and its file to
// `groupFiles`; false after a usage error (reported). A group that a folder
// walk found and that cannot be read is passed over and named instead.
bool AddGroupProjects(const Operand& operand, ReportSink& report, std::vector<SkippedPath>& skipped,
                      std::vector<std::string>& groupFiles, std::vector<Target>& found) {
    const std::optional<std::string> absolute = AbsoluteInternalPath(operand.path);
    if (!absolute) {
        UsageFailure(
            "Der Pfad der Projektgruppe enthält \"\\\" in einem Datei- oder Ordnernamen; das wird "
            "nicht unterstützt: " +
            operand.shown);
        return false;
    }
    groupFiles.push_back(*absolute);
    ProjectGroup group;
    try {
        group = ReadProjectGroup(*absolute, operand.shown);
    } catch (const GroupFileError& error) {
        UsageFailure(error.what());
        return false;
    } catch (const RunError& error) {
        if (operand.walked) {
            skipped.push_back({Unreadable(*absolute, error), operand.shown});
            report.addSkipped({skipped.back()});
            return true;
        }
        if (error.number() == err::FileNotFound || error.number() == err::PathNotFound)
            UsageFailure("Projektgruppe nicht gefunden: " + operand.shown);
        else
            UsageFailure("Projektgruppe kann nicht gelesen werden: " + operand.shown + " (Fehler " +
                         Str(error.number()) + ": " + error.description() + ")");
        return false;
    }
    for (const GroupProject& project : group.projects) found.push_back(GroupTarget(operand.shown, project));
    return true;
}

// The same file named twice, in any spelling or through a link, runs once:
// one key per file (its path, and its identity when it is there), so that
// thousands of projects are sorted out in linear time.
std::vector<Target> OncePerFile(std::vector<Target> found) {
    std::vector<Target> targets;
    std::unordered_set<std::string> paths;
    std::unordered_set<FileIdentity, FileIdentityHash> identities;
    for (Target& target : found) {
        if (target.internal.empty()) {
            targets.push_back(std::move(target));
            continue;
        }
        std::optional<FileIdentity> identity;
        try {
            identity = Files().identity(target.internal);
        } catch (const RunError&) {
            // A path that names nothing here is only known by its text.
        }
        const bool seen = paths.count(target.internal) > 0 || (identity && identities.count(*identity) > 0);
        paths.insert(target.internal);
        if (identity) identities.insert(*identity);
        if (!seen) targets.push_back(std::move(target));
    }
    return targets;
}

// The projects the operands name, in order, each file once; nothing when a
// group cannot be read (a usage error) or a folder holds no project (an
// error), with `failure` the exit status. What the walks passed over is
// named as it is found. The group files read go to `groupFiles` (internal
// paths).
std::optional<std::vector<Target>> CollectTargets(const Options& options, ReportSink& report,
                                                  std::vector<SkippedPath>& skipped, int& failure,
                                                  std::vector<std::string>& groupFiles) {
    failure = kExitUsage;
    std::string problem;
    const std::optional<std::vector<Operand>> operands = ExpandOperands(options, skipped, problem, failure);
    report.addSkipped(skipped);
    if (!operands) {
        UsageFailure(problem);
        return std::nullopt;
    }
    std::vector<Target> found;
    for (const Operand& operand : *operands) {
        if (IsGroupPath(operand.path)) {
            if (!AddGroupProjects(operand, report, skipped, groupFiles, found)) return std::nullopt;
            continue;
        }
        found.push_back({{operand.path, operand.shown}, AbsoluteInternalPath(operand.path).value_or("")});
    }
    return OncePerFile(std::move(found));
}

// How the summary names a count: what a run, a dry run or --check, and a
// restore did or would do.
std::string CountText(std::int64_t count, const Options& options) {
    if (options.restore) {
        return Str(count) + (options.dryRun ? " Datei(en) würden wiederhergestellt" : " Datei(en) wiederhergestellt");
    }
    return Str(count) +
           (options.dryRun || options.check ? " Datei(en) würden aktualisiert" : " Datei(en) aktualisiert");
}

std::string OutcomeText(const ProjectOutcome& outcome, const Options& options) {
    switch (outcome.status) {
    case kExitCompleted:
    case kExitChangesPending: return options.scan ? "durchgesehen" : CountText(outcome.changedCount, options);
    case kExitInterrupted: return "mit Strg+C abgebrochen";
    case kExitBackupsKept:
        return options.restore ? "nicht wiederhergestellt (\"Nein\")"
                               : "nicht umgestellt: vorhandene Sicherungskopien nicht überschrieben (\"Nein\")";
    default: break;
    }
    return outcome.message.empty() ? "Fehler" : outcome.message;
}

// A project that ran (or was to run), as the summary shows it.
struct Ran {
    std::string shown;
    ProjectOutcome outcome;
};

struct BatchCounts {
    std::int64_t changed = 0;
    std::int64_t failures = 0;  // an error, a missing project, nothing ticked
    std::int64_t declines = 0;  // "Nein" to overwriting backups, or to the question of --restore --force
    std::int64_t pending = 0;   // --check: a run would change files
};

BatchCounts CountsOf(const std::vector<Ran>& ran) {
    BatchCounts counts;
    for (const Ran& r : ran) {
        counts.changed += r.outcome.changedCount;
        if (r.outcome.status == kExitErrorReported || r.outcome.status == kExitUsage) ++counts.failures;
        if (r.outcome.status == kExitBackupsKept) ++counts.declines;
        if (r.outcome.status == kExitChangesPending) ++counts.pending;
    }
    return counts;
}

// Per project its count or what ended it, and what a walk could not read;
// then the total.
std::string Summary(const std::vector<Ran>& ran, const std::vector<const SkippedPath*>& unread,
                    const BatchCounts& counts, const Options& options, bool interrupted) {
    std::string summary = "\nZusammenfassung:\n";
    for (const Ran& r : ran) summary += "  " + r.shown + ": " + OutcomeText(r.outcome, options) + "\n";
    for (const SkippedPath* each : unread) {
        const SkippedText text = TextOf(each->what);
        summary += "  " + each->shown + ": " + text.what + text.detail + "\n";
    }
    summary += "Gesamt: " + (options.scan ? std::string("durchgesehen") : CountText(counts.changed, options)) + " in " +
               Str(static_cast<std::int64_t>(ran.size())) + " Projekt(en)";
    if (counts.failures) summary += "; mit Fehler: " + Str(counts.failures);
    if (counts.declines)
        summary += (options.restore ? "; nicht wiederhergestellt: " : "; nicht umgestellt: ") + Str(counts.declines);
    if (counts.pending) summary += "; mit Änderungen: " + Str(counts.pending);
    if (!unread.empty()) summary += "; nicht gelesen: " + Str(static_cast<std::int64_t>(unread.size()));
    if (interrupted) summary += "; mit Strg+C abgebrochen";
    return summary + "\n";
}

// The copies in "_Backup" are never a project, in any mode: converted in
// place they would be lost as originals. --member names entries of one
// project. The usage failure, or kExitCompleted.
int RefusedOperands(const Options& options) {
    for (const std::string& given : options.projects) {
        if (const std::string problem = BackupOperandProblem(given); !problem.empty()) return UsageFailure(problem);
    }
    if (!options.members.empty())
        return UsageFailure("Die Option --member gilt nur für ein einzelnes Projekt. (Hilfe: tulvex-upgrade --help)");
    return kExitCompleted;
}

// What the invocation will read, asked before the first project runs.
int CheckBeforeRuns(const BatchCheck& beforeRuns, const std::vector<Target>& targets,
                    const std::vector<std::string>& groupFiles) {
    if (!beforeRuns) return kExitCompleted;
    std::vector<ProjectJob> jobs;
    for (const Target& target : targets) jobs.push_back(target.job);
    return beforeRuns(jobs, groupFiles);
}

struct BatchRun {
    std::vector<Ran> ran;
    bool interrupted = false;
};

// Each target in turn, its name in front, until Ctrl-C.
BatchRun RunTargets(const Options& options, const std::vector<Target>& targets, const ProjectRunner& runOne,
                    Stream text) {
    WrittenFiles written;
    OverlayFileSystem* overlay = nullptr;
    std::unique_ptr<OverlayFileSystem> sharedView;
    if (options.dryRun || options.check) {
        sharedView = std::make_unique<OverlayFileSystem>(RealFiles());
        overlay = sharedView.get();
    }
    BatchRun run;
    for (const Target& target : targets) {
        // Ctrl-C after a project ended: the next one does not start.
        if (InterruptRequested()) {
            run.interrupted = true;
            break;
        }
        std::string header = run.ran.empty() ? std::string() : std::string("\n");
        header += Shown(text, target.job.shown, KeepControls::None);
        header += ":\n";
        Write(text, header);
        ProjectJob job = target.job;
        job.inBatch = true;
        job.written = &written;
        job.overlay = overlay;
        // A project with a problem (missing, a path the program cannot
        // carry) fails in the runner, which reports it like any error.
        const ProjectOutcome outcome = runOne(job);
        if (!options.dryRun && !options.check) written.noteExisting(outcome.backupCopies);
        run.ran.push_back({target.job.shown, outcome});
        if (outcome.status == kExitInterrupted) {
            run.interrupted = true;
            break;
        }
    }
    return run;
}

// A check that finds changes to make ranks below a "Nein" and above
// success; a folder or file that could not be read, like a failed project,
// means that something may have been left out.
int BatchStatus(const BatchCounts& counts, bool unread, bool interrupted) {
    if (interrupted) return kExitInterrupted;
    if (counts.failures || unread) return kExitErrorReported;
    if (counts.declines) return kExitBackupsKept;
    if (counts.pending) return kExitChangesPending;
    return kExitCompleted;
}

}  // namespace

SkippedText TextOf(const PassedOver& skipped) {
    if (skipped.reason == PassedOver::Reason::BackupFolder)
        return {skipped.folder ? "Ordner \"_Backup\" übergangen (Sicherungskopien)" : "Sicherungskopie übergangen", ""};
    const std::string detail = " (Fehler " + Str(skipped.errorNumber) + ": " + skipped.errorDescription + ")";
    if (skipped.folder) return {"Ordner kann nicht gelesen werden", detail};
    return {IsGroupPath(skipped.path) ? "Projektgruppe kann nicht gelesen werden"
                                      : "Projektdatei kann nicht gelesen werden",
            detail};
}

std::string WrittenFiles::KeyOf(const std::string& path) {
    // The folder as the system names it, whatever spelling led there; the
    // name itself is not followed, so that a link is not taken for its target.
    const fs::path native = NativePath(path);
    std::error_code ec;
    fs::path folder = fs::weakly_canonical(native.parent_path(), ec);
    if (ec) folder = native.parent_path().lexically_normal();
    return Utf8(folder / native.filename());
}

void WrittenFiles::noteExisting(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        try {
            if (Files().isFile(path)) m_keys.insert(KeyOf(path));
        } catch (const RunError&) {
            // Not there: nothing that a later project could take for a backup.
        }
    }
}

bool WrittenFiles::holdsOnlyOurs(const std::string& folder) const {
    if (m_keys.empty()) return false;
    bool any = false;
    try {
        // Listed under the folder's name as it is on disk.
        const std::string exact = InternalPath(Utf8(NativePath(folder))) + "\\";
        // Keyed as KeyOf keys them, with the folder worked out once: a
        // "_Backup" shared by many projects holds a copy of each. A name of
        // ours is looked at only until one is known to be a file.
        const std::string marker = KeyOf(exact + "_");
        const std::string keyFolder = marker.substr(0, marker.size() - 1);
        for (const FolderEntry& entry : Files().folderEntries(exact)) {
            if (entry.hidden) continue;
            const std::string path = exact + entry.name;
            const bool ours = entry.name.find('\\') == std::string::npos && m_keys.count(keyFolder + entry.name);
            if (ours && any) continue;
            if (Files().entryKind(path, Links::Kept) == EntryKind::Folder) continue;
            if (!ours) return false;
            any = true;
        }
    } catch (const RunError&) {
        return false;
    }
    return any;
}

bool IsSingleProject(const Options& options) {
    if (options.projects.size() != 1) return false;
    const std::string& operand = options.projects.front();
#ifdef _WIN32
    if (HasWildcards(operand)) return false;
#endif
    // One among the backup copies is refused as the batch refuses it.
    return !IsGroupPath(operand) && !IsFolderOperand(operand) && BackupFolderAround(operand).empty();
}

int RunProjectBatch(const Options& options, ReportSink& report, const ProjectRunner& runOne,
                    const BatchCheck& beforeRuns, std::vector<SkippedPath>* skippedOut) {
    if (const int refused = RefusedOperands(options); refused != kExitCompleted) return refused;
    int failure = kExitUsage;
    std::vector<SkippedPath> skipped;
    std::vector<std::string> groupFiles;
    const std::optional<std::vector<Target>> targets = CollectTargets(options, report, skipped, failure, groupFiles);
    if (skippedOut) *skippedOut = skipped;
    if (!targets) return failure;
    if (const int status = CheckBeforeRuns(beforeRuns, *targets, groupFiles); status != kExitCompleted) return status;

    const BatchRun run = RunTargets(options, *targets, runOne, report.textStream());
    std::vector<const SkippedPath*> unread;
    for (const SkippedPath& each : skipped)
        if (each.what.reason == PassedOver::Reason::Unreadable) unread.push_back(&each);
    const BatchCounts counts = CountsOf(run.ran);
    if (!options.list) report.printSummary(Summary(run.ran, unread, counts, options, run.interrupted));
    return BatchStatus(counts, !unread.empty(), run.interrupted);
}

}  // namespace tulvex::cli
