/*
 * Holds the steps a run and a restore have in common: the boxes for a busy project, an error and
 * an early end, the opening of the progress window, checks on what lies under a path, and the care
 * of changed folders. ChangedFolders and LeftoverSweep each keep a set of folder names, so a
 * folder named by many files is handled once. The quiet variants swallow a RunError, because they
 * serve endings where another error may already be on its way.
 */
#include "conversion/run_steps.h"

#include <optional>

#include "conversion/abort_requested.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/paths.h"
#include "progress/draw_progress.h"

namespace tulvex {

MessageBoxRequest ProjectBusyMessage() {
    return {
        "Das Projekt wird gerade von einem anderen Vorgang umgestellt.\r\n"
        "Bitte warten Sie, bis dieser beendet ist.",
        std::nullopt, MsgButtons::Ok, MsgIcon::Critical};
}

MessageBoxRequest ErrorReport(const RunError& error) { return ErrorReportBox({error}); }

namespace {

constexpr const char* kEarlyEndTitle = "Konvertierung abgebrochen";

}  // namespace

// With 3 and true the note says that 3 files were changed and that they can be restored.
std::string EarlyEndNote(int changed, bool withCopies) {
    return "Die Konvertierung wurde vorzeitig beendet; bis dahin wurde(n) " + Str(changed) +
           " Datei(en) geändert.\r\n" +
           (withCopies ? "Mit \"Wiederherstellen…\" lassen sich diese Änderungen rückgängig machen."
                       : "Ohne Sicherungskopien lassen sie sich mit \"Wiederherstellen…\" nicht rückgängig machen.");
}

MessageBoxRequest EarlyEndMessage(int changed, bool withCopies) {
    return {EarlyEndNote(changed, withCopies), std::string(kEarlyEndTitle), MsgButtons::Ok, MsgIcon::Information};
}

// The icon alone would not do: the final report of a finished run has the same one and differs by
// its title. A box without a title never matches.
bool IsEarlyEndMessage(const MessageBoxRequest& request) {
    return request.icon == MsgIcon::Information && request.title == kEarlyEndTitle;
}

void OpenProgressWindow(ConversionWindows& w, int count, bool& loaded) {
    w.loadProgress();
    loaded = true;
    const std::string total = Str(count);
    w.setCountCaption("Datei 1 von " + total);
    w.setFileCaption("");
    DrawProgress(w.fileBar(), 0, 0, 0, true);
    DrawProgress(w.overallBar(), 0, 0, 0, true);
    // The bar's tag carries the total as text, "12" for 12 files, beside the caption "Datei 1 von
    // 12".
    w.overallBar().setTag(total);
    w.showProgress();
    w.setMainEnabled(false);
    Module1::SetAbortRequested(false);
}

bool IsFolderOrDevice(const std::string& path) {
    // Links are followed, so a link to a folder counts as a folder; a name with nothing under it
    // gives false.
    const EntryKind kind = Files().entryKind(path, Links::Followed);
    return kind == EntryKind::Folder || kind == EntryKind::Other;
}

void RequireOwnBackupFolder(const std::string& folder) {
    // At most one closing backslash is cut, so that the look falls on the entry's own name.
    const std::string bare = folder.ends_with('\\') ? folder.substr(0, folder.size() - 1) : folder;
    const EntryKind kind = Files().entryKind(bare, Links::Kept);
    if (kind != EntryKind::Missing && kind != EntryKind::Folder) RaiseError(err::PathFileAccess);
}

void DeleteQuietly(const std::string& path) {
    try {
        DeleteFile(path);
    } catch (const RunError&) {
        // Left for a later run, which removes it once this one has ended.
    }
}

void ChangedFolders::flush() const {
    for (const auto& folder : m_folders) {
        try {
            Files().syncFolder(folder);
        } catch (const RunError& error) {
            // A folder that cannot be found had nothing renamed in it (a
            // member whose path names nothing here); anything else is real.
            if (error.number() != err::PathNotFound && error.number() != err::FileNotFound) throw;
        }
    }
}

void ChangedFolders::flushQuietly() const noexcept {
    try {
        flush();
    } catch (const RunError&) {
        // An error is already being reported; the data itself was flushed.
    }
}

void LeftoverSweep::sweep(const std::string& folder) {
    // insert reports true only for a name not yet in the set. Names are compared as spelled, so
    // two spellings of one folder are swept separately.
    if (m_swept.insert(folder).second) RemoveLeftovers(folder);
}

std::optional<std::string> LeftoverSweep::sweepAround(const std::string& file) {
    sweep(FolderOf(file));
    try {
        std::string target = Files().finalTarget(file);
        // For a file that is no link this is normally the folder just swept, and the set makes the
        // second call do nothing.
        sweep(FolderOf(target));
        return target;
    } catch (const RunError&) {
        // Its own folder was swept; that is all that can be known here.
        return std::nullopt;
    }
}

}  // namespace tulvex
