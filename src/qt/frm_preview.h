#pragma once

#include <QDialog>

#include "wizard/entry_preview.h"

class QLabel;
class QListWidget;
class QPushButton;
class QTextEdit;

namespace tulvex {

// The preview of one entry: what the run would change as a diff (monospaced,
// removed lines red, added lines green) and the warnings below it. Modal over
// Form1; "Schließen" or Esc closes it. Object names: "frmPreview",
// "txtDiff", "lstWarnings", "cmdClose".
class frmPreview : public QDialog {
    Q_OBJECT

public:
    frmPreview(const EntryPreview& preview, QWidget* owner);

    // The diff as shown, without the colours.
    QString diffText() const;

private:
    QTextEdit* m_txtDiff = nullptr;
    QLabel* m_lblWarnings = nullptr;
    QListWidget* m_lstWarnings = nullptr;
    QPushButton* m_cmdClose = nullptr;
};

}  // namespace tulvex
