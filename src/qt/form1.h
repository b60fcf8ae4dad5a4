#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QRect>
#include <QWidget>

#include "qt/message_box_qt.h"

class QCheckBox;
class QCloseEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace tulvex {

// The wizard's main window: the project file, its members in a check-box
// list, the backup option and the buttons that start the run and end the
// program. Its controls bear their names as object names ("txtProject",
// "List1", ...; the two labels of the array "Label1" are "Label1_0" and
// "Label1_1").
class Form1 : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* Caption = qt::kApplicationTitle;
    static constexpr const char* Placeholder = "(keine Dateien vorhanden)";

    explicit Form1(QWidget* parent = nullptr);
    ~Form1() override;

    // Reads the project that txtProject names into ProjectFolder and List1
    // and sets the enabled states of the list and the buttons.
    void LoadProjectFiles();

    // List1; entries count from 0. An index outside the list raises error 5.
    int entryCount() const;
    int tickedCount() const;
    bool isTicked(int index) const;
    void setTicked(int index, bool ticked);
    std::string entryText(int index) const;

    bool backupChecked() const;
    void setBackupChecked(bool ticked);

    // The internal path text (backslashes) of the project txtProject shows.
    std::string projectPath() const;
    // That project's folder, ending with a backslash (empty before the first
    // project or for a path without any folder).
    const std::string& projectFolder() const { return m_projectFolder; }

    // The click of cmdStart; until a handler is set it does nothing.
    void setStartHandler(std::function<void()> handler);

    // While a run is active, closing the window (title bar, Alt+F4) is refused.
    void setRunActive(bool active);
    bool isRunActive() const { return m_runActive; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createControls();
    QRect twipsRect(int left, int top, int width, int height) const;

    void cmdOpenClick();
    void txtProjectChange();
    void cmdAllClick();
    void cmdStartClick();
    void cmdExitClick();

    void clearList();
    void addListEntry(const std::string& text);
    void checkIndex(int index) const;

    double m_dpiX = 96.0;
    double m_dpiY = 96.0;

    QWidget* m_picTop = nullptr;
    QLabel* m_image1 = nullptr;
    QLabel* m_label2 = nullptr;
    QLabel* m_label3 = nullptr;
    QLabel* m_label1[2] = {nullptr, nullptr};
    QLineEdit* m_txtProject = nullptr;
    QPushButton* m_cmdOpen = nullptr;
    QListWidget* m_list1 = nullptr;
    QPushButton* m_cmdAll = nullptr;
    QCheckBox* m_chkBackup = nullptr;
    QPushButton* m_cmdStart = nullptr;
    QPushButton* m_cmdExit = nullptr;

    std::string m_projectFolder;
    // The texts of List1 in list order, beside the widget so that finding an
    // entry's place needs no conversion of every item.
    std::vector<std::string> m_entries;
    std::function<void()> m_startHandler;
    bool m_runActive = false;
};

}  // namespace tulvex
