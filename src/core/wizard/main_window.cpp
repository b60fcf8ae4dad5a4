#include "wizard/main_window.h"

#include <optional>

#include "conversion/restore_run.h"
#include "conversion/scan_texts.h"
#include "platform/list_order.h"
#include "platform/numbers.h"
#include "platform/paths.h"
#include "platform/run_error.h"
#include "project/project_group.h"
#include "project/project_reader.h"

namespace tulvex {

namespace {

// The hourglass for as long as the object lives, also when an error leaves early.
class Busy {
public:
    explicit Busy(MainWindowView& view) : m_view(view) { m_view.setBusy(true); }
    ~Busy() { m_view.setBusy(false); }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    MainWindowView& m_view;
};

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

std::string MainWindowState::projectOfGroup(const std::string& chosen) {
    std::optional<GroupChoice> choice;
    MessageBoxRequest failure;
    {
        const Busy hourglass(m_view);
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
        const Busy hourglass(m_view);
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
    m_restorableCount = m_projectPath.empty() ? 0 : RestorableFileCount(m_projectPath, m_entries);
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

void MainWindowState::refreshCounts() {
    m_scans.clear();
    m_projectWarnings.clear();
    if (m_listEnabled) {
        try {
            ProjectScan scan = ScanProject(m_projectPath, m_entries);
            m_scans = std::move(scan.members);
            m_projectWarnings = std::move(scan.warnings);
        } catch (const RunError&) {
            // The project file went since it was read: no marks, until the
            // next read shows what is there.
        }
    }
    m_view.countsChanged();
}

const MemberScan* MainWindowState::entryScan(int index) const {
    const std::size_t i = checkedIndex(index);
    return i < m_scans.size() ? &m_scans[i] : nullptr;
}

std::string MainWindowState::entryMark(int index) const {
    const MemberScan* scan = entryScan(index);
    return scan ? EntryMark(*scan) : std::string();
}

void MainWindowState::setSelectedIndex(int index) {
    const int selected = index >= 0 && index < entryCount() ? index : -1;
    if (selected == m_selected) return;
    m_selected = selected;
    m_view.previewEnabledChanged();
}

void MainWindowState::tickAll() {
    const Busy hourglass(m_view);
    m_ticks.assign(m_entries.size(), true);
    m_tickedCount = entryCount();
    m_view.allTicked();
}

}  // namespace tulvex
