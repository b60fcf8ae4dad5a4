#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QWidget>

#include "qt/message_box_qt.h"
#include "qt/twips.h"
#include "wizard/main_window.h"

class QCheckBox;
class QCloseEvent;
class QDragEnterEvent;
class QDropEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace tulvex::qt {
class EntryList;
}

namespace tulvex {

// The wizard's main window in Qt: its widgets and their events, wired to the
// window's behaviour in MainWindowState, whose view it is. Its controls bear
// their names as object names ("txtProject", "List1", ...; the two labels of
// the array "Label1" are "Label1_0" and "Label1_1").
class Form1 : public QWidget, private MainWindowView {
    Q_OBJECT

public:
    static constexpr const char* Caption = qt::kApplicationTitle;
    static constexpr const char* Placeholder = MainWindowState::Placeholder;
    // The item data of List1 that holds the mark shown at an entry's right.
    static constexpr int kMarkRole = Qt::UserRole + 1;
    // The item data that says whether the mark is drawn as a warning.
    static constexpr int kMarkAlertRole = Qt::UserRole + 2;

    explicit Form1(QWidget* parent = nullptr);
    ~Form1() override;

    // The window's behaviour: the project, List1 with its ticks, the enabled
    // states and the run-active rule. The conversion run reads it from here.
    MainWindowState& state() { return m_state; }
    const MainWindowState& state() const { return m_state; }

    // Shorthands for the state's list and project (see MainWindowState).
    void LoadProjectFiles() { m_state.LoadProjectFiles(); }
    int entryCount() const { return m_state.entryCount(); }
    int tickedCount() const { return m_state.tickedCount(); }
    bool isTicked(int index) const { return m_state.isTicked(index); }
    void setTicked(int index, bool ticked) { m_state.setTicked(index, ticked); }
    std::string entryText(int index) const { return m_state.entryText(index); }
    std::string projectPath() const { return m_state.projectPath(); }
    const std::string& projectFolder() const { return m_state.projectFolder(); }
    void setRunActive(bool active) { m_state.setRunActive(active); }
    bool isRunActive() const { return m_state.isRunActive(); }

    bool backupChecked() const;
    void setBackupChecked(bool ticked);

    // The projects named on the command line (native paths): the first is
    // read as if chosen in the open dialog (see MainWindowState::projectsGiven).
    void projectsGiven(const std::vector<std::string>& arguments);

    // The click of cmdStart; until a handler is set it does nothing.
    void setStartHandler(std::function<void()> handler);
    // The click of cmdRestore; likewise.
    void setRestoreHandler(std::function<void()> handler);

protected:
    void closeEvent(QCloseEvent* event) override;
    // Files dropped from a file manager: the first project or group among
    // them is read (see MainWindowState::filesDropped).
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The controls, made from their design values in focus order, and wired.
    void createControls();
    void createProjectRow();
    void createList();
    void createBottomRow();
    void giveLabelsTheirKeys();
    void createBanner();
    void setFocusOrder();
    void connectEvents();

    void cmdOpen_Click();
    void txtProject_Change(const QString& text);
    void List1_ItemCheck(QListWidgetItem* item);
    void cmdAll_Click();
    void cmdStart_Click();
    void cmdRestore_Click();
    void cmdExit_Click();
    void List1_SelectionChanged();
    void showPreview(int index);

    // MainWindowView
    void setBusy(bool busy) override;
    void entriesReplaced() override;
    void tickChanged(int index) override;
    void allTicked() override;
    void showMessage(const MessageBoxRequest& request) override;
    int chooseGroupProject(const GroupChoice& choice) override;
    void restoreEnabledChanged() override;
    void countsChanged() override;
    void previewEnabledChanged() override;
    void pumpCounting(bool atStart) override;

    // Writes the project chosen from outside the dialog into txtProject.
    void takeChoice(MainWindowState::Choice choice);

    MainWindowState m_state{*this};
    qt::TwipsScale m_twips{96.0, 96.0};
    // Set while the widgets are made to show the state, whose own changes
    // List1 must not hand back to it.
    bool m_showingState = false;

    QWidget* m_picTop = nullptr;
    QLabel* m_image1 = nullptr;
    QLabel* m_label2 = nullptr;
    QLabel* m_label3 = nullptr;
    QLabel* m_label1[2] = {nullptr, nullptr};
    QLineEdit* m_txtProject = nullptr;
    QPushButton* m_cmdOpen = nullptr;
    qt::EntryList* m_list1 = nullptr;
    QPushButton* m_cmdAll = nullptr;
    QPushButton* m_cmdPreview = nullptr;
    QCheckBox* m_chkBackup = nullptr;
    QPushButton* m_cmdRestore = nullptr;
    QPushButton* m_cmdStart = nullptr;
    QPushButton* m_cmdExit = nullptr;

    std::function<void()> m_startHandler;
    std::function<void()> m_restoreHandler;
};

}  // namespace tulvex
