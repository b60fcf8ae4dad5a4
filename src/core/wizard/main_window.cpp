#include "wizard/main_window.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "conversion/file_helpers.h"
#include "conversion/restore_run.h"
#include "conversion/run_record.h"
#include "conversion/scan_texts.h"
#include "platform/codepage.h"
#include "project/list_order.h"
#include "platform/name_case.h"
#include "platform/numbers.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/run_error.h"
#include "project/project_group.h"
#include "project/project_reader.h"
#include "wizard/entry_mark.h"

namespace tulvex {

namespace {

// The hourglass for as long as the object lives, also when an error leaves
// early. Nested ones (the counts taken while a project is read) leave it to
// the outermost.
class Busy {
public:
    Busy(MainWindowView& view, int& depth) : m_view(view), m_depth(depth) {
        if (m_depth++ == 0) m_view.setBusy(true);
    }
    ~Busy() {
        if (--m_depth == 0) m_view.setBusy(false);
    }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    MainWindowView& m_view;
    int& m_depth;
};

// Whether a dropped file is one the open dialog offers: a project or a
// project group, by its extension in any letter case.
bool IsProjectOrGroupName(const std::string& path) {
    const std::string extension = LowerCase(Right(path, 4));
    return extension == ".vbp" || extension == ".vbg";
}

bool IsUtf8(const std::string& text) {
    char32_t character = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (!NextUtf8(text, i, character)) return false;
    }
    return true;
}

// A path from the command line made absolute against the current folder, as
// native text, without resolving links: the open dialog's answers are full
// paths, and the project must not change when the current folder does.
std::string AbsoluteNativeText(const std::string& native) {
#ifdef _WIN32
    std::error_code ec;
    const std::filesystem::path absolute =
        std::filesystem::absolute(std::filesystem::path(std::u8string(native.begin(), native.end())), ec);
    if (ec) return native;
    const std::u8string text = absolute.u8string();
    return std::string(text.begin(), text.end());
#else
    if (native.starts_with('/')) return native;
    std::error_code ec;
    const std::string current = std::filesystem::current_path(ec).native();
    if (ec || current.empty()) return native;
    return current.ends_with('/') ? current + native : current + "/" + native;
#endif
}

}  // namespace

MainWindowState::MainWindowState(MainWindowView& view) : m_view(view) {}

MainWindowState::Choice MainWindowState::projectChosen(const std::string& dialogAnswer) {
    if (dialogAnswer.empty()) return Choice::Nothing;
    std::string chosen = dialogAnswer;
    // On POSIX a backslash in a chosen name is that name's own, while the
    // program's paths take it for a separator: reading on would list, and a
    // run would convert, another project. Refused like a cancelled choice.
    if (!AbsoluteInternalPath(chosen)) {
        MessageBoxRequest request;
        request.text =
            "Der Pfad der Projektdatei enthält \"\\\" in einem Datei- oder Ordnernamen; das wird nicht "
            "unterstützt:\r\n" +
            chosen;
        m_view.showMessage(request);
        return Choice::Nothing;
    }
    if (IsGroupPath(chosen)) {
        chosen = projectOfGroup(chosen);
        if (chosen.empty()) return Choice::Nothing;
    }
    if (chosen == m_projectText) {
        // Choosing the shown project again reads it again, as it is on disk now.
        LoadProjectFiles();
        return Choice::Nothing;
    }
    m_chosenText = chosen;
    return Choice::WriteText;
}

std::string MainWindowState::openDialogFolder() {
    return m_dialogFolder.opening(!m_projectText.empty(), m_projectFolder);
}

MainWindowState::Choice MainWindowState::openDialogClosed(const std::string& answer, const std::string& shownFolder) {
    return projectChosen(m_dialogFolder.closed(answer, shownFolder));
}

MainWindowState::Choice MainWindowState::projectsGiven(const std::vector<std::string>& arguments) {
    if (arguments.empty()) return Choice::Nothing;
    if (arguments.size() > 1) {
        tell("Es wurden " + std::to_string(arguments.size()) + " Dateien angegeben. Geöffnet wird nur die erste:\r\n" +
                 arguments.front(),
             MsgIcon::Information);
    }
    const std::string& given = arguments.front();
    // The text box shows Unicode: a name in another encoding (possible on
    // POSIX only) would be shown, and then read, as another name.
    if (!IsUtf8(given)) {
        tell("Der Pfad der Projektdatei ist kein UTF-8-Text; das wird nicht unterstützt:\r\n" + given, MsgIcon::None);
        return Choice::Nothing;
    }
    return projectChosen(given.empty() ? given : AbsoluteNativeText(given));
}

