/*
 * Keeps a three-level tree of document title, records and guide waves in step with a calibration
 * file, and turns tree actions into edits of that file. An item's position is its identity: NodeOf
 * and ItemOf convert between items and file indexes by counting children. Commands change the file
 * first, through the caxtree functions, and ApplyEdit then repeats the outcome on the items,
 * relabels, and updates the document's selection and the data view. User selection takes a
 * separate path, from currentChanged to OnSelChanged, which m_bQuietSelection blocks while code
 * moves items around.
 */
#include "calibration/ui/CCaXTreeView.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <algorithm>
#include <functional>
#include <memory>

#include "calibration/CCaXDoc.h"
#include "calibration/ui/CCaXDataView.h"
#include "calibration/ui/CCaxCtrl.h"
#include "jobs/ui/CWaveCtrl.h"

using caxtree::Node;
using caxtree::NodeKind;

CCaXTreeView::CCaXTreeView(CCaXDoc& doc, QWidget* parent) : QTreeWidget(parent), m_pDoc(&doc) {
    setObjectName(QStringLiteral("CalibrationTreeView"));
    setColumnCount(1);
    setHeaderHidden(true);
    setRootIsDecorated(true);
    // VisibleCountAt relies on this too: it takes the height of row 0 for every row.
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setExpandsOnDoubleClick(false);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    // The column grows with its longest label and isn't stretched to the pane, so long labels
    // scroll sideways instead of being cut off.
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    header()->setStretchLastSection(false);

    // The document holds a plain pointer back to the tree, so both the destructor and
    // DetachDocument have to clear it.
    doc.m_pTreeView = this;
    // Every change made in the data view, and every save, renumbers and renames the items.
    connect(&doc, &CCaXDoc::recordsRelabel, this, [this] { OnUpdate(0); });
    connect(&doc, &CDocument::titleChanged, this, &CCaXTreeView::SetRootLabel);

    // Each command gets its action and a test for whether it is enabled. The context menu uses the
    // same pairs, reading the state with OnUpdateCommand and running the choice with OnCommand.
    SetCommandHandler(kEditInsert, std::bind_front(&CCaXTreeView::OnEditInsert, this),
                      [this] { return CanInsertOrAdd(); });
    SetCommandHandler(kEditAdd, std::bind_front(&CCaXTreeView::OnEditAdd, this),
                      [this] { return CanInsertOrAdd(); });
    SetCommandHandler(kEditDelete, std::bind_front(&CCaXTreeView::OnEditDelete, this),
                      [this] { return CanDelete(); });
    SetCommandHandler(kEditCut, std::bind_front(&CCaXTreeView::OnEditCut, this),
                      [this] { return OnUpdateEditCopy(); });
    SetCommandHandler(kEditCopy, std::bind_front(&CCaXTreeView::OnEditCopy, this),
                      [this] { return OnUpdateEditCopy(); });
    SetCommandHandler(kEditPaste, std::bind_front(&CCaXTreeView::OnEditPaste, this),
                      [this] { return OnUpdateEditPaste(); });
}

// m_pDoc is a QPointer, so it is already null if the document was destroyed first. The comparison
// with this leaves the pointer alone when another tree has registered itself since.
CCaXTreeView::~CCaXTreeView() {
    if (m_pDoc && m_pDoc->m_pTreeView == this)
        m_pDoc->m_pTreeView = nullptr;
}

