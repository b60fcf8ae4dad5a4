#pragma once

#include <string>
#include <vector>

#include "cli/project_batch.h"
#include "conversion/conversion_run.h"
#include "conversion/project_scan.h"
#include "conversion/restore_run.h"
#include "platform/terminal.h"

namespace tulvex::cli {

class ConsoleWindows;
class HtmlReport;
class JsonReport;

// Where the modes tell what they did: the text on the standard streams, the
// JSON document of --json and the page of --report. Each call says one thing
// once; which of the three take it, and how, is decided here, so that a mode
// never asks which outputs are there. Passed by reference from the tool down
// to each mode; it writes nothing at the end itself: the document and the
// page are finished by whoever made them, in every ending.
class ReportSink {
public:
    explicit ReportSink(JsonReport& document, HtmlReport* page = nullptr);
    // The same page with another document: one project of several, whose
    // own document goes into the invocation's.
    ReportSink withDocument(JsonReport& document) const { return ReportSink(document, m_page); }
    // The same document, and the page that --report writes.
    ReportSink withPage(HtmlReport& page) const { return ReportSink(*m_document, &page); }

    // Standard output carries the JSON document: the modes' texts stay off it.
    bool json() const;
    // A document or a page keeps what the project's run does, so the run
    // notes the files it replaces, and Ctrl-C only asks it to stop until
    // they are written.
    bool gathers() const;
    // Where the texts for people go: standard error while standard output
    // carries the document.
    Stream textStream() const { return json() ? Stream::Err : Stream::Out; }

    // Nothing on disk changes from here on: without a document or a page to
    // write, Ctrl-C ends the tool at once again.
    void nothingChangesFromHere() const;

    // A project of several (the page's sections), and its file as the
    // document names it (native).
    void beginProject(const std::string& shown);
    void setProject(const std::string& nativePath);
    void endProject(const ProjectOutcome& outcome);

    // "tulvex-upgrade: " and the message on standard error (a usage error, a
    // project that cannot be read), the message in the document; kExitUsage.
    int usageFailure(const std::string& message);
    // The message as it is on standard error (several lines), and in the document.
    void error(const std::string& message);
    // Only in the document: the text and the page were told otherwise.
    void addMessage(const std::string& message);
    // What the run showed with an OK button, in the document.
    void addMessages(const ConsoleWindows& windows);

    // What a look at the members found (the document's files, the page's table).
    void addScan(const ProjectScan& scan);
    // --list: the entries on standard output, and on the page with what a
    // look at their files finds.
    void addListing(const std::string& projectPath, const std::vector<std::string>& entries);
    // How the conversion run ended and its count.
    void setRun(const RunResult& result);
    // The files that changed, or would change, relative to the project folder.
    void setChangedFiles(const std::vector<std::string>& shownPaths);
    // The backup copies a run wrote (native paths).
    void setBackupCopies(const std::vector<std::string>& nativePaths);
    // The record a run wrote, as shown.
    void setRecord(const std::string& shownPath);
    // What a restore did: its count, the files it put back, left alone or
    // that still use the new names, the record it followed, its messages.
    void setRestore(const ConsoleWindows& windows, const RestoreResult& result);
    // The diff of a dry run: in the document, or on standard output.
    void setDiff(const std::string& diff);
    // A mode's own text (--scan, --check) on standard output; the document
    // holds the same in its fields.
    void printText(const std::string& text);
    // The summary of several projects, for people (see textStream).
    void printSummary(const std::string& summary);
    // What a folder walk passed over: on standard error and on the page
    // (the document of several gets them when it is made).
    void addSkipped(const std::vector<SkippedPath>& skipped);
    // The document of several: each project's own, and what the folder
    // walks passed over.
    void setProjectDocuments(std::vector<std::string> documents, std::vector<SkippedPath> skipped);

private:
    JsonReport* m_document;
    HtmlReport* m_page;
};

}  // namespace tulvex::cli
