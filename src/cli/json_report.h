#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/project_batch.h"
#include "conversion/conversion_run.h"
#include "conversion/project_scan.h"

namespace tulvex::cli {

// The one JSON document that --json prints on standard output, whatever the
// ending. Each mode fills what it knows; every key is always there (null or
// empty when the mode has nothing for it), so scripts can rely on them:
//
//   tool, version      "tulvex-upgrade", its version
//   mode               "scan", "check", "dry-run", "run", "restore", "restore-dry-run"
//   project            the project file's native path, absolute
//   result             "done", "error", "usage", "interrupted", "backups-kept", "changes"
//   exitStatus         the tool's exit status
//   runEnding          how the conversion run ended ("completed", "cancelled",
//                      "nothing-ticked", "backups-kept", "aborted",
//                      "member-failed", "error-reported", "project-busy"), null without a run
//   projectWarnings    [{line, kind, text}] of the project file
//   files              [{entry, path, state, error, oldNames: [{line, name, replacement}],
//                        warnings: [{line, kind, text}]}] for the members looked at
//   changedFiles       the files changed (a run) or that would change (--check,
//                      --dry-run), relative to the project folder with "/"
//   backupCopies       the backup copies written, native paths
//   changedCount       the count the final report names, null without a run
//   messages           what the tool reported on the way (errors, the final report)
//   diff               the unified diff of --dry-run, null otherwise
//   leftAlone          only in the modes of --restore: the files not restored
//                      because they changed since the run
//
// Texts are UTF-8 (member contents decoded from Windows-1252). Fields that
// hold a file name (project, files[].path, changedFiles, backupCopies,
// leftAlone) carry native names, which need not be valid UTF-8: each invalid
// byte is written as "\xNN" and a backslash that would start such an escape
// is doubled, so that the name can be read back exactly. Other texts (entry,
// diff, messages) are what the tool shows elsewhere, unchanged; only a byte
// that is not UTF-8 in them (a native name quoted in a message or a diff
// header) is written as "\xNN", since JSON cannot carry it.
class JsonReport {
public:
    explicit JsonReport(bool enabled);
    ~JsonReport();
    JsonReport(const JsonReport&) = delete;
    JsonReport& operator=(const JsonReport&) = delete;

    bool enabled() const { return m_enabled; }
    // --help and --version print their own text.
    void disable() { m_enabled = false; }

    void setMode(const std::string& mode);
    const std::string& mode() const { return m_mode; }
    void setProject(const std::string& nativePath);
    void addScan(const ProjectScan& scan);
    void setRun(const RunResult& result);
    // The count a restore names, in changedCount.
    void setCount(std::int32_t count);
    void setChangedFiles(const std::vector<std::string>& shownPaths);
    void setBackupCopies(const std::vector<std::string>& nativePaths);
    void addMessage(const std::string& text);
    void setDiff(const std::string& diff);
    // Any other key, for a mode of its own: a list of (file name) texts.
    void setList(const std::string& key, const std::vector<std::string>& texts);
    // Any other key: one (file name) text, or null when it is empty.
    void setText(const std::string& key, const std::string& text);

    // Over several projects (or a group) the document is the one of several
    // (BatchJsonDocument) with each project's own document in it and what
    // the folder walks passed over.
    void setProjectDocuments(std::vector<std::string> documents, std::vector<SkippedPath> skipped);

    // The document, with the exit status and the result it stands for.
    std::string finish(int exitStatus);

private:
    struct Document;
    bool m_enabled;
    std::string m_mode = "run";
    std::unique_ptr<Document> m_document;
    std::optional<std::vector<std::string>> m_projectDocuments;
    std::vector<SkippedPath> m_skipped;
};

// The one document of a run over several projects (or a group): tool,
// version, mode, result and exitStatus of the whole invocation, and
// "projects", each project's own document (as above) in the order they ran;
// "skipped", what folder walks passed over: [{path (native, absolute), kind
// ("folder", "file"), reason ("backup-folder", "unreadable"), error
// ({number, description} or null)}].
std::string BatchJsonDocument(const std::string& mode, const std::vector<std::string>& projectDocuments, int exitStatus,
                              const std::vector<SkippedPath>& skipped = {});

// A document with every key, for an ending in which the full one could not
// be made: result "error", exit status 1 and the message, nothing else.
std::string FailureJsonDocument(const std::string& mode, const std::string& message);

// What --json --version prints: the tool's name and version ("tool",
// "version"), as every document starts.
std::string VersionJsonDocument();

// A file name as JSON may carry it: valid UTF-8 as it is, other bytes as
// "\xNN" (see JsonReport).
std::string JsonFileName(const std::string& bytes);

// A text that is not a file name (an entry, a diff, a message): unchanged
// when it is valid UTF-8, other bytes as "\xNN" (see JsonReport).
std::string JsonText(const std::string& bytes);

}  // namespace tulvex::cli