void CCaXTreeView::DetachDocument() {
    if (m_pDoc && m_pDoc->m_pTreeView == this)
        m_pDoc->m_pTreeView = nullptr;
    // Removes both connections made in the constructor; the lambda's goes too, because this was
    // given as its context object.
    if (m_pDoc)
        disconnect(m_pDoc, nullptr, this, nullptr);
    m_pDoc = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Building and relabelling

void CCaXTreeView::OnInitialUpdate() {
    OnUpdate(1);
}

void CCaXTreeView::OnUpdate(int hintCode) {
    if (hintCode != 0)
        Build();
    else
        Relabel();
}

// The item comes back without parent or text: the caller must insert it, which hands it to the
// tree, and Build or Relabel supplies the label.
QTreeWidgetItem* CCaXTreeView::NewRecordItem(int record) const {
    auto* item = new QTreeWidgetItem;
    item->setData(0, Qt::UserRole, record);
    return item;
}

QTreeWidgetItem* CCaXTreeView::NewGuideWaveItem(int guide) const {
    auto* item = new QTreeWidgetItem(QStringList(caxtree::GuideWaveLabel(guide)));
    item->setData(0, Qt::UserRole, guide);
    return item;
}

void CCaXTreeView::Build() {
    // clear() and the insertions can move the current item, and without this flag OnSelChanged
    // would run against a half-built tree.
    m_bQuietSelection = true;
    clear();
    // clear() has deleted the item this pointed to, so it must be null before anything can use it,
    // above all on the early return below.
    m_hRootItem = nullptr;
    m_lastInserted = QPersistentModelIndex();
    m_dropHighlight = QPersistentModelIndex();
    if (!m_pDoc) {
        m_bQuietSelection = false;
        return;
    }
    m_hRootItem = new QTreeWidgetItem(QStringList(m_pDoc->GetTitle()));
    m_hRootItem->setData(0, Qt::UserRole, 0);
    addTopLevelItem(m_hRootItem);

    CCaXDoc& doc = *m_pDoc;
    const int count = std::max(0, doc.GetRecordCount());
    const RefPtr<VekCa2>& file = doc.GetFile();
    QList<QTreeWidgetItem*> records;
    records.reserve(count);
    for (int r = 0; r < count; ++r) {
        QTreeWidgetItem* item = NewRecordItem(r);
        const RefPtr<VekCa2Record> record = file->GetCa2Record(r);
        item->setText(0, caxtree::RecordLabel(record.Get(), r, count));
        // A null record still gets an item, without children, so the items after it keep the same
        // index as their records.
        const int guides = record ? record->GetGuideWaveCount() : 0;
        for (int g = 0; g < guides; ++g)
            item->addChild(NewGuideWaveItem(g));
        records.push_back(item);
    }
    m_hRootItem->addChildren(records);
    // Notifications are back on before the first record is selected, because SelectItem depends on
    // them to show that record in the data view.
    m_bQuietSelection = false;

    m_hRootItem->setExpanded(true);
    if (!records.isEmpty()) {
        records.front()->setExpanded(true);
        SelectItem(records.front());
    }
    ComputeWantedSize();
    updateGeometry();
}

void CCaXTreeView::SetRootLabel() {
    if (m_hRootItem && m_pDoc && m_hRootItem->text(0) != m_pDoc->GetTitle())
        m_hRootItem->setText(0, m_pDoc->GetTitle());
}

// Rewrites texts and stored indexes in place, so selection and expansion survive. It adds and
// removes no items; ApplyEdit must have done that beforehand.
void CCaXTreeView::Relabel() {
    if (!m_hRootItem || !m_pDoc)
        return;
    SetRootLabel();
    const RefPtr<VekCa2>& file = m_pDoc->GetFile();
    const int count = file->GetRecordCount();
    // Guards against a file and tree of different length: with 5 records and 4 items, four items
    // are relabelled, each with 5 as the total.
    const int items = std::min(count, m_hRootItem->childCount());
    for (int r = 0; r < items; ++r) {
        QTreeWidgetItem* item = m_hRootItem->child(r);
        const QString label = caxtree::RecordLabel(file->GetCa2Record(r).Get(), r, count);
        // Setting an unchanged text would still signal a change and repaint, and this runs on
        // every edit in the data view.
        if (item->text(0) != label)
            item->setText(0, label);
        item->setData(0, Qt::UserRole, r);
        for (int g = 0; g < item->childCount(); ++g) {
            QTreeWidgetItem* guide = item->child(g);
            const QString guideLabel = caxtree::GuideWaveLabel(g);
            if (guide->text(0) != guideLabel)
                guide->setText(0, guideLabel);
            guide->setData(0, Qt::UserRole, g);
        }
    }
    m_dropHighlight = QPersistentModelIndex();
    // Measured when asked: the labels change with every keystroke in the record's fields.
    m_bWidthDirty = true;
}

int CCaXTreeView::WantedWidth() const {
    // The width is a cache, refilled here on demand; the const_cast lets this const getter, and
    // sizeHint through it, do so.
    if (m_bWidthDirty)
        const_cast<CCaXTreeView*>(this)->ComputeWantedSize();
    return m_cxWanted;
}

void CCaXTreeView::ComputeWantedSize() {
    m_bWidthDirty = false;
    // The right edge of the widest text of the top item and the records (guide waves are
    // narrower than their records' labels and lie inside the records' width).
    const QFontMetrics fm = fontMetrics();
    constexpr int kTextMargins = 8;
    int widest = 0;
    if (m_hRootItem) {
        widest = indentation() + fm.horizontalAdvance(m_hRootItem->text(0));
        // Records lie one level below the decorated top item, hence two indentations. With an
        // indentation of 20, a frame of 1, a title 100 wide and a record label 120 wide, widest is
        // max(120, 160) = 160 and the wanted width 160 + 8 + 2 + 5 = 175.
        for (int r = 0; r < m_hRootItem->childCount(); ++r)
            widest = std::max(
                widest, 2 * indentation() + fm.horizontalAdvance(m_hRootItem->child(r)->text(0)));
    }
    m_cxWanted = widest + kTextMargins + 2 * frameWidth() + 5;
    m_cyWanted = 0;
}

QSize CCaXTreeView::sizeHint() const {
    return {WantedWidth(), QTreeWidget::sizeHint().height()};
}

int CCaXTreeView::ItemCount() const {
    if (!m_hRootItem)
        return 0;
    // The top item counts as one: 3 records with 2 guide waves each give 1 + 3 + 6 = 10, whether
    // or not they are expanded.
    int count = 1 + m_hRootItem->childCount();
    for (int r = 0; r < m_hRootItem->childCount(); ++r)
        count += m_hRootItem->child(r)->childCount();
    return count;
}

int CCaXTreeView::VisibleCountAt(int height) const {
    // The lower bound of 1 keeps the division valid when no row height is available. A height of
    // 205 with a frame of 1 and rows of 20 gives 203 / 20 = 10 whole rows.
    const int row =
        m_hRootItem ? std::max(1, sizeHintForRow(0)) : std::max(1, fontMetrics().height());
    return std::max(0, height - 2 * frameWidth()) / row;
}

// ---------------------------------------------------------------------------------------------
// Items

QTreeWidgetItem* CCaXTreeView::RecordItem(int record) const {
    if (!m_hRootItem || record < 0 || record >= m_hRootItem->childCount())
        return nullptr;
    return m_hRootItem->child(record);
}

QTreeWidgetItem* CCaXTreeView::GuideWaveItem(int record, int guide) const {
    QTreeWidgetItem* item = RecordItem(record);
    if (!item || guide < 0 || guide >= item->childCount())
        return nullptr;
    return item->child(guide);
}

// Works from the item's position, not from its stored index, so the answer is right even between
// an insertion or removal and the Relabel that follows.
Node CCaXTreeView::NodeOf(const QTreeWidgetItem* item) const {
    if (!item || !m_hRootItem || item->treeWidget() != this)
        return {};
    if (item == m_hRootItem)
        return Node::Root();
    QTreeWidgetItem* parent = item->parent();
    if (parent == m_hRootItem)
        return Node::Record(m_hRootItem->indexOfChild(const_cast<QTreeWidgetItem*>(item)));
    if (parent && parent->parent() == m_hRootItem)
        return Node::GuideWave(m_hRootItem->indexOfChild(parent),
                               parent->indexOfChild(const_cast<QTreeWidgetItem*>(item)));
    return {};
}

// The inverse of NodeOf. An index out of range gives null, as does a kind of None.
QTreeWidgetItem* CCaXTreeView::ItemOf(const Node& node) const {
    switch (node.kind) {
        case NodeKind::Root:
            return m_hRootItem;
        case NodeKind::Record:
            return RecordItem(node.record);
        case NodeKind::GuideWave:
            return GuideWaveItem(node.record, node.guide);
        case NodeKind::None:
            break;
    }
    return nullptr;
}

void CCaXTreeView::SelectItem(QTreeWidgetItem* item) {
    if (!item)
        return;
    // Making the current item current again triggers no currentChanged, so the views would not be
    // refreshed without this direct call.
    if (item == currentItem())
        OnSelChanged(item);
    else
        setCurrentItem(item);
    scrollToItem(item);
}

// The flag ends up false whatever it was before, so a call from inside another quiet stretch would
// end that stretch early.
void CCaXTreeView::SetCurrentQuietly(QTreeWidgetItem* item) {
    m_bQuietSelection = true;
    if (item)
        setCurrentItem(item);
    else
        setCurrentItem(nullptr);
    m_bQuietSelection = false;
}

// Read from the document, where OnSelChanged and ApplyEdit record the choice, and not from the
// tree's current item.
int CCaXTreeView::SelectedRecord() const {
    return m_pDoc ? m_pDoc->SelectedRecord() : -1;
}

int CCaXTreeView::SelectedGuideWave() const {
    return m_pDoc ? m_pDoc->SelectedGuideWave() : -1;
}

QTreeWidgetItem* CCaXTreeView::LastInsertedItem() const {
    // The persistent index turns invalid when its row is removed, so a deleted item yields null
    // and not a dangling pointer.
    return m_lastInserted.isValid() ? itemFromIndex(m_lastInserted) : nullptr;
}

void CCaXTreeView::SetLastInsertedItem(QTreeWidgetItem* item) {
    m_lastInserted = item && item->treeWidget() == this ? QPersistentModelIndex(indexFromItem(item))
                                                        : QPersistentModelIndex();
}

bool CCaXTreeView::IsReadOnly() const {
    return !CCaxCtrl::IsLayerEditingAllowed();
}

// ---------------------------------------------------------------------------------------------
// Selection and the views

void CCaXTreeView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTreeWidget::currentChanged(current, previous);
    if (!m_bQuietSelection)
        OnSelChanged(itemFromIndex(current));
}

