#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/options.h"
#include "cli/project_batch.h"
#include "conversion/project_scan.h"
#include "platform/file_system.h"
#include "platform/output_node.h"

// --report DATEI.html: one page that keeps what an invocation did, for any
// mode. The modes fill plain data (ReportData) while they run; the page is
// made from that data alone and written once at the end.
namespace tulvex::cli {

enum class ReportMode { List, Scan, Check, DryRun, Run, Restore, RestoreDryRun };

ReportMode ReportModeOf(const Options& options);

// A line of a file that a look at it found: an old name or a warning.
struct ReportFinding {
    std::int32_t line = 0;  // counted from 1; 0 for the file as a whole
    std::string text;       // UTF-8 as far as it goes; the page mends the rest
    bool warning = false;
};

struct ReportMember {
    std::string entry;    // as the list shows it
    std::string shown;    // the file's path as --scan names it
    std::string problem;  // why it cannot be converted; empty when it can
    std::size_t oldNames = 0;
    std::size_t warnings = 0;
    std::vector<ReportFinding> findings;  // by line, names before warnings
};

struct ReportProject {
    std::string shown;          // as the command line or its group names it
    bool looked = false;        // its members were looked at (a scan)
    bool oldReference = false;  // its project file holds the version 1 reference
    int status = 0;             // the exit status of the project alone
    std::string message;        // what ended it, when it failed
    std::int32_t count = 0;     // files changed, or restored (or that would be)
    std::string projectShown;   // the project file, as --scan names it
    std::vector<ReportFinding> projectFindings;
    std::vector<ReportMember> members;
    std::vector<std::string> changedFiles;  // that changed, or would change
    std::vector<std::string> backupCopies;  // native paths
    std::vector<std::string> leftAlone;     // a restore: files edited since the run
    // The file in which a run keeps the record of what it changed, beside
    // its backups; empty while the run keeps none.
    std::string record;

    std::size_t oldNames() const;
    std::size_t warnings() const;
};

// A folder or file that a folder walk passed over.
struct ReportSkipped {
    std::string shown;  // from the folder as given
    std::string why;    // German, as standard error gives it
};

struct ReportData {
    std::string date;     // local time, "TT.MM.JJJJ HH:MM"
    std::string version;  // of the tool
    std::string command;  // the command line, as a shell would take it
    ReportMode mode = ReportMode::Run;
    int exitStatus = 0;
    std::vector<ReportProject> projects;  // in the order they ran
    std::vector<ReportSkipped> skipped;   // in path order
};

// The page: XHTML-compatible HTML5 in UTF-8, self-contained (its style and
// its chart inline, no script, nothing loaded), made to print on A4. Every
// text is escaped; bytes that are no valid UTF-8 are shown as "\xNN".
std::string HtmlReportPage(const ReportData& data);

// The command line as a POSIX shell would take it back: "tulvex-upgrade" and
// each argument, quoted where it has to be.
std::string CommandLineText(const std::vector<std::string>& args);

// Why the page may not be written to `nativePath`, before anything runs (a
// German line); empty when it may. Refused: a name the program cannot carry,
// a place in a "_Backup" folder (as written, through folder links, or where
// the name itself leads as a link), a folder, and anything else that is no
// ordinary file, character device, named pipe or descriptor of the process
// named by its path (on Windows: no ordinary file, NUL or CON).
std::string ReportPathProblem(const std::string& nativePath);

// Tells whether an input of the invocation (a project or group file, a
// member) is the file the page would replace: compared by the identity of
// the file, found as the page's writer finds it (letter case looked up as
// the file layer looks it up, links followed), so that another spelling or a
// link does not get past it.
class ReportInputCheck {
public:
    explicit ReportInputCheck(const std::string& nativePath);
    // False when the page would replace no existing file: then no input can be it.
    bool needed() const { return m_identity.has_value(); }
    bool isReport(const std::string& internalPath) const;

private:
    std::optional<FileIdentity> m_identity;
};

// Writes the page as every file is written (a temporary file beside it,
// flushed, renamed over the name); the German message when it cannot. A
// name that is no ordinary file (any more) is refused, never replaced.
std::optional<std::string> WriteReportPage(const std::string& nativePath, const std::string& page);

// Gathers the data while the projects run; the modes reach it through the
// report sink they are given.
class HtmlReport {
public:
    HtmlReport(const Options& options, const std::vector<std::string>& args);

    void beginProject(const std::string& shown);
    void addScan(const ProjectScan& scan);
    // --list: the entries, with what a look at their files finds.
    void addListing(const std::string& projectPath, const std::vector<std::string>& entries);
    void setChangedFiles(const std::vector<std::string>& shownPaths);
    void setLeftAlone(const std::vector<std::string>& shownPaths);
    // The record of the runs that a run wrote or a restore followed, as shown.
    void setRecord(const std::string& shownPath);
    void endProject(const ProjectOutcome& outcome);
    // What a folder walk passed over (a "_Backup" folder, one it could not read).
    void addSkipped(const std::string& shown, const std::string& why);

    const ReportData& data() const { return m_data; }

    // Before anything runs: opens a character device, a named pipe or a
    // descriptor of the process named by its path (/dev/stdout) that the
    // page is to be written through. The German message when it cannot be
    // (a pipe nobody reads); empty when it was, or when the page goes to an
    // ordinary file.
    std::string open();
    // The page is not written at all (its path is an input of the call).
    void discard() { m_discarded = true; }

    // Writes the page for the invocation's exit status; returns the status
    // the tool ends with (1 when the page cannot be written, after saying so).
    int finish(int exitStatus);
    // Why the page could not be written; empty when it was.
    const std::string& problem() const { return m_problem; }

private:
    ReportProject& current();

    std::string m_path;
    ReportData m_data;
    bool m_open = false;
    bool m_discarded = false;
    std::unique_ptr<PassThroughOutput> m_passThrough;
    std::string m_problem;
};

}  // namespace tulvex::cli