MainWindowState::Choice MainWindowState::filesDropped(const std::vector<std::string>& paths) {
    // A run has the window disabled; nothing may change its project.
    if (paths.empty() || m_runActive) return Choice::Nothing;
    const auto project = std::find_if(paths.begin(), paths.end(), IsProjectOrGroupName);
    if (project == paths.end()) {
        tell(paths.size() == 1 ? "Diese Datei ist weder eine Projektdatei (*.vbp) noch eine Projektgruppe (*.vbg) und "
                                 "wird nicht geöffnet:\r\n" +
                                     paths.front()
                               : "Keine der " + std::to_string(paths.size()) +
                                     " abgelegten Dateien ist eine Projektdatei (*.vbp) oder eine Projektgruppe "
                                     "(*.vbg); es wird nichts geöffnet.",
             MsgIcon::None);
        return Choice::Nothing;
    }
    if (paths.size() > 1) {
        tell("Es wurden " + std::to_string(paths.size()) +
                 " Dateien abgelegt. Geöffnet wird nur die erste Projektdatei oder Projektgruppe darunter:\r\n" +
                 *project,
             MsgIcon::Information);
    }
    return projectChosen(*project);
}

void MainWindowState::tell(const std::string& text, MsgIcon icon) {
    MessageBoxRequest request;
    request.text = text;
    request.icon = icon;
    m_view.showMessage(request);
}

std::string MainWindowState::projectOfGroup(const std::string& chosen) {
    std::optional<GroupChoice> choice;
    MessageBoxRequest failure;
    {
        const Busy hourglass(m_view, m_busyDepth);
        const std::string path = InternalPath(chosen);
        try {
            choice = ChoiceOf(ReadProjectGroup(path, chosen), NameOf(path));
        } catch (const GroupFileError& error) {
            failure.text = error.what();
        } catch (const RunError& error) {
            failure.text = ErrorReportText(error);
        }
    }
    if (!choice) {
        m_view.showMessage(failure);
        return {};
    }
    const int picked = m_view.chooseGroupProject(*choice);
    return choice->canLoad(picked) ? choice->paths[static_cast<std::size_t>(picked)] : std::string();
}

void MainWindowState::projectTextChanged(const std::string& text) {
    m_projectText = text;
    m_projectPath = InternalPath(text);
    LoadProjectFiles();
}

void MainWindowState::LoadProjectFiles() {
    m_projectFolder = ProjectFolderOf(m_projectPath);

    std::optional<RunError> failure;
    {
        const Busy hourglass(m_view, m_busyDepth);
        m_entries.clear();
        try {
            // Equal texts keep the order of the project file.
            m_entries = ListOrder(ReadProjectMembers(m_projectPath).entries);
        } catch (const RunError& error) {
            failure = error;
            m_entries.clear();
        }

        // The placeholder comes after the buttons are set: a project without
        // members leaves both disabled.
        const bool any = !m_entries.empty();
        m_cmdAllEnabled = any;
        m_cmdStartEnabled = any;
        if (!any) m_entries.emplace_back(Placeholder);
        m_listEnabled = any;
        m_ticks.assign(m_entries.size(), false);
        m_tickedCount = 0;
        recountRestorable();
        m_selected = -1;
        m_view.entriesReplaced();
        m_view.previewEnabledChanged();
        refreshCounts();
    }

    if (failure) {
        MessageBoxRequest request;
        request.text = ErrorReportText(*failure);
        m_view.showMessage(request);
    }
}

void MainWindowState::recountRestorable() {
    // The entries as listed (a placeholder names no file with a copy).
    m_restorableCount = 0;
    m_restorablePaths.clear();
    if (!m_projectPath.empty()) {
        try {
            const std::string path = AbsoluteInternal(m_projectPath);
            const std::string folder = ProjectFolderOf(path);
            // A restore writes back only what the record of the runs names.
            // Without one the plan would still look for every member's copy
            // to tell whether it must refuse to guess, which the button does
            // not need, and which costs a lookup per member before the list
            // answers again (on Windows' file names a slow one, since the
            // missing backup folder is looked for in a folder of many files).
            if (FileExists(RunRecord::PathFor(path, folder))) {
                const RestorePlan plan = PlanRestore(path, folder, m_entries, {}, false);
                m_restorableCount = plan.writableFileCount();
                for (const RestoreFile& file : plan.files) m_restorablePaths.push_back(file.path);
            }
        } catch (const RunError&) {
            // Nothing that can be found out can be restored.
        }
    }
    m_view.restoreEnabledChanged();
}

