/*
 * A sortable list of records whose rows can be dragged, with cell colours supplied by the dialog.
 * Each row keeps its raw bytes beside the displayed text, for sorting, and an entry index that
 * ties it to the caller's data. Column widths come from percentage shares, held up by the least
 * widths FitColumns measures. Mouse events run a small drag state machine that reports its start,
 * moves and end by signals, and m_silent mutes the selection signal while the code itself changes
 * rows or selection.
 */
#include "gauge/ui/CCa2RecListCtrl.h"

#include <QCursor>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>
#include <numeric>

#include "platform/Cp1252Text.h"
#include "platform/ui/TextShade.h"

namespace {

// The entry index is stored in column 0 only, while the bytes are stored in each column that has a
// text.
constexpr int kEntryRole = Qt::UserRole;
constexpr int kBytesRole = Qt::UserRole + 1;
// A column is fitted to texts of at most this many average characters; a longer name is cut
// rather than widening the dialog past the screen.
constexpr int kWidestFittedText = 24;

// A row that sorts by the bytes of its texts, as the files hold them.
class RecListItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // Called by Qt while sortItems runs. An item outside a tree has no sort column and falls back
    // to column 0.
    bool operator<(const QTreeWidgetItem& other) const override {
        const QTreeWidget* list = treeWidget();
        const int column = list ? list->sortColumn() : 0;
        const QByteArray a = data(column, kBytesRole).toByteArray();
        const QByteArray b = other.data(column, kBytesRole).toByteArray();
        // Layer counts sort as numbers, so that 10 comes after 9.
        if (list && list->headerItem()->text(column) == QLatin1String("#"))
            return a.toInt() < b.toInt();
        return a < b;
    }
};

QColor ToQColor(const calmgr::Rgb& c) {
    return QColor(c.r, c.g, c.b);
}

}  // namespace

// Lets the dialog colour each cell; a selected paired row keeps its own text colour on the
// highlight.
class CalRecCellDelegate : public QStyledItemDelegate {
public:
    explicit CalRecCellDelegate(CCa2RecListCtrl* list) : QStyledItemDelegate(list), m_list(list) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (!m_list->m_colours)
            return;
        // The index being painted may be in any column, but the entry is kept in column 0 of its
        // row.
        const QModelIndex first = index.sibling(index.row(), 0);
        const int entry = first.data(kEntryRole).toInt();
        const bool selected = option->state & QStyle::State_Selected;
        const calmgr::CellColour c = m_list->m_colours(entry, index.column(), selected);
        if (c.useDefault)
            return;
        // The colour stands on the list's base, or on the highlight of a selected row.
        const QColor text = TextShade(ToQColor(c.text), option->palette,
                                      selected ? QPalette::Highlight : QPalette::Base);
        option->palette.setColor(QPalette::Text, text);
        // Styles draw selected text with HighlightedText. A selected cell whose colour is not
        // meant for the highlight therefore keeps the palette's own colour there.
        if (c.onHighlight || !selected)
            option->palette.setColor(QPalette::HighlightedText, text);
    }

private:
    CCa2RecListCtrl* m_list;
};

CCa2RecListCtrl::CCa2RecListCtrl(QWidget* parent) : QTreeWidget(parent) {
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    setAllColumnsShowFocus(true);
    setIconSize(QSize(16, 16));
    // Delivers moves with no button held, which mouseMoveEvent needs to take the focus when the
    // pointer passes over the list.
    viewport()->setMouseTracking(true);
    // setItemDelegate takes no ownership. The delegate is deleted with the list because the list
    // is its parent.
    setItemDelegate(new CalRecCellDelegate(this));
    header()->setSectionsClickable(true);
    header()->setStretchLastSection(true);
    connect(header(), &QHeaderView::sectionClicked, this, &CCa2RecListCtrl::SortByColumn);
    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem* previous) {
                if (m_silent)
                    return;
                if (current != previous)
                    m_dragging = false;
                // current is null when no row is current any more, so receivers have to accept a
                // null item. EntryOf turns it into -1.
                emit itemSelected(current);
            });
}

void CCa2RecListCtrl::SetColumns(const QStringList& captions) {
    setColumnCount(static_cast<int>(captions.size()));
    setHeaderLabels(captions);
}

void CCa2RecListCtrl::SetColumnShares(const std::vector<int>& shares) {
    m_shares = shares;
    ApplyShares();
}

