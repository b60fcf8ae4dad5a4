#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "conversion/project_scan.h"
#include "interfaces/message_box.h"
#include "wizard/group_choice.h"
#include "wizard/open_dialog_folder.h"

namespace tulvex {

// What a face of the main window is told by MainWindowState, so that its
// widgets show what the state holds. Every call comes from inside a call the
// face made on the state, on the user-interface thread.
class MainWindowView {
public:
    virtual ~MainWindowView() = default;

    // The screen-wide hourglass: on while a project is read or every entry is
    // ticked, off again before anything is asked of the user.
    virtual void setBusy(bool busy) = 0;
    // The entries were replaced (a project was read): their texts, their
    // ticks (all clear) and the enabled states of List1, cmdAll and cmdStart.
    virtual void entriesReplaced() = 0;
    // The tick of one entry changed.
    virtual void tickChanged(int index) = 0;
    // Every entry is ticked now. Comes while the hourglass shows, so that a
    // face can hide its list meanwhile and redraw it once.
    virtual void allTicked() = 0;
    // A message box with an OK button; waits until it is closed.
    virtual void showMessage(const MessageBoxRequest& request) = 0;
    // The window that picks one project of a group (see GroupChoice), modal
    // over the main window; waits for the answer. Returns the index of the
    // item picked with "OK", -1 for "Abbrechen" or a closed window.
    virtual int chooseGroupProject(const GroupChoice& choice) = 0;
    // cmdRestore's enabled state may have changed (after a project was read,
    // it comes before entriesReplaced).
    virtual void restoreEnabledChanged() {}
    // The marks at the right of the entries (entryMark) were recomputed.
    virtual void countsChanged() {}
    // cmdPreview's enabled state may have changed.
    virtual void previewEnabledChanged() {}
    // Handles the user's events while the counts are taken (after each
    // member), so that the window repaints and answers; a face pumps as a run
    // does, throttled. `atStart` comes first, before any file is read: that
    // pump must really handle events, so that a window just changed or a
    // message box just closed is painted at once. The face's events may call
    // back into the state meanwhile (another project, a run, closing).
    virtual void pumpCounting(bool atStart) { (void)atStart; }
};

// The main window's behaviour, without widgets: the project that txtProject
// names, its folder, the entries of List1 in list order with their ticks, the
// enabled states, and whether the window may close. A face forwards the
// user's actions here and shows what its MainWindowView is told; the
// conversion run reads the list, the project path and its folder from here.
class MainWindowState {
public:
    static constexpr const char* Placeholder = "(keine Dateien vorhanden)";

    // What the face does after its open-file dialog returned.
    enum class Choice {
        Nothing,    // cancelled, refused, or the shown project read again
        WriteText,  // write the path into txtProject; its change reads the project
    };

    explicit MainWindowState(MainWindowView& view);

    // The path the open-file dialog returned (native, empty when cancelled).
    // A path the program cannot carry is refused with a message; the project
    // already shown is read again, since the text box raises no change for an
    // equal text. A project group (".vbg") is read and its projects offered
    // in the view's choice window; the project picked there counts as the
    // one chosen, and "Abbrechen" leaves everything as it was.
    Choice projectChosen(const std::string& chosen);
    // The folder the open-file dialog starts in (native, absolute): the
    // folder of the project txtProject names (chosen in the dialog, or given
    // in any other way) while it exists, otherwise the last folder the
    // dialog showed, otherwise the current folder (see OpenDialogFolder).
    std::string openDialogFolder();
    // The open-file dialog closed with `answer` (native, "" when cancelled)
    // while it showed `shownFolder` ("" when the face cannot tell). A name
    // without a folder names a file in the folder the dialog showed; then as
    // projectChosen.
    Choice openDialogClosed(const std::string& answer, const std::string& shownFolder);

    // What goes into txtProject when projectChosen said WriteText (native).
    const std::string& chosenText() const { return m_chosenText; }

    // The projects named on the program's command line (native paths, as
    // given): the first is taken exactly as the open dialog's answer, once
    // made absolute against the current folder as the dialog's answers are.
    // More than one: a message first says that only the first is opened. A
    // path the window could not show as it is (not UTF-8) is refused with a
    // message.
    Choice projectsGiven(const std::vector<std::string>& arguments);
    // Files dropped on the window (native, absolute, in the order given):
    // the first project (".vbp") or group (".vbg") among them is taken
    // exactly as the open dialog's answer; when several files came, a
    // message first names the one opened. Without a project or group among
    // them a message says so and nothing changes; during a run a drop is
    // ignored.
    Choice filesDropped(const std::vector<std::string>& paths);

    // The change of txtProject, with its new text (a native path): reads the
    // project it names.
    void projectTextChanged(const std::string& text);

    // Reads the project that txtProject names into the folder and the entries
    // and sets the enabled states. A project that cannot be read is shown as
    // one without members, and the error is shown once the hourglass is gone:
    // path, folder and list describe the same project, so a run cannot start
    // on a list that belongs to another project.
    void LoadProjectFiles();