// Also reached with a null item, when nothing is current; NodeOf then gives kind None and OnSelect
// decides whether that counts as a selection.
void CCaXTreeView::OnSelChanged(QTreeWidgetItem* item) {
    if (!m_pDoc)
        return;
    const int firstRecord = m_hRootItem && m_hRootItem->childCount() > 0 ? 0 : -1;
    const caxtree::SelectOutcome out = caxtree::OnSelect(NodeOf(item), firstRecord);
    if (!out.valid)
        return;
    // Stored before the data view is updated, so the view finds the new selection if it asks the
    // document for it.
    m_pDoc->SetTreeSelection(out.selectedRecord, out.selectedGuide);
    if (m_pDoc->m_pDataView)
        m_pDoc->m_pDataView->OnUpdate(out.hint.record, out.hint.guide);
}

void CCaXTreeView::UpdateAllViews(int record, int guide) {
    Relabel();
    if (m_pDoc && m_pDoc->m_pDataView)
        m_pDoc->m_pDataView->OnUpdate(record, guide);
}

// ---------------------------------------------------------------------------------------------
// Insert, Add, Delete

bool CCaXTreeView::CanInsertOrAdd() const {
    return m_pDoc && !IsReadOnly() && caxtree::CanInsertOrAdd(*m_pDoc->GetFile(), SelectedNode());
}

