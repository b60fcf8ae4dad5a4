/*
 * Draws list entries with a separate column for marks at the right, and adapts the list's keyboard
 * search and double-clicks. The delegate's layout computes the shortened text and the mark column,
 * and paint draws from that result. The list owns the delegate and asks it for the check box
 * rectangle when it has to tell a double-click on the box from one on the text.
 */
#include "qt/entry_list.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

namespace tulvex::qt {

namespace {

const QStyle* StyleOf(const QStyleOptionViewItem& option) {
    return option.widget ? option.widget->style() : QApplication::style();
}

}  // namespace

EntryMarkDelegate::Layout EntryMarkDelegate::layout(const QStyleOptionViewItem& option,
                                                    const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    // Fills in the index's text, font and check state; the style needs these to work out where the
    // text begins.
    initStyleOption(&opt, index);
    const QStyle* style = StyleOf(opt);
    Layout result;
    result.textArea = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, opt.widget);
    // The style keeps this much room at either side of an item's text.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, opt.widget) + 1;
    if (m_markColumn > 0) {
        // QRect::right() is left + width - 1, hence the + 1: a text area from 20 to 219 with a 50
        // pixel column puts the marks at 170 to 219.
        result.markArea = QRect(result.textArea.right() - m_markColumn + 1, result.textArea.top(), m_markColumn,
                                result.textArea.height());
    }
    // Both margins and the column come off the width: 200 - 2 * 3 - 50 leaves 144 pixels. The
    // clamp keeps a very narrow list from giving a negative width.
    const int room = std::max(0, result.textArea.width() - 2 * margin - m_markColumn);
    result.text = opt.fontMetrics.elidedText(opt.text, Qt::ElideMiddle, room);
    result.textWidth = opt.fontMetrics.horizontalAdvance(result.text);
    return result;
}

QRect EntryMarkDelegate::checkBoxRect(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    return StyleOf(opt)->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, opt.widget);
}

void EntryMarkDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const Layout parts = layout(option, index);
    // The text is already cut to stop short of the mark column; with the full text the style would
    // use the whole text area and run under the mark.
    opt.text = parts.text;
    StyleOf(opt)->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

    // Drawn after the style's item, because the style paints the background, including the
    // selection, over the whole row.
    const QString mark = index.data(m_markRole).toString();
    if (mark.isEmpty() || parts.markArea.isEmpty()) return;
    const bool selected = opt.state & QStyle::State_Selected;
    QColor colour = selected ? opt.palette.highlightedText().color() : opt.palette.text().color();
    // A selected row keeps the highlight text colour even for an alert, so the mark stays legible
    // on the selection background.
    if (index.data(m_alertRole).toBool() && !selected) colour = QColor(0xA0, 0x00, 0x00);
    painter->save();
    painter->setPen(colour);
    painter->drawText(parts.markArea.adjusted(0, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter, mark);
    painter->restore();
}

QSize EntryMarkDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    return {1, QStyledItemDelegate::sizeHint(option, index).height()};
}

EntryList::EntryList(int markRole, int alertRole, QWidget* parent)
    : QListWidget(parent), m_marks(new EntryMarkDelegate(markRole, alertRole, this)) {
    // The view does not take ownership of a delegate; it is freed as a child of this list.
    setItemDelegate(m_marks);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextElideMode(Qt::ElideMiddle);
    m_clock.start();
}

void EntryList::keyboardSearch(const QString& search) {
    // The space bar ticks (the check box takes it first); it never searches.
    if (search.isEmpty() || search == QStringLiteral(" ")) return;
    std::vector<std::string> texts;
    texts.reserve(static_cast<std::size_t>(count()));
    for (int row = 0; row < count(); ++row) texts.push_back(item(row)->text().toStdString());
    const auto now = static_cast<std::uint32_t>(m_clock.elapsed());
    // One call can carry several characters. Each is fed separately and continues from the row
    // found so far, since the current row changes only after the loop; a character without a match
    // leaves an earlier hit in place.
    int found = -1;
    // Splitting by code point keeps a character outside the basic plane whole instead of passing
    // two surrogate halves.
    for (const char32_t character : search.toUcs4()) {
        const int at = m_typeAhead.typed(QString::fromUcs4(&character, 1).toStdString(), now,
                                         found >= 0 ? found : currentRow(), texts);
        if (at >= 0) found = at;
    }
    if (found < 0) return;
    setCurrentRow(found);
    scrollToItem(item(found));
}

void EntryList::rowsInserted(const QModelIndex& parent, int start, int end) {
    // Other entries: the next letter starts a new search.
    m_typeAhead.reset();
    QListWidget::rowsInserted(parent, start, end);
}

QStyleOptionViewItem EntryList::optionFor(const QModelIndex& index) const {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // Viewport coordinates, the same as mouse event positions, so rectangles computed from this
    // option can be tested against a click directly.
    option.rect = visualRect(index);
    return option;
}

void EntryList::mouseDoubleClickEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && event->button() == Qt::LeftButton &&
        m_marks->checkBoxRect(optionFor(index), index).contains(event->position().toPoint())) {
        // The second press of the pair, as a press: its release ticks or
        // unticks once more, as a second click would.
        QMouseEvent press(QEvent::MouseButtonPress, event->position(), event->scenePosition(), event->globalPosition(),
                          event->button(), event->buttons(), event->modifiers());
        mousePressEvent(&press);
        // Returning before the base handler keeps itemDoubleClicked from being emitted for the
        // check box.
        return;
    }
    QListWidget::mouseDoubleClickEvent(event);
}

}  // namespace tulvex::qt
