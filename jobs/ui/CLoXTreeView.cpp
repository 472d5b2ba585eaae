/*
 * Lists the log's records under one top item and reports the chosen one. Each selection change, by
 * the user or by code, goes through currentChanged, which either accepts a record and emits
 * recordSelected or puts the old item back. m_pCurItem holds the last accepted item, and
 * m_bInSelection silences currentChanged while the tree alters the selection itself.
 */
#include "jobs/ui/CLoXTreeView.h"

#include <QHeaderView>
#include <algorithm>

#include "jobs/CLoXDoc.h"
#include "platform/Cp1252Text.h"

CLoXTreeView::CLoXTreeView(CLoXDoc& doc, QWidget* parent) : QTreeWidget(parent), m_doc(doc) {
    setColumnCount(1);
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::StrongFocus);
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    header()->setStretchLastSection(false);
}

CLoXTreeView::~CLoXTreeView() = default;

// Record 0 with panel "Hood" gives "1 - Hood"; a null panel gives "1 - ".
QString CLoXTreeView::RecordLabel(int record, const char* panel) {
    return QStringLiteral("%1 - %2").arg(record + 1).arg(FromCp1252(panel ? panel : ""));
}

void CLoXTreeView::OnInitialUpdate() {
    // Clearing can move the current item, and currentChanged must not act on items being deleted.
    m_bInSelection = true;
    clear();
    // The item it pointed to was deleted by clear.
    m_pCurItem = nullptr;
    m_bInSelection = false;

    m_hRootItem = new QTreeWidgetItem(QStringList(m_doc.GetTitle()));
    // Enabled but not selectable: the top item holds no record.
    m_hRootItem->setFlags(Qt::ItemIsEnabled);
    addTopLevelItem(m_hRootItem);

    const int count = std::max<int>(0, m_doc.GetRecordCount());
    QList<QTreeWidgetItem*> children;
    children.reserve(count);
    for (int i = 0; i < count; ++i) {
        auto* item = new QTreeWidgetItem(QStringList(RecordLabel(i, m_doc.GetPanelName(i))));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        // The zero-based record number travels with the item; RecordOf reads it back.
        item->setData(0, Qt::UserRole, i);
        children.push_back(item);
    }
    m_hRootItem->addChildren(children);
    m_hRootItem->setExpanded(true);

    // The right edge of the widest text: the top item's at one indentation, the records' at two.
    const QFontMetrics fm = fontMetrics();
    constexpr int kTextMargins = 12;
    // With an indentation of 20 and a text 60 wide the top item needs 20 + 60 + 12 = 92, a record
    // item 40 + 60 + 12 = 112.
    int widest = indentation() + fm.horizontalAdvance(m_hRootItem->text(0)) + kTextMargins;
    for (const QTreeWidgetItem* item : children)
        widest = std::max(widest,
                          2 * indentation() + fm.horizontalAdvance(item->text(0)) + kTextMargins);
    m_cxWanted = widest;
    // The tree asks for no height of its own, so the frame takes the table's.
    m_cyWanted = 0;
    updateGeometry();

    // Runs through currentChanged and so emits recordSelected(0). An empty log emits nothing.
    if (!children.isEmpty())
        setCurrentItem(children.front());
}

QSize CLoXTreeView::sizeHint() const {
    const QSize base = QTreeWidget::sizeHint();
    return {std::max(base.width(), m_cxWanted), base.height()};
}

// Only direct children of the top item count as records; anything else, null included, gives -1.
int CLoXTreeView::RecordOf(const QTreeWidgetItem* item) const {
    if (!item || item == m_hRootItem || item->parent() != m_hRootItem)
        return -1;
    bool ok = false;
    const int record = item->data(0, Qt::UserRole).toInt(&ok);
    return ok ? record : -1;
}

int CLoXTreeView::GetSelectedRecord() const {
    return RecordOf(m_pCurItem);
}

bool CLoXTreeView::SelectRecord(int record) {
    if (!m_hRootItem || record < 0 || record >= m_hRootItem->childCount())
        return false;
    QTreeWidgetItem* item = m_hRootItem->child(record);
    // The item is scrolled into view even when it is already current.
    if (item != currentItem())
        setCurrentItem(item);
    scrollToItem(item);
    return true;
}

void CLoXTreeView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTreeWidget::currentChanged(current, previous);
    if (m_bInSelection)
        return;
    QTreeWidgetItem* item = itemFromIndex(current);
    // An item already accepted is not reported twice.
    if (!item || item == m_pCurItem)
        return;
    const int record = RecordOf(item);
    // Setting the old item back calls this method again, hence the flag around it.
    if (record < 0) {
        // The change to the top item is refused: the selection stays where it was.
        m_bInSelection = true;
        if (m_pCurItem)
            setCurrentItem(m_pCurItem);
        else
            selectionModel()->clear();
        m_bInSelection = false;
        return;
    }
    // Stored before the signal, so a slot that asks GetSelectedRecord gets the new record.
    m_pCurItem = item;
    emit recordSelected(record);
}

QItemSelectionModel::SelectionFlags CLoXTreeView::selectionCommand(const QModelIndex& index,
                                                                   const QEvent* event) const {
    // Pressing on the top item leaves the selection alone.
    if (m_hRootItem && itemFromIndex(index) == m_hRootItem)
        return QItemSelectionModel::NoUpdate;
    return QTreeWidget::selectionCommand(index, event);
}
