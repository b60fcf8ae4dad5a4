/*
 * Runs a modal list dialog built on the stack and turns the current row into the caller's index.
 * GroupChoice::canLoad decides everywhere what may be picked: it greys items, enables OK, guards
 * activation and checks the final result. Row numbers serve as indices into choice.items
 * throughout, so the list must keep the order of the items.
 */
#include "qt/group_choice_dialog.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "qt/twips.h"

namespace tulvex::qt {

int ShowGroupChoice(QWidget* owner, const GroupChoice& choice) {
    QDialog dialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    dialog.setObjectName(QStringLiteral("frmGroupChoice"));
    dialog.setWindowTitle(QString::fromUtf8(GroupChoice::Title));
    dialog.setWindowModality(Qt::ApplicationModal);

    auto* prompt = new QLabel(QString::fromStdString(choice.prompt), &dialog);
    prompt->setObjectName(QStringLiteral("lblPrompt"));
    prompt->setWordWrap(true);
    // A group's name is text, never markup.
    prompt->setTextFormat(Qt::PlainText);

    auto* list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("lstProjects"));
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    for (int i = 0; i < static_cast<int>(choice.items.size()); ++i) {
        // Giving the list as parent appends the item to it, so row i is item i.
        auto* item = new QListWidgetItem(QString::fromStdString(choice.items[static_cast<std::size_t>(i)]), list);
        // Shown, greyed, and neither highlighted by a click nor reached by
        // the arrow keys.
        if (!choice.canLoad(i)) item->setFlags(item->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
    }

    QPushButton* ok = MakeButton(&dialog, "cmdOK", QStringLiteral("OK"));
    QPushButton* cancel = MakeButton(&dialog, "cmdCancel", QStringLiteral("Abbrechen"));
    ok->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(prompt);
    layout->addWidget(list);
    layout->addLayout(buttons);

    // A project that cannot be loaded stays in the list, so that the user
    // sees that the group names it, but cannot be picked.
    const auto follow = [&] { ok->setEnabled(choice.canLoad(list->currentRow())); };
    QObject::connect(list, &QListWidget::currentRowChanged, &dialog, follow);
    // Double-click or Enter on an item bypasses the OK button, so its enabled state does not help
    // here and the row is tested again.
    QObject::connect(list, &QListWidget::itemActivated, &dialog, [&] {
        if (choice.canLoad(list->currentRow())) dialog.accept();
    });
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    list->setCurrentRow(choice.initial);
    // Setting the row emits no signal when it does not change, for example when the initial row is
    // -1, so the OK button's state is settled by hand.
    follow();
    list->setFocus();
    dialog.resize(dialog.sizeHint().expandedTo(QSize(360, 240)));

    if (dialog.exec() != QDialog::Accepted) return -1;
    const int picked = list->currentRow();
    // The row can be -1 when nothing is current; such a row, or one that cannot be loaded, gives
    // the same answer as cancelling.
    return choice.canLoad(picked) ? picked : -1;
}

}  // namespace tulvex::qt