void CCa2RecListCtrl::ApplyShares() {
    // Worked example: a viewport of 203 gives width 200. Shares 50 and 50 with least widths 140
    // and 20 give 140 and 100, a total of 240 and a surplus of 80. The 40 too many come off the
    // second column, which ends at 60.
    const int width = std::max(viewport()->width(), 100) - 3;
    const size_t count = m_shares.size();
    std::vector<int> widths(count);
    int total = 0;
    int surplus = 0;
    for (size_t i = 0; i < count; ++i) {
        const int least = i < m_least.size() ? m_least[i] : 0;
        widths[i] = std::max(width * m_shares[i] / 100, least);
        total += widths[i];
        surplus += widths[i] - least;
    }
    // Where a column's texts take more than its share, the others give up what they have beyond
    // their own texts, each in proportion.
    const int over = std::min(total - width, surplus);
    // When the least widths alone exceed the list, over equals the surplus and the columns shrink
    // to their least widths, not below. A surplus of 0 makes over 0 or less, so the division is
    // never reached with it.
    for (size_t i = 0; i < count; ++i) {
        const int least = i < m_least.size() ? m_least[i] : 0;
        if (over > 0)
            widths[i] -=
                static_cast<int>(static_cast<long long>(widths[i] - least) * over / surplus);
        setColumnWidth(static_cast<int>(i), widths[i]);
    }
}

void CCa2RecListCtrl::FitColumns() {
    const int columns = columnCount();
    m_least.assign(static_cast<size_t>(columns), 0);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const int widest = fontMetrics().averageCharWidth() * kWidestFittedText;
    for (int c = 0; c < columns; ++c) {
        // The header's own measure: its text in the header's font, with the style's margins.
        int least = header()->sectionSizeHint(c);
        for (int r = 0; r < topLevelItemCount(); ++r) {
            const QModelIndex index = indexFromItem(topLevelItem(r), c);
            // Asking the delegate counts the icon and the style's margins as well as the text, in
            // the way the cell will be drawn.
            const int text = itemDelegate()->sizeHint(option, index).width();
            least = std::max(least, std::min(text, widest));
        }
        m_least[static_cast<size_t>(c)] = least;
    }
    // The 3 matches the pixels ApplyShares holds back. Room for the scroll bar is counted even
    // while it is hidden, so its appearance does not squeeze the columns.
    const int listWidth = std::accumulate(m_least.begin(), m_least.end(), 0) + 3 +
                          2 * frameWidth() + verticalScrollBar()->sizeHint().width();
    if (listWidth != m_leastListWidth) {
        m_leastListWidth = listWidth;
        // The minimum width only grows here. Shorter texts later on do not lower it.
        setMinimumWidth(std::max(minimumWidth(), listWidth));
    }
    ApplyShares();
}

QTreeWidgetItem* CCa2RecListCtrl::AddRow(const calmgr::RowTexts& texts, int entryIndex,
                                         const QIcon& icon) {
    auto* item = new RecListItem();
    for (size_t c = 0; c < texts.size(); ++c) {
        const int column = static_cast<int>(c);
        item->setText(column, FromCp1252(texts[c]));
        // The displayed text is converted from code page 1252, so the original bytes are kept
        // apart for RecListItem to compare.
        item->setData(column, kBytesRole, QByteArray::fromStdString(texts[c]));
    }
    item->setData(0, kEntryRole, entryIndex);
    if (!icon.isNull())
        item->setIcon(0, icon);
    // Keeps a change of the current item during the insertion from being reported as the user's
    // choice. The flag is simply set back to false, not restored, so silent sections must not be
    // nested.
    m_silent = true;
    // The tree owns the item from here on. It is appended at the end and takes its sorted place
    // only when Resort runs.
    addTopLevelItem(item);
    m_silent = false;
    return item;
}

void CCa2RecListCtrl::RemoveAll() {
    m_silent = true;
    // Deletes the items, so pointers obtained from AddRow, FindItemByEntry or itemSelected must
    // not be used afterwards.
    clear();
    m_silent = false;
    m_dragging = false;
}

int CCa2RecListCtrl::EntryOf(const QTreeWidgetItem* item) {
    return item ? item->data(0, kEntryRole).toInt() : -1;
}

