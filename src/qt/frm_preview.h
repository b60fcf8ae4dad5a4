#pragma once

#include <QDialog>

#include "qt/twips.h"
#include "wizard/entry_preview.h"

class QLabel;
class QListWidget;
class QPushButton;
class QTextEdit;

namespace tulvex {

// The preview of one entry: what the run would change as a diff (monospaced,
// removed lines red, added lines green) and the warnings below it. Modal over
// Form1; "Schließen" or Esc closes it. It opens at its designed size and can
// be resized and maximised; the diff grows with it (design::preview). Object
// names: "frmPreview", "txtDiff", "lblWarnings", "lstWarnings", "cmdClose".
class frmPreview : public QDialog {
    Q_OBJECT

public:
    frmPreview(const EntryPreview& preview, QWidget* owner);

    // The diff as shown, without the colours.
    QString diffText() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Puts each control where the window's size has it (design::preview).
    void placeControls();

    qt::TwipsScale m_twips{96.0, 96.0};
    QSize m_designedSize;
    QTextEdit* m_txtDiff = nullptr;
    QLabel* m_lblWarnings = nullptr;
    QListWidget* m_lstWarnings = nullptr;
    QPushButton* m_cmdClose = nullptr;
};

}  // namespace tulvex
