#pragma once

#include <optional>
#include <set>
#include <string>

#include "conversion/conversion_windows.h"
#include "interfaces/message_box.h"
#include "platform/run_error.h"

// What the conversion run and the restore share: their two messages about
// the project and the bookkeeping of the folders they change.
namespace tulvex {

// Another run or restore holds the project's lock.
MessageBoxRequest ProjectBusyMessage();

// "Fehler: n" and the error's description; OK, no icon, no title of its own.
MessageBoxRequest ErrorReport(const RunError& error);

// What a run that ended before its end tells of the files it had changed
// (`changed`, at least one): how many, and whether "Wiederherstellen…" can
// undo that (`withCopies`: the run made backup copies). A paragraph of the
// error report, or the text of the box after an abort (EarlyEndMessage).
std::string EarlyEndNote(int changed, bool withCopies);
MessageBoxRequest EarlyEndMessage(int changed, bool withCopies);
// That box: a face that reports the final report elsewhere than errors tells
// the two apart by this.
bool IsEarlyEndMessage(const MessageBoxRequest& request);

// Loads the progress window for `count` files ("Datei 1 von n", empty bars,
// the count in the overall bar's tag), shows it, disables the main window and
// resets the abort flag. `loaded` is set as soon as the window is loaded, so
// that an error on the way still unloads it.
void OpenProgressWindow(ConversionWindows& windows, int count, bool& loaded);

// A folder, a pipe or a device under the name: nothing a run or a restore
// may read or replace.
bool IsFolderOrDevice(const std::string& path);

// Refuses (75) a backup folder that is not a folder of its own: a link, or a
// file, pipe or device under its name. Through a link a run would put the
// copies and the record wherever it leads, where a restore rightly refuses
// them, so the run could never be undone. A folder not there yet is fine.
// The name is taken as written (one look, as the record's name is); a path
// that names nothing here is left to the operation that needs it. `folder`
// may end with a backslash.
void RequireOwnBackupFolder(const std::string& folder);

// Deletes a file of this run; a failure leaves it for a later run, which
// removes it once this one has ended.
void DeleteQuietly(const std::string& path);

// The folders a run changed, flushed once at its end.
class ChangedFolders {
public:
    void add(const std::string& folder) { m_folders.insert(folder); }
    void flush() const;
    // For an ending that already reports an error; the data itself was flushed.
    void flushQuietly() const noexcept;

private:
    std::set<std::string> m_folders;
};

// The folders whose leftovers (temporary files of runs that have ended) this
// run has removed, each looked at once.
class LeftoverSweep {
public:
    void sweep(const std::string& folder);
    // The folder of the file itself and, when it is a link, of the file it
    // names, where its temporary files are made. Never raises: a path that
    // names nothing here is reported by the operation that needs it.
    // Returns the file's final target (Files().finalTarget), nothing when
    // that could not be found out.
    std::optional<std::string> sweepAround(const std::string& file);

private:
    std::set<std::string> m_swept;
};

}  // namespace tulvex
