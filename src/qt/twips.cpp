/*
 * Creates the named child widgets of the wizard's windows; the Qt parent owns and deletes them.
 */
#include "qt/twips.h"

#include <QLabel>
#include <QPushButton>

namespace tulvex::qt {

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& caption, Qt::Alignment alignment) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(alignment);
    return label;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    // Qt makes a button inside a QDialog auto-default, so Enter would press it without this.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

}  // namespace tulvex::qt