bool CCaXTreeView::CanDelete() const {
    return m_pDoc && !IsReadOnly();
}

// The state is tested again here because this can be called directly, without passing through the
// command's enabled test.
void CCaXTreeView::OnEditInsert() {
    if (CanInsertOrAdd())
        ApplyEdit(caxtree::Insert(*m_pDoc->GetFile(), SelectedNode()));
}

void CCaXTreeView::OnEditAdd() {
    if (CanInsertOrAdd())
        ApplyEdit(caxtree::Add(*m_pDoc->GetFile(), SelectedNode()));
}

// CanDelete doesn't look at the selected node; if nothing was deleted, the outcome is None and
// ApplyEdit returns without marking the document modified.
void CCaXTreeView::OnEditDelete() {
    if (CanDelete())
        ApplyEdit(caxtree::Delete(*m_pDoc->GetFile(), SelectedNode()));
}

// Unlike OnEditDelete, this doesn't consult IsReadOnly, so that decision rests with the caller. An
// item that is null or not a record is ignored.
void CCaXTreeView::RemoveRecordItem(QTreeWidgetItem* recordItem) {
    const Node node = NodeOf(recordItem);
    if (m_pDoc && node.kind == NodeKind::Record)
        ApplyEdit(caxtree::RemoveRecord(*m_pDoc->GetFile(), node.record));
}

void CCaXTreeView::RemoveGuideWaveItem(QTreeWidgetItem* guideItem) {
    const Node node = NodeOf(guideItem);
    if (m_pDoc && node.kind == NodeKind::GuideWave)
        ApplyEdit(caxtree::RemoveGuideWave(*m_pDoc->GetFile(), node.record, node.guide));
}

