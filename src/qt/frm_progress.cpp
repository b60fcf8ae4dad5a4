#include "qt/frm_progress.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QWindow>

#include "conversion/abort_requested.h"
#include "qt/message_box_qt.h"
#include "qt/picture_box_qt.h"
#include "qt/twips.h"
#include "wizard/form_design.h"

namespace tulvex {

namespace pr = design::progress;

frmProgress::frmProgress() : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("frmProgress"));
    setWindowTitle(QString::fromUtf8(pr::kCaption));
    // Unloading it must never look like the last window closing.
    setAttribute(Qt::WA_QuitOnClose, false);
    QFont designFont(QString::fromUtf8(design::kFontFace));
    designFont.setPointSizeF(design::kFontPoints);
    setFont(designFont);

    // Plain text and no buddy: a "&" in a file name is shown as itself.
    m_lblCount = qt::MakeLabel(this, "lblCount", QString::fromUtf8(pr::kLblCountCaption));
    m_lblFile = qt::MakeLabel(this, "lblFile", QString::fromUtf8(pr::kLblFileCaption));
    m_picProgress1 = new qt::PictureBoxQt(this);
    m_picProgress1->setObjectName(QStringLiteral("picProgress1"));
    m_picProgress2 = new qt::PictureBoxQt(this);
    m_picProgress2->setObjectName(QStringLiteral("picProgress2"));
    m_cmdAbort = qt::MakeButton(this, "cmdAbort", QString::fromUtf8(pr::kCmdAbortCaption));

    const qt::TwipsScale twips(logicalDpiX(), logicalDpiY());
    m_lblCount->setGeometry(twips.rect(pr::kLblCount));
    m_lblFile->setGeometry(twips.rect(pr::kLblFile));
    m_picProgress1->setGeometry(twips.rect(pr::kPicProgress1));
    m_picProgress2->setGeometry(twips.rect(pr::kPicProgress2));
    m_cmdAbort->setGeometry(twips.rect(pr::kCmdAbort));
    const QRect client = twips.rect(pr::kClient);
    setFixedSize(client.size());
    move(client.topLeft());

    connect(m_cmdAbort, &QPushButton::clicked, this, [this] { cmdAbort_Click(); });
}

void frmProgress::showWithOwner(QWidget* owner) {
    if (owner != nullptr) {
        QWidget* ownerWindow = owner->window();
        // Our own frame is not known before the window is shown; the owner's
        // decoration is the best guess for it.
        const QRect ownerFrame = ownerWindow->frameGeometry();
        const QSize frame = size() + (ownerFrame.size() - ownerWindow->size());
        move(ownerFrame.topLeft() +
             QPoint((ownerFrame.width() - frame.width()) / 2, (ownerFrame.height() - frame.height()) / 2));
        ownerWindow->winId();  // makes sure the owner has a native window to stay in front of
        winId();
        windowHandle()->setTransientParent(ownerWindow->windowHandle());
    }
    show();
    raise();
    activateWindow();
}

void frmProgress::closeEvent(QCloseEvent* event) { event->ignore(); }

void frmProgress::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void frmProgress::cmdAbort_Click() {
    if (qt::ShowMessageBox(this, pr::AbortQuestion()) == MsgAnswer::Yes) Module1::SetAbortRequested(true);
}

}  // namespace tulvex
