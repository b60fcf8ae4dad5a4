#pragma once

#include <QElapsedTimer>
#include <QListWidget>
#include <QRect>
#include <QString>
#include <QStyledItemDelegate>

#include "wizard/type_ahead.h"

namespace tulvex::qt {

// Draws List1's entries: the entry text, cut in the middle when it does not
// fit (so that the file name at its end stays readable), and the entry's mark
// (its number of old names, or why its file cannot be converted) in a column
// of its own at the right that the text never reaches.
class EntryMarkDelegate : public QStyledItemDelegate {
public:
    // The item data that holds the mark, and whether it is drawn as a warning.
    EntryMarkDelegate(int markRole, int alertRole, QObject* parent)
        : QStyledItemDelegate(parent), m_markRole(markRole), m_alertRole(alertRole) {}

    // Where an entry's parts go in `option.rect`.
    struct Layout {
        QString text;    // the entry text as drawn
        QRect textArea;  // where the style draws it
        int textWidth = 0;
        QRect markArea;  // the marks' column; empty when no entry has a mark
    };
    Layout layout(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    // The entry's check box.
    QRect checkBoxRect(const QStyleOptionViewItem& option, const QModelIndex& index) const;

    // The width of the marks' column (the widest mark with some room).
    void setMarkColumnWidth(int width) { m_markColumn = width; }
    int markColumnWidth() const { return m_markColumn; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // As wide as nothing: an entry never makes the list scroll sideways.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int m_markRole;
    int m_alertRole;
    int m_markColumn = 0;
};

// List1: a double-click on an entry's check box is two clicks on the box
// (tick, untick) and nothing else, so that only a double-click on the text
// opens the preview (itemDoubleClicked). Typed letters find an entry as the
// Windows face's list finds it (TypeAhead).
class EntryList : public QListWidget {
public:
    EntryList(int markRole, int alertRole, QWidget* parent);

    EntryMarkDelegate* marks() const { return m_marks; }
    // The option an entry is drawn with (for the delegate's layout).
    QStyleOptionViewItem optionFor(const QModelIndex& index) const;

    void keyboardSearch(const QString& search) override;

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;

private:
    EntryMarkDelegate* m_marks;
    TypeAhead m_typeAhead;
    QElapsedTimer m_clock;
};

}  // namespace tulvex::qt