// Expects the file to be changed already and brings the rest into line in a fixed order: items,
// modified mark, labels, selection, data view.
void CCaXTreeView::ApplyEdit(const caxtree::EditOutcome& outcome) {
    using Change = caxtree::EditOutcome::Change;
    if (outcome.change == Change::None || !m_pDoc || !m_hRootItem)
        return;
    // The items follow the file; the selection is set once they do.
    m_bQuietSelection = true;
    switch (outcome.change) {
        case Change::RecordInserted:
            // The new item has no children, so an inserted record must come without guide waves
            // for the tree to match the file.
            m_hRootItem->insertChild(outcome.record, NewRecordItem(outcome.record));
            break;
        case Change::RecordRemoved:
            // takeChild hands over ownership, so the item has to be deleted here. When the only
            // record is removed, the file is refilled with an empty one, and a new item at index 0
            // takes the old one's place.
            delete m_hRootItem->takeChild(outcome.record);
            if (outcome.refilled)
                m_hRootItem->insertChild(0, NewRecordItem(0));
            break;
        case Change::GuideWaveRemoved:
            if (QTreeWidgetItem* record = RecordItem(outcome.record))
                delete record->takeChild(outcome.guide);
            break;
        case Change::None:
            break;
    }
    m_bQuietSelection = false;

    m_pDoc->MarkModified();
    Relabel();
    // outcome.select uses the indexes after the edit, so it can be looked up only once the items
    // have been moved.
    QTreeWidgetItem* selected = ItemOf(outcome.select);
    // Done quietly because OnSelChanged would send the data view the hint from OnSelect; the edit
    // has its own hint, sent at the end.
    SetCurrentQuietly(selected);
    if (selected)
        scrollToItem(selected);
    const int firstRecord = m_hRootItem->childCount() > 0 ? 0 : -1;
    const caxtree::SelectOutcome chosen = caxtree::OnSelect(outcome.select, firstRecord);
    if (chosen.valid)
        m_pDoc->SetTreeSelection(chosen.selectedRecord, chosen.selectedGuide);
    if (m_pDoc->m_pDataView)
        m_pDoc->m_pDataView->OnUpdate(outcome.hint.record, outcome.hint.guide);
}

// ---------------------------------------------------------------------------------------------
// Context menu, keys, mouse

QMenu* CCaXTreeView::BuildContextMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(QString::number(kContextMenuId));
    const auto add = [this, menu](int command, const QString& text) {
        QAction* action = menu->addAction(text);
        action->setObjectName(QString::number(command));
        action->setData(command);
        // Starts as false so that a command whose state isn't set stays greyed out.
        bool enabled = false;
        OnUpdateCommand(command, enabled);
        action->setEnabled(enabled);
    };
    add(kEditInsert, tr("Insert"));
    add(kEditAdd, tr("Add"));
    add(kEditDelete, tr("Delete"));
    return menu;
}

QAction* CCaXTreeView::ExecContextMenu(QMenu& menu, const QPoint& globalPos) {
    return menu.exec(globalPos);
}

void CCaXTreeView::ShowContextMenu(const QPoint& globalPos) {
    std::unique_ptr<QMenu> menu(BuildContextMenu(this));
    QAction* chosen = ExecContextMenu(*menu, globalPos);
    // The action belongs to the menu, so its command number is read before the menu is destroyed.
    // The command then runs with the menu gone; 0 stands for a menu closed without a choice.
    const int command = chosen ? chosen->data().toInt() : 0;
    menu.reset();
    if (command)
        OnCommand(command);
}

void CCaXTreeView::contextMenuEvent(QContextMenuEvent* event) {
    if (event->reason() == QContextMenuEvent::Mouse) {
        // The item under the pointer is the one the menu's commands work on.
        if (QTreeWidgetItem* item = itemAt(event->pos()); item && item != currentItem())
            setCurrentItem(item);
    }
    ShowContextMenu(event->globalPos());
    event->accept();
}

void CCaXTreeView::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    // Shift is allowed, but digits with Ctrl or Alt go to the base class, as do 0 and all other
    // keys.
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (plain && text.size() == 1 && text.at(0) >= QLatin1Char('1') &&
        text.at(0) <= QLatin1Char('9')) {
        // The digits choose the chart's markers; the chart keeps the focus for moving them.
        if (m_pDoc && m_pDoc->m_pDataView) {
            CWaveChart& chart = m_pDoc->m_pDataView->WaveCtrl().Chart();
            // Typing 3 moves the focus to the chart and passes it '3', so the keys that follow
            // reach the chart directly. Without a data view the digit is still consumed.
            chart.setFocus(Qt::OtherFocusReason);
            chart.OnChar(static_cast<char>(text.at(0).unicode()));
        }
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

// The base class isn't called, so itemDoubleClicked is not emitted either.
void CCaXTreeView::mouseDoubleClickEvent(QMouseEvent* event) {
    // A double click neither expands nor collapses an item.
    event->accept();
}