QTreeWidgetItem* CCa2RecListCtrl::FindItemByEntry(int entryIndex) const {
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (EntryOf(topLevelItem(i)) == entryIndex)
            return topLevelItem(i);
    return nullptr;
}

void CCa2RecListCtrl::SelectOnly(QTreeWidgetItem* item) {
    m_silent = true;
    clearSelection();
    if (item) {
        setCurrentItem(item);
        item->setSelected(true);
        scrollToItem(item);
    } else {
        // Clearing the selection leaves the current item in place. It is reset as well, because a
        // drag starts from currentItem().
        setCurrentItem(nullptr);
    }
    m_silent = false;
}

void CCa2RecListCtrl::Resort() {
    if (m_sortColumn >= 0)
        SortByColumn(m_sortColumn);
}

void CCa2RecListCtrl::SortByColumn(int column) {
    m_sortColumn = column;
    m_silent = true;
    // The order is ascending each time, so a second click on the same header does not reverse it.
    // The column is remembered for Resort.
    sortItems(column, Qt::AscendingOrder);
    m_silent = false;
}

void CCa2RecListCtrl::mousePressEvent(QMouseEvent* event) {
    if (m_dragging) {
        // Any button pressed during a drag cancels it.
        EndDrag(event->globalPosition().toPoint(), false);
        return;
    }
    if (event->button() == Qt::LeftButton) {
        m_pressPoint = event->position().toPoint();
        m_buttonDown = true;
    }
    // The base class makes the pressed row current, and mouseMoveEvent later drags that row.
    QTreeWidget::mousePressEvent(event);
}

void CCa2RecListCtrl::mouseMoveEvent(QMouseEvent* event) {
    const QPoint global = event->globalPosition().toPoint();
    if (m_dragging) {
        // If the left button is already up during a move, the release was missed, and the drag
        // ends without a drop.
        if (event->buttons() & Qt::LeftButton)
            emit dragMoved(global);
        else
            EndDrag(global, false);
        return;
    }
    if ((event->buttons() & Qt::LeftButton) && m_buttonDown) {
        const QPoint d = event->position().toPoint() - m_pressPoint;
        // The squared distance avoids a root: the pointer must move more than 3 pixels. An offset
        // of (3, 0) gives 9 and does not start a drag, (3, 1) gives 10 and does.
        if (currentItem() && d.x() * d.x() + d.y() * d.y() > 9) {
            // Set before the signal, so that a receiver calling CancelDrag at once finds a drag to
            // cancel.
            m_dragging = true;
            emit dragBegins(currentItem(), global);
        }
        return;  // no rubber band or drag selection
    }
    if (!(event->buttons() & Qt::LeftButton) && !hasFocus())
        setFocus(Qt::MouseFocusReason);
    QTreeWidget::mouseMoveEvent(event);
}

void CCa2RecListCtrl::mouseReleaseEvent(QMouseEvent* event) {
    const bool wasDragging = m_dragging;
    m_buttonDown = false;
    if (wasDragging) {
        // Only releasing the left button counts as a drop. Another button's release cancels the
        // drag.
        EndDrag(event->globalPosition().toPoint(), event->button() == Qt::LeftButton);
        return;
    }
    QTreeWidget::mouseReleaseEvent(event);
}

void CCa2RecListCtrl::leaveEvent(QEvent* event) {
    // While the button is held the list keeps the mouse, so a drag goes on outside it.
    if (!m_dragging)
        m_buttonDown = false;
    QTreeWidget::leaveEvent(event);
}

void CCa2RecListCtrl::EndDrag(QPoint global, bool dropped) {
    // Both flags are cleared before the signal, so a receiver that calls CancelDrag does not cause
    // a second dragEnded.
    m_dragging = false;
    m_buttonDown = false;
    emit dragEnded(global, dropped);
}

void CCa2RecListCtrl::CancelDrag() {
    if (m_dragging)
        EndDrag(QCursor::pos(), false);
}

void CCa2RecListCtrl::resizeEvent(QResizeEvent* event) {
    // The base class goes first, and the shares are then applied to the viewport's new width.
    QTreeWidget::resizeEvent(event);
    if (!m_shares.empty())
        ApplyShares();
}

void CCa2RecListCtrl::changeEvent(QEvent* event) {
    QTreeWidget::changeEvent(event);
    // Texts in another font take other widths.
    if (event->type() == QEvent::FontChange && !m_least.empty())
        FitColumns();
}
