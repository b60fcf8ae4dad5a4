#include "cli/report_modes.h"

#include <filesystem>
#include <set>

#include "cli/html_report.h"
#include "cli/scan_report.h"
#include "cli/shown_text.h"
#include "cli/upgrade_tool.h"
#include "conversion/project_scan.h"
#include "platform/file_system.h"
#include "platform/forwarding_file_system.h"
#include "platform/numbers.h"
#include "platform/paths.h"
#include "platform/run_error.h"
#include "platform/terminal.h"

namespace tulvex::cli {

namespace fs = std::filesystem;

namespace {

// Notes every file a run replaces whole (a member, the project file, a copy).
class ReplacedFiles final : public ForwardingFileSystem {
public:
    void replaceFile(const std::string& from, const std::string& to) override {
        ForwardingFileSystem::replaceFile(from, to);
        m_replaced.push_back(to);
    }
    const std::vector<std::string>& replaced() const { return m_replaced; }

private:
    std::vector<std::string> m_replaced;
};

std::string Utf8(const fs::path& path) {
    const std::u8string text = path.generic_u8string();
    return std::string(text.begin(), text.end());
}

fs::path FromText(const std::string& text) { return fs::path(std::u8string(text.begin(), text.end())); }

}  // namespace

std::string ModeName(const Options& options) {
    if (options.restore) return options.dryRun ? "restore-dry-run" : "restore";
    if (options.scan) return "scan";
    if (options.check) return "check";
    if (options.dryRun) return "dry-run";
    return "run";
}

std::optional<int> ScanMembers(const std::string& projectPath, const std::vector<std::string>& entries, bool printScan,
                               ReportSink& report) {
    // Nothing changes while the members are read: Ctrl-C ends the look, and
    // the report still says so.
    SetInterruptMode(InterruptMode::RequestAbort);
    ProjectScan scan;
    // Printed alone, the report goes out member by member, as it is found.
    const bool streamed = printScan && !report.gathers();
    ScanReportWriter writer;
    const auto print = [&report](const std::string& text) {
        if (!text.empty() && !InterruptRequested()) report.printText(text);
    };
    try {
        if (streamed) {
            scan = ScanProject(
                projectPath, entries, [&](const ProjectScan& head) { print(writer.projectFile(head)); },
                [&](const MemberScan& member) { print(writer.member(member)); });
        } else {
            scan = ScanProject(projectPath, entries);
        }
    } catch (const RunError& error) {
        report.error("Fehler: " + Str(error.number()) + "\n" + error.description());
        return kExitErrorReported;
    }
    report.nothingChangesFromHere();
    if (InterruptRequested()) return kExitInterrupted;
    if (streamed) {
        print(writer.summary());
        return kExitCompleted;
    }
    report.addScan(scan);
    if (!printScan) return std::nullopt;
    report.printText(ScanReport(scan));
    return kExitCompleted;
}

RunResult RealRun(ConsoleWindows& windows, const std::string& projectFolder, ReportSink& report) {
    // Without a report the run is the plain run: no layer, no extra look at the files.
    if (!report.gathers()) return RunConversion(windows);
    ReplacedFiles files;
    RunResult result;
    {
        ScopedFileSystem scope(files);
        result = RunConversion(windows);
    }
    ReportRun(windows, result, report);

    std::vector<std::string> written;
    for (const auto& copy : result.backupCopies) written.push_back(NativeText(copy));
    const std::set<std::string> copies(written.begin(), written.end());
    report.setBackupCopies(written);
    if (!result.recordPath.empty()) report.setRecord(NativeText(result.recordPath));

    std::error_code ec;
    const fs::path base =
        fs::absolute(FromText(NativeText(projectFolder.empty() ? "." : projectFolder)), ec).lexically_normal();
    std::set<std::string> seen;
    // A project file written back as it was is no change; it is replaced
    // where a link to it leads.
    if (!result.projectFileChanged) {
        try {
            seen.insert(NativeText(RealFiles().finalTarget(AbsoluteInternal(windows.projectPath()))));
        } catch (const RunError&) {
            // Gone or unreadable: the run did not replace it either.
        }
    }
    std::vector<std::string> changed;
    for (const auto& file : files.replaced()) {
        const std::string native = NativeText(file);
        if (copies.count(native) || !seen.insert(native).second) continue;
        const fs::path path = FromText(native).lexically_normal();
        const fs::path relative = path.lexically_relative(base);
        changed.push_back(Utf8(relative.empty() ? path : relative));
    }
    report.setChangedFiles(changed);
    return result;
}

void ReportRun(const ConsoleWindows& windows, const RunResult& result, ReportSink& report) {
    report.setRun(result);
    report.addMessages(windows);
}

std::string CheckReport(const std::vector<std::string>& shownPaths, const RunResult& result) {
    std::string out;
    for (const auto& path : shownPaths) out += path + "\n";
    out += Str(result.changedCount) + " Datei(en) würden aktualisiert.\n";
    return out;
}

}  // namespace tulvex::cli
