#pragma once

#include <QWidget>

#include <string>

#include "wizard/form_design.h"

class QLabel;
class QPushButton;

namespace tulvex {

namespace qt {
class PictureBoxQt;
}

// The progress window of a conversion run. Constructing it loads it from its
// design values (not shown); deleting it unloads it. It has no close button
// and ignores close requests and Esc: during a run "Abbrechen" is the only
// way out, and the run itself unloads the window.
class frmProgress : public QWidget {
    Q_OBJECT

public:
    frmProgress();

    // Shows the window modeless, centred over its owner's window and kept in
    // front of it. The owner is a transient parent, not a parent widget: a
    // child window would take on the owner's enabled state, and the run
    // disables its main window while this one must stay usable.
    void showWithOwner(QWidget* owner);

    QLabel* lblCount() const { return m_lblCount; }
    QLabel* lblFile() const { return m_lblFile; }
    qt::PictureBoxQt* picProgress1() const { return m_picProgress1; }
    qt::PictureBoxQt* picProgress2() const { return m_picProgress2; }
    QPushButton* cmdAbort() const { return m_cmdAbort; }

    // The window's own tag. It holds "100" from the design: the rewriter takes
    // the file bar's maximum from it, and the percentages it draws need 100.
    const std::string& tag() const { return m_tag; }
    void setTag(const std::string& tag) { m_tag = tag; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void cmdAbort_Click();

    QLabel* m_lblCount;
    QLabel* m_lblFile;
    qt::PictureBoxQt* m_picProgress1;
    qt::PictureBoxQt* m_picProgress2;
    QPushButton* m_cmdAbort;
    std::string m_tag = design::progress::kTag;
};

}  // namespace tulvex