std::size_t MainWindowState::checkedIndex(int index) const {
    if (index < 0 || index >= entryCount()) RaiseError(err::InvalidArgument);
    return static_cast<std::size_t>(index);
}

const std::string& MainWindowState::entryText(int index) const { return m_entries[checkedIndex(index)]; }

bool MainWindowState::isTicked(int index) const { return m_ticks[checkedIndex(index)]; }

void MainWindowState::setTicked(int index, bool ticked) {
    const std::size_t i = checkedIndex(index);
    if (m_ticks[i] == ticked) return;
    m_ticks[i] = ticked;
    m_tickedCount += ticked ? 1 : -1;
    m_view.tickChanged(index);
}

void MainWindowState::refreshCounts() { countEntries({}); }

void MainWindowState::refreshCountsAfterRun() {
    // A run writes only the members it converts, the ticked ones.
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < m_scans.size() && i < m_ticks.size(); ++i)
        if (m_ticks[i]) paths.push_back(m_scans[i].path);
    countEntries(entriesNaming(paths));
}

void MainWindowState::refreshCountsOf(const std::vector<std::string>& paths) { countEntries(entriesNaming(paths)); }

std::vector<bool> MainWindowState::entriesNaming(const std::vector<std::string>& paths) const {
    // Without a scan of every entry there is nothing to keep: look at all.
    if (m_scans.size() != m_entries.size()) return {};
    std::vector<std::string> folded;
    folded.reserve(paths.size());
    for (const auto& path : paths) folded.push_back(FoldedName(path));
    std::sort(folded.begin(), folded.end());
    std::vector<bool> which(m_scans.size(), false);
    for (std::size_t i = 0; i < m_scans.size(); ++i)
        which[i] = std::binary_search(folded.begin(), folded.end(), FoldedName(m_scans[i].path));
    return which;
}

void MainWindowState::countEntries(const std::vector<bool>& which) {
    const std::uint64_t generation = ++m_countGeneration;
    const bool some = !which.empty() && which.size() == m_entries.size() && m_scans.size() == m_entries.size();
    if (!some) {
        m_scans.clear();
        m_projectWarnings.clear();
    }
    // With `some`, the other entries' counts stay, and show, meanwhile.
    if (!m_listEnabled) {
        m_view.countsChanged();
        return;
    }

    // What is counted, held apart from the state, which the view's events may
    // change under the loop (they end it then).
    const std::vector<std::string> entries = m_entries;
    const std::string projectPath = m_projectPath;
    const Busy hourglass(m_view, m_busyDepth);
    ++m_countingDepth;
    struct Depth {
        int& depth;
        ~Depth() { --depth; }
    } depth{m_countingDepth};
    const auto overtaken = [&] { return generation != m_countGeneration; };

    m_view.pumpCounting(true);
    if (overtaken()) return;
    ProjectScan project;
    try {
        project = ScanProjectFile(projectPath);
    } catch (const RunError&) {
        // The project file went since it was read: no marks, until the next
        // read shows what is there.
        m_scans.clear();
        m_projectWarnings.clear();
        m_view.countsChanged();
        return;
    }
    const std::string folder = ProjectFolderOf(project.projectPath);
    std::vector<std::pair<std::size_t, MemberScan>> scans;
    scans.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (some && !which[i]) continue;
        scans.emplace_back(i, ScanMember(entries[i], folder));
        m_view.pumpCounting(false);
        if (overtaken()) return;
    }
    m_scans.resize(entries.size());
    for (auto& [index, scan] : scans) m_scans[index] = std::move(scan);
    m_projectWarnings = std::move(project.warnings);
    m_view.countsChanged();
}

const MemberScan* MainWindowState::entryScan(int index) const {
    const std::size_t i = checkedIndex(index);
    return i < m_scans.size() ? &m_scans[i] : nullptr;
}

std::string MainWindowState::entryMark(int index) const {
    const MemberScan* scan = entryScan(index);
    return scan ? EntryMarkOf(*scan).text : std::string();
}

bool MainWindowState::entryMarkAlerts(int index) const {
    const MemberScan* scan = entryScan(index);
    return scan && EntryMarkOf(*scan).alert;
}

void MainWindowState::setSelectedIndex(int index) {
    const int selected = index >= 0 && index < entryCount() ? index : -1;
    if (selected == m_selected) return;
    m_selected = selected;
    m_view.previewEnabledChanged();
}

void MainWindowState::tickAll() {
    const Busy hourglass(m_view, m_busyDepth);
    m_ticks.assign(m_entries.size(), true);
    m_tickedCount = entryCount();
    m_view.allTicked();
}

}  // namespace tulvex
