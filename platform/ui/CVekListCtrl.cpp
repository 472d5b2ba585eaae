/*
 * Keeps a list header's sort arrow on the column last given to SetSortColumn, undoing the change
 * Qt makes on a click, and leaves ordering the rows to the owner.
 */
#include "platform/ui/CVekListCtrl.h"

#include <QComboBox>
#include <QSignalBlocker>

CVekHeaderCtrl::CVekHeaderCtrl(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setSectionsClickable(true);
    setSortIndicatorShown(false);
    // A click on a header changes the indicator on its own; the arrow must follow the dialog's
    // sorting only.
    connect(this, &QHeaderView::sortIndicatorChanged, this, &CVekHeaderCtrl::KeepSortIndicator);
}

int CVekHeaderCtrl::SetSortColumn(int column, bool ascending) {
    const int previous = m_sortColumn;
    m_sortColumn = column;
    m_ascending = ascending;
    setSortIndicatorShown(true);
    KeepSortIndicator();
    viewport()->update();
    return previous;
}

void CVekHeaderCtrl::KeepSortIndicator() {
    const Qt::SortOrder order = m_ascending ? Qt::AscendingOrder : Qt::DescendingOrder;
    if (m_sortColumn < 0 ||
        (sortIndicatorSection() == m_sortColumn && sortIndicatorOrder() == order))
        return;
    // setSortIndicator emits the very signal this method is connected to; blocking it keeps the
    // correction from calling back into itself.
    const QSignalBlocker block(this);
    setSortIndicator(m_sortColumn, order);
}

CVekListCtrl::CVekListCtrl(QWidget* parent)
    : QTreeWidget(parent), m_header(new CVekHeaderCtrl(this)) {
    setHeader(m_header);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    // With Qt's sorting on, the tree would reorder its rows by itself on a header click.
    setSortingEnabled(false);
}

void SizeListCtrlToRows(QComboBox* comboBox, unsigned rows) {
    if (comboBox)
        comboBox->setMaxVisibleItems(static_cast<int>(rows));
}