    // The text txtProject shows, the internal path text (backslashes) of that
    // project, and its folder, ending with a backslash (empty before the
    // first project or for a path without any folder).
    const std::string& projectText() const { return m_projectText; }
    const std::string& projectPath() const { return m_projectPath; }
    const std::string& projectFolder() const { return m_projectFolder; }

    // List1 in list order; entries count from 0, and an index outside the
    // list raises error 5. The placeholder is an entry like any other.
    int entryCount() const { return static_cast<int>(m_entries.size()); }
    const std::string& entryText(int index) const;
    bool isTicked(int index) const;
    void setTicked(int index, bool ticked);
    int tickedCount() const { return m_tickedCount; }
    // The click of cmdAll: ticks every entry; none is unticked.
    void tickAll();

    bool listEnabled() const { return m_listEnabled; }
    bool cmdAllEnabled() const { return m_cmdAllEnabled; }
    bool cmdStartEnabled() const { return m_cmdStartEnabled; }
    // cmdRestore: enabled while the project has at least one backup copy that
    // a restore would write back; their number is what its question names.
    // Counted when a project is read; a face recounts after a run and after
    // a restore.
    bool cmdRestoreEnabled() const { return m_restorableCount > 0; }
    int restorableCount() const { return m_restorableCount; }
    // The files (internal paths) that a restore of the project would write
    // back, as last counted.
    const std::vector<std::string>& restorablePaths() const { return m_restorablePaths; }
    void recountRestorable();

    // What each entry's file holds (see ScanMember), looked at after every
    // project read, under the hourglass and pumping the view's events after
    // each member; the marks show once every entry was looked at.
    // entryMark is the text at the right of the entry (see EntryMarkOf): the
    // number of old names, a mark for a missing or unreadable file, both for
    // a read-only one; empty for the placeholder, and for every entry of a
    // project just read until its counts are taken (a recount keeps the
    // earlier marks meanwhile). entryMarkAlerts says whether the face draws
    // it as a warning.
    // projectWarnings are the project file's.
    //
    // refreshCounts() looks at every entry. After a run and after a restore
    // only the files that it may have written are looked at again (with the
    // project file): refreshCountsAfterRun() the ticked entries, and
    // refreshCountsOf() the entries naming the given files (after a restore,
    // restorablePaths() as they were before it); an entry that names the same
    // file in another spelling goes with them. Without counts of every entry
    // to start from, each looks at every entry.
    //
    // Counting that is overtaken (another project read, another count begun
    // from inside the view's events, or stopCounting()) ends at its next
    // pump and leaves the state to the newer one.
    void refreshCounts();
    void refreshCountsAfterRun();
    void refreshCountsOf(const std::vector<std::string>& paths);
    bool isCounting() const { return m_countingDepth > 0; }
    // For a window that closes while the counts are taken.
    void stopCounting() { ++m_countGeneration; }
    const MemberScan* entryScan(int index) const;
    std::string entryMark(int index) const;
    bool entryMarkAlerts(int index) const;
    const std::vector<ScanWarning>& projectWarnings() const { return m_projectWarnings; }

    // The entry the list has selected (-1 for none): cmdPreview and the
    // double-click preview work on it. Any list change clears it.
    void setSelectedIndex(int index);
    int selectedIndex() const { return m_selected; }
    bool cmdPreviewEnabled() const { return m_selected >= 0 && m_listEnabled && !m_runActive; }

    // A run disables the window while it pumps events; the window must not be
    // destroyed under its feet, so it refuses to close (title bar, Alt+F4,
    // cmdExit) until the run is over.
    void setRunActive(bool active) { m_runActive = active; }
    bool isRunActive() const { return m_runActive; }
    bool canClose() const { return !m_runActive; }

private:
    std::size_t checkedIndex(int index) const;
    // Looks at the entries marked in `which` (every entry when it is empty).
    void countEntries(const std::vector<bool>& which);
    // Marks the entries whose file (the scan's path, ignoring letter case)
    // is one of `paths`.
    std::vector<bool> entriesNaming(const std::vector<std::string>& paths) const;
    // The project picked from the group at `chosen`; empty when none was.
    std::string projectOfGroup(const std::string& chosen);
    void tell(const std::string& text, MsgIcon icon);

    MainWindowView& m_view;
    std::string m_projectText;
    std::string m_chosenText;
    std::string m_projectPath;
    std::string m_projectFolder;
    std::vector<std::string> m_entries;
    std::vector<bool> m_ticks;
    int m_tickedCount = 0;
    // At start the list is empty yet enabled, and both buttons are disabled.
    bool m_listEnabled = true;
    bool m_cmdAllEnabled = false;
    bool m_cmdStartEnabled = false;
    int m_restorableCount = 0;
    bool m_runActive = false;
    std::vector<std::string> m_restorablePaths;  // the files the restore plan names
    std::vector<MemberScan> m_scans;             // one per entry, or none
    std::uint64_t m_countGeneration = 0;
    int m_countingDepth = 0;
    int m_busyDepth = 0;
    std::vector<ScanWarning> m_projectWarnings;
    int m_selected = -1;
    OpenDialogFolder m_dialogFolder;
};

}  // namespace tulvex
