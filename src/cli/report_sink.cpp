/*
 * Fans out each report from a mode to the standard streams, the document and the page. The
 * document always exists and receives most calls unconditionally; its enabled() decides whether
 * text is kept off standard output. The page is optional, so each use of it is preceded by a null
 * check. RunProject brackets a project with beginProject and endProject, and the steps between
 * them fill in what they found.
 */
#include "cli/report_sink.h"

#include <algorithm>

#include "cli/console_windows.h"
#include "cli/html_report.h"
#include "cli/json_report.h"
#include "cli/shown_text.h"
#include "cli/upgrade_tool.h"
#include "platform/terminal.h"

namespace tulvex::cli {

// Keeps bare pointers without owning them: the document and the page must outlive this sink and
// its copies from withDocument and withPage.
ReportSink::ReportSink(JsonReport& document, HtmlReport* page) : m_document(&document), m_page(page) {}

bool ReportSink::json() const { return m_document->enabled(); }

bool ReportSink::gathers() const { return json() || m_page; }

// Undoes the RequestAbort that ScanMembers and the conversion step set earlier. With a document or
// page that mode stays in force, so Ctrl-C takes effect only where the code asks for it.
void ReportSink::nothingChangesFromHere() const {
    if (!gathers()) SetInterruptMode(InterruptMode::ExitAtOnce);
}

void ReportSink::beginProject(const std::string& shown) {
    if (m_page) m_page->beginProject(shown);
}

// Called twice per project that can be resolved: first with the path as given, so that an early
// failure has a name, then with the absolute one.
void ReportSink::setProject(const std::string& nativePath) { m_document->setProject(nativePath); }

void ReportSink::endProject(const ProjectOutcome& outcome) {
    if (m_page) m_page->endProject(outcome);
}

// The returned status is for callers that end with it; RunProject ignores it after an unexpected
// exception and reports kExitErrorReported instead.
int ReportSink::usageFailure(const std::string& message) {
    m_document->addMessage(message);
    return UsageFailure(message);
}

void ReportSink::error(const std::string& message) {
    Write(Stream::Err, Shown(Stream::Err, message, KeepControls::LineFeeds) + "\n");
    m_document->addMessage(message);
}

void ReportSink::addMessage(const std::string& message) { m_document->addMessage(message); }

void ReportSink::addMessages(const ConsoleWindows& windows) {
    for (const auto& message : windows.messages()) m_document->addMessage(message);
}

void ReportSink::addScan(const ProjectScan& scan) {
    m_document->addScan(scan);
    if (m_page) m_page->addScan(scan);
}

void ReportSink::addListing(const std::string& projectPath, const std::vector<std::string>& entries) {
    if (m_page) m_page->addListing(projectPath, entries);
    const bool terminal = IsTerminal(Stream::Out);
    std::string listing;
    // Only a terminal gets escapes. Redirected output keeps the entry's exact text, which --member
    // needs because it compares whole strings.
    for (const auto& entry : entries)
        listing.append(terminal ? EscapeControls(entry, KeepControls::None) : entry).append("\n");
    Write(Stream::Out, listing);
}

void ReportSink::setRun(const RunResult& result) { m_document->setRun(result); }

void ReportSink::setChangedFiles(const std::vector<std::string>& shownPaths) {
    m_document->setChangedFiles(shownPaths);
    if (m_page) m_page->setChangedFiles(shownPaths);
}

void ReportSink::setBackupCopies(const std::vector<std::string>& nativePaths) {
    m_document->setBackupCopies(nativePaths);
}

void ReportSink::setRecord(const std::string& shownPath) {
    if (m_page) m_page->setRecord(shownPath);
}

void ReportSink::setRestore(const ConsoleWindows& windows, const RestoreResult& result) {
    std::vector<std::string> leftAlone;
    for (const auto& file : result.leftAlone) leftAlone.push_back(file.shown);
    if (m_page) {
        m_page->setLeftAlone(leftAlone);
        m_page->setRecord(result.record);
    }
    if (!json()) return;
    JsonReport& report = *m_document;
    report.setList("leftAlone", leftAlone);
    // The members, as the question and the report count them; the project
    // file is told apart.
    report.setCount(result.restoredCount);
    report.setList("restoredFiles", result.restored);
    // The members that still use the new names, for which the project file
    // keeps both references (or names the old library alone).
    report.setList("stillOnTulvex2", result.stillNew);
    // A project file among those left alone takes precedence over result.project: "left-alone" is
    // reported even if that says Restored.
    const bool projectLeft =
        std::any_of(result.leftAlone.begin(), result.leftAlone.end(), [](const RestoreFile& f) { return f.project; });
    report.setText("projectFile", projectLeft                                                ? "left-alone"
                                  : result.project == RestoreResult::Project::Restored       ? "restored"
                                  : result.project == RestoreResult::Project::BothReferences ? "both-references"
                                                                                             : "untouched");
    // The record the restore followed, relative to the project folder.
    report.setText("record", result.record);
    addMessages(windows);
}

// Without a document this can be called once per file, each part following the last on standard
// output; the JSON branch gets the whole diff in one call.
void ReportSink::setDiff(const std::string& diff) {
    if (json())
        m_document->setDiff(diff);
    else
        Write(Stream::Out, Shown(Stream::Out, diff, KeepControls::LineFeedsAndTabs));
}

void ReportSink::printText(const std::string& text) {
    if (!json()) Write(Stream::Out, Shown(Stream::Out, text, KeepControls::LineFeedsAndTabs));
}

void ReportSink::printSummary(const std::string& summary) {
    const Stream text = textStream();
    Write(text, Shown(text, summary, KeepControls::LineFeeds));
}

void ReportSink::addSkipped(const std::vector<SkippedPath>& skipped) {
    for (const SkippedPath& each : skipped) {
        const SkippedText text = TextOf(each.what);
        // KeepControls::None keeps a path containing a line feed on one line. For a folder "a/b"
        // the result reads "Ordner kann nicht gelesen werden: a/b (Fehler 70: Zugriff
        // verweigert)"; the page takes the path separately.
        Write(Stream::Err,
              "tulvex-upgrade: " + Shown(Stream::Err, text.what + ": " + each.shown + text.detail, KeepControls::None) +
                  "\n");
        if (m_page) m_page->addSkipped(each.shown, text.what + text.detail);
    }
}

void ReportSink::setProjectDocuments(std::vector<std::string> documents, std::vector<SkippedPath> skipped) {
    m_document->setProjectDocuments(std::move(documents), std::move(skipped));
}

}  // namespace tulvex::cli
