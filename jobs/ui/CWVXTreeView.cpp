/*
 * Shows a job's records as the children of one top item and lets the user select, sort, mark, undo
 * and autogauge them. The item, label and modified-mark arrays are indexed by record number, so a
 * sort reorders the top item's children and leaves the arrays alone. A change of the current item
 * arrives in currentChanged, which asks OnSelChanging whether the move may go ahead and then lets
 * OnSelChanged move m_pCurItem and tell the other views. Menus, keys and the mouse act on
 * m_pCurItem or on the document's Autogauge dialog, which may be absent. OnInitialUpdate has to
 * run first, since it creates the top item and fills the arrays.
 */
#include "jobs/ui/CWVXTreeView.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>

#include "jobs/CLocation.h"
#include "jobs/CWVXDoc.h"
#include "jobs/JobAutogauge.h"
#include "jobs/JobWaveFilter.h"
#include "platform/Cp1252Text.h"
#include "settings/COptions.h"
#include "settings/CWaveCtrlOptions.h"

namespace {

// The icon drawings below use fixed coordinates on a 16 by 16 grid, so another size here would
// need them redrawn.
constexpr int kIconSize = 16;

// A new QPixmap has undefined contents, so it is filled with transparency before an icon is
// painted on it.
QPixmap Canvas() {
    QPixmap pixmap(kIconSize, kIconSize);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// A sheet with a folded corner and a small echo trace: the job file.
QPixmap JobIcon(const QColor& trace) {
    // The half-pixel coordinates keep thin lines sharp under antialiasing: a pen of width 1 at x =
    // 2.5 covers exactly the pixel column from 2 to 3.
    QPixmap pixmap = Canvas();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath sheet;
    sheet.moveTo(2.5, 1.5);
    sheet.lineTo(10.5, 1.5);
    sheet.lineTo(13.5, 4.5);
    sheet.lineTo(13.5, 14.5);
    sheet.lineTo(2.5, 14.5);
    sheet.closeSubpath();
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(Qt::white);
    p.drawPath(sheet);
    p.drawLine(QPointF(10.5, 1.5), QPointF(10.5, 4.5));
    p.drawLine(QPointF(10.5, 4.5), QPointF(13.5, 4.5));
    p.setPen(QPen(trace, 1.2));
    const QPointF wave[] = {{3.5, 9}, {5, 9},  {6, 5.5}, {7, 12.5},
                            {8, 7},   {9, 10}, {10, 9},  {12.5, 9}};
    // The point count is passed by hand and must match the array above.
    p.drawPolyline(wave, 8);
    return pixmap;
}

// One shape serves both ticks of TreeIcon; the colour alone, grey or green, tells them apart.
QPixmap CheckIcon(const QColor& colour) {
    QPixmap pixmap = Canvas();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QPointF tick[] = {{3, 8.5}, {6.5, 12}, {13, 4}};
    p.drawPolyline(tick, 3);
    return pixmap;
}

QPixmap CircleIcon() {
    QPixmap pixmap = Canvas();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(110, 110, 110), 1.5));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    return pixmap;
}

QPixmap CrossIcon() {
    QPixmap pixmap = Canvas();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // A red light enough to stand out from a dark tree and dark enough for a light one.
    p.setPen(QPen(QColor(230, 40, 40), 2.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
    p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
    return pixmap;
}

QPixmap WarningIcon() {
    QPixmap pixmap = Canvas();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath triangle;
    triangle.moveTo(8, 1.5);
    triangle.lineTo(15, 14.5);
    triangle.lineTo(1, 14.5);
    triangle.closeSubpath();
    p.setPen(QPen(QColor(150, 120, 0), 1));
    p.setBrush(QColor(250, 210, 20));
    p.drawPath(triangle);
    p.setPen(QPen(Qt::black, 1.8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(8, 5.5), QPointF(8, 10));
    // A single point shows as a round dot here because the pen is 1.8 wide and has a round cap.
    p.drawPoint(QPointF(8, 12.5));
    return pixmap;
}

// A record's item. It keeps only its record number and the image it shows; its label is the
// view's entry for the record, converted when the tree asks for it. A large job's tree then
// holds no copy of every label and image in each item.
class RecordTreeItem : public QTreeWidgetItem {
public:
    // The item can be selected but not edited, dragged or checked. It is made without a parent, so
    // that the view can add all records in one call.
    RecordTreeItem(const std::vector<wavetree::Entry>& entries, int record, int32_t image)
        : QTreeWidgetItem(UserType), m_entries(entries), m_record(record), m_image(image) {
        setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    }

    // Answers text, icon and record number from the view's entry and the stored image.
    // QTreeWidgetItem::text() also comes through here, so measuring code gets the live label,
    // modified mark included. RecordOf reads the number under Qt::UserRole.
    QVariant data(int column, int role) const override {
        if (column == 0) {
            switch (role) {
                case Qt::DisplayRole:
                    return FromCp1252(m_entries[static_cast<size_t>(m_record)].label);
                case Qt::DecorationRole:
                    return CWVXTreeView::TreeIcon(m_image);
                case Qt::UserRole:
                    return m_record;
                default:
                    break;
            }
        }
        return QTreeWidgetItem::data(column, role);
    }

    // The view repaints the item (the item's own change signal would repaint the whole tree:
    // it names the item's columns by the texts it holds, and it holds none).
    void SetImage(int32_t image) { m_image = image; }

private:
    // Refers to the view's whole vector, not to one element, so the vector may be resized. It must
    // outlive the item and keep an element for m_record, because data() indexes it without a range
    // check.
    const std::vector<wavetree::Entry>& m_entries;
    int m_record;
    int32_t m_image;
};

using WaveOption = int32_t* CWaveCtrlOptions::*;

// A setting the wave options point at; whenMissing while they point at none.
int32_t WaveSetting(WaveOption field, int32_t whenMissing) {
    // Both steps may come up empty: there may be no options object, or its field may point at
    // nothing. Either way the caller's whenMissing is returned.
    const CWaveCtrlOptions* options = CWaveCtrlOptions::GetInstance();
    const int32_t* value = options ? options->*field : nullptr;
    return value ? *value : whenMissing;
}

}  // namespace

// The image number is used directly as an index, so the order of the icons must match the
// document's image numbers: two job sheets, circle, grey tick, green tick, cross, warning. A
// number outside 0 to 6 gives an empty icon.
QIcon CWVXTreeView::TreeIcon(int image) {
    static std::array<QIcon, 7> icons;
    // The icons are painted on the first call and then shared by all items. They cannot be made
    // during static initialisation, because QPixmap needs a running GUI application.
    if (icons[0].isNull()) {
        icons = {QIcon(JobIcon(QColor(30, 80, 200))),
                 QIcon(JobIcon(QColor(20, 150, 60))),
                 QIcon(CircleIcon()),
                 QIcon(CheckIcon(QColor(140, 140, 140))),
                 QIcon(CheckIcon(QColor(20, 160, 40))),
                 QIcon(CrossIcon()),
                 QIcon(WarningIcon())};
    }
    return image >= 0 && image < static_cast<int>(icons.size()) ? icons[static_cast<size_t>(image)]
                                                                : QIcon();
}

CWVXTreeView::CWVXTreeView(CWVXDoc& doc, QWidget* parent) : QTreeWidget(parent), m_doc(doc) {
    setColumnCount(1);
    setHeaderHidden(true);
    setRootIsDecorated(true);
    // Lets Qt take one row's height for all rows instead of asking each item, which matters for
    // jobs with many records.
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setIconSize(QSize(kIconSize, kIconSize));
    setFocusPolicy(Qt::StrongFocus);
    // The right button shows the menu itself, on the press.
    setContextMenuPolicy(Qt::PreventContextMenu);
    setExpandsOnDoubleClick(false);
    // The column is sized by FitColumn and WidenColumnFor, not by the header: sizing to contents
    // would measure every row again at each new label or image, which Autogauge All makes for
    // every record.
    header()->setSectionResizeMode(QHeaderView::Fixed);
    header()->setStretchLastSection(false);
}

CWVXTreeView::~CWVXTreeView() = default;

// ---------------------------------------------------------------------------------------------
// Items

void CWVXTreeView::OnInitialUpdate() {
    // Clearing the tree changes the current item. The flag makes currentChanged ignore that, since
    // m_pCurItem would still point at an item being deleted.
    m_bInSelection = true;
    clear();
    m_pCurItem = nullptr;
    m_items.clear();
    m_entries.clear();
    m_marked.clear();
    m_bInSelection = false;

    m_nJobKind = wavetree::JobKind(m_doc);
    // The tree starts in record order, and m_nSortCommand says so. The ApplySort at the end of
    // this method then does nothing if the options ask for that same order.
    wavetree::KeysForCommand(wavetree::kSortByRecord, &m_aSortKeys);
    m_nSortCommand = wavetree::kSortByRecord;

    m_pRootItem = new QTreeWidgetItem(QStringList(m_doc.GetTitle()));
    const int templateId = m_doc.GetTemplateId();
    m_pRootItem->setIcon(
        0, TreeIcon(templateId == CWVXDoc::kTemplateWv2   ? CWVXDoc::kImageWv2Job
                    : templateId == CWVXDoc::kTemplateWv3 ? CWVXDoc::kImageWv3Job
                                                          : CWVXDoc::kImageGaugedBelowThreshold));
    // Without the selectable flag the top item cannot be highlighted; OnSelChanging also refuses
    // it as the current item.
    m_pRootItem->setFlags(Qt::ItemIsEnabled);
    addTopLevelItem(m_pRootItem);

    // A negative count would turn into a huge size in the casts below, so it is taken as no
    // records.
    const int count = std::max<int>(0, m_doc.GetRecordCount());
    const bool locationJob = IsLocationJob();
    m_items.resize(static_cast<size_t>(count));
    m_entries.resize(static_cast<size_t>(count));
    m_marked.assign(static_cast<size_t>(count), 0);
    QList<QTreeWidgetItem*> children;
    children.reserve(count);
    for (int i = 0; i < count; ++i) {
        const char* panel = m_doc.GetPanelName(i);
        wavetree::Entry& entry = m_entries[static_cast<size_t>(i)];
        entry.record = i;
        entry.label = panel ? panel : "";
        // The location is worked out once, from the plain label before any modified mark is added
        // to it.
        if (locationJob) {
            const RefPtr<AsciiVarTableX> vars = m_doc.GetVariables(i);
            entry.location = RecordLocation(vars.Get(), entry.label);
        }
        auto* item = new RecordTreeItem(m_entries, i, m_doc.GetRecordImage(i));
        m_items[static_cast<size_t>(i)] = item;
        children.push_back(item);
    }
    // Adding the children in one call makes the model announce one insertion instead of one for
    // each record.
    m_pRootItem->addChildren(children);
    SortChildren();
    m_pRootItem->setExpanded(true);

    if (m_pRootItem->childCount() > 0) {
        QTreeWidgetItem* first = m_pRootItem->child(0);
        // m_pCurItem is set before setCurrentItem, so OnSelChanging sees the first record as the
        // one being left. The skip flag goes into the auto-mark decision for that case, and
        // OnSelChanged clears it again.
        m_bSkipAutoMark = true;
        m_pCurItem = first;
        setCurrentItem(first);
    }

    // The widest label, as the items stand: indentation per level, the image and its margins.
    const QFontMetrics fm = fontMetrics();
    // The 16 pixel icon plus 12 for margins gives 28. With an indentation of 20 and a widest
    // record label of 100 pixels, the record side comes to 2 * 20 + 28 + 100 = 168, and the wanted
    // width to 173 with the final 5.
    const int imageAndMargins = kIconSize + 12;
    int widest = indentation() + imageAndMargins + fm.horizontalAdvance(m_pRootItem->text(0));
    const QTreeWidgetItem* widestItem = WidestRecordItem();
    if (widestItem)
        widest = std::max(widest, 2 * indentation() + imageAndMargins +
                                      fm.horizontalAdvance(widestItem->text(0)));
    m_cxWanted = widest + 5;
    // The tree asks for no height of its own; sizeHint keeps the height of the base class.
    m_cyWanted = 0;
    FitColumn(widestItem);
    updateGeometry();

    // The user's preferred order is applied after the first selection. SortChildren keeps
    // m_pCurItem, so the record that came first in record order stays selected even if it now
    // stands further down.
    const int command = wavetree::InitialSortCommand(
        WaveSetting(&CWaveCtrlOptions::m_pSortWaveRecordsBy, 0), m_nJobKind);
    ApplySort(command);
}

// Widens the base hint to the width measured in OnInitialUpdate, but does not make it narrower.
QSize CWVXTreeView::sizeHint() const {
    const QSize base = QTreeWidget::sizeHint();
    return {std::max(base.width(), m_cxWanted), base.height()};
}

// Gives null for a number outside the job, so callers use it as their range check too.
QTreeWidgetItem* CWVXTreeView::RecordItem(int record) const {
    return record >= 0 && record < static_cast<int>(m_items.size())
               ? m_items[static_cast<size_t>(record)]
               : nullptr;
}

// Gives -1 for null, for the top item and for an item that is not the one stored for its number.
// The check back through RecordItem means that a result of 0 or more can index the record arrays.
int CWVXTreeView::RecordOf(const QTreeWidgetItem* item) const {
    if (!item || item == m_pRootItem)
        return -1;
    bool ok = false;
    const int record = item->data(0, Qt::UserRole).toInt(&ok);
    return ok && RecordItem(record) == item ? record : -1;
}

int CWVXTreeView::GetSelectedRecord() const {
    return RecordOf(m_pCurItem);
}

// Takes the image from the document, not the copy in the item, which can lag behind until
// RefreshRecordImage runs.
int CWVXTreeView::ItemImage(int record) const {
    return RecordItem(record) ? m_doc.GetRecordImage(record) : -1;
}

// Walks the children from top to bottom, so the result follows the present sort: it may read 2, 0,
// 1 when sorted by name. Before the first update it is empty.
std::vector<int32_t> CWVXTreeView::GetRecordsInTreeOrder() const {
    std::vector<int32_t> order;
    if (!m_pRootItem)
        return order;
    order.reserve(static_cast<size_t>(m_pRootItem->childCount()));
    for (int i = 0; i < m_pRootItem->childCount(); ++i)
        order.push_back(RecordOf(m_pRootItem->child(i)));
    return order;
}

// Gives the record item with the widest label, the lowest record number winning a tie. Starting
// from -1 lets a record with an empty label, 0 pixels wide, still be chosen, so the result is null
// only for a job without records.
const QTreeWidgetItem* CWVXTreeView::WidestRecordItem() const {
    const QFontMetrics fm = fontMetrics();
    // Jobs repeat their panel names: each distinct label is measured once.
    std::unordered_map<std::string, int> widths;
    const QTreeWidgetItem* widest = nullptr;
    int widestLabel = -1;
    for (size_t r = 0; r < m_items.size(); ++r) {
        const std::string& text = m_entries[r].label;
        auto [at, made] = widths.try_emplace(text, 0);
        if (made)
            at->second = fm.horizontalAdvance(FromCp1252(text));
        if (at->second > widestLabel) {
            widestLabel = at->second;
            widest = m_items[r];
        }
    }
    return widest;
}

// Counts one level for the root decoration and one for each parent. With an indentation of 20, the
// top item gets 20 pixels added to its own size and a record 40.
int CWVXTreeView::ColumnWidthFor(const QTreeWidgetItem* item) const {
    // As the view sizes a column to its contents: the item's own size, indented by its level.
    const QModelIndex index = indexFromItem(item);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    int level = rootIsDecorated() ? 1 : 0;
    for (const QTreeWidgetItem* p = item->parent(); p; p = p->parent())
        ++level;
    return itemDelegateForIndex(index)->sizeHint(option, index).width() + level * indentation();
}

// Sets the column to exactly what is needed, so it can also shrink it, unlike WidenColumnFor. The
// caller passes the widest record item, or null when there are no records.
void CWVXTreeView::FitColumn(const QTreeWidgetItem* widestItem) {
    // Every record item has the same image, so the widest label makes the widest item.
    int width = m_pRootItem ? ColumnWidthFor(m_pRootItem) : 0;
    if (widestItem)
        width = std::max(width, ColumnWidthFor(widestItem));
    setColumnWidth(0, width);
}

// Grows the column for one changed label without measuring the other records.
void CWVXTreeView::WidenColumnFor(const QTreeWidgetItem* item) {
    const int width = ColumnWidthFor(item);
    if (width > columnWidth(0))
        setColumnWidth(0, width);
}

// Rows count from 0 below the top item, in the order of the present sort. A row outside the list,
// or a tree not yet filled, gives -1.
int32_t CWVXTreeView::GetRecordAtRow(int row) const {
    if (!m_pRootItem || row < 0 || row >= m_pRootItem->childCount())
        return -1;
    return RecordOf(m_pRootItem->child(row));
}

int CWVXTreeView::GetRowOfRecord(int32_t record) const {
    const QTreeWidgetItem* item = RecordItem(record);
    if (!item || item->parent() != m_pRootItem)
        return -1;
    // The model keeps each item's row, so this does not search the children.
    return indexFromItem(item).row();
}

// Copies the document's image into the item and repaints that item alone. It has to be called
// after each change of a record's image in the document, or the tree keeps showing the old icon.
// The cast holds because m_items is filled with RecordTreeItem objects only.
void CWVXTreeView::RefreshRecordImage(int record) {
    if (QTreeWidgetItem* item = RecordItem(record)) {
        static_cast<RecordTreeItem*>(item)->SetImage(m_doc.GetRecordImage(record));
        update(indexFromItem(item));
    }
}

// Adds the modified mark to the current record's label or takes it off. It does nothing without a
// selected record or when the mark is already as asked, so repeated changes to one record do not
// pile up marks.
void CWVXTreeView::MarkItemModified(bool modified) {
    const int record = RecordOf(m_pCurItem);
    if (record < 0 || static_cast<size_t>(record) >= m_marked.size())
        return;
    // Kept apart from the label, so that a record named with " *" at its end keeps its name.
    char& marked = m_marked[static_cast<size_t>(record)];
    if (modified == (marked != 0))
        return;
    std::string& label = m_entries[static_cast<size_t>(record)].label;
    marked = modified ? 1 : 0;
    if (modified)
        label += kModifiedMark;
    else
        label.resize(label.size() - 2);
    update(indexFromItem(m_pCurItem));
    if (modified)
        WidenColumnFor(m_pCurItem);
}

// Takes the mark off all records that carry it. Dropping two characters is right because m_marked
// is set only where the two-character mark was appended. The view is repainted once at the end,
// and the column keeps its width.
void CWVXTreeView::ClearModifiedMarks() {
    bool cleared = false;
    for (size_t record = 0; record < m_marked.size(); ++record) {
        if (!m_marked[record])
            continue;
        m_marked[record] = 0;
        m_entries[record].label.resize(m_entries[record].label.size() - 2);
        cleared = true;
    }
    if (cleared)
        viewport()->update();
}

// The two directions differ in reach: a change marks just the current record, while an unmodified
// document clears the marks of all records.
void CWVXTreeView::OnDocumentModified(bool modified) {
    if (modified)
        MarkItemModified(true);
    else
        ClearModifiedMarks();
}

// ---------------------------------------------------------------------------------------------
// Selection

bool CWVXTreeView::SelectRecord(int record) {
    // An unknown record returns false and leaves the selection alone. A record that is already
    // selected returns true without a new round of selection signals.
    QTreeWidgetItem* item = RecordItem(record);
    if (!item)
        return false;
    // A record out of view comes to the top first (selecting it would bring it just into view):
    // a walk through the records then scrolls the tree, and repaints it and its scroll bar, once
    // a page instead of at every record.
    const QRect rect = visualItemRect(item);
    if (rect.top() < 0 || rect.bottom() >= viewport()->height())
        scrollToItem(item, PositionAtTop);
    // Both are compared because m_pCurItem is the view's own note of the selection and may differ
    // from Qt's current item.
    if (item != m_pCurItem || currentItem() != item)
        setCurrentItem(item);
    // This moves nothing when the item is already fully in view.
    scrollToItem(item);
    return true;
}

// Entry point for changes of the current item, whether from the keyboard, the mouse or
// setCurrentItem. Changes made while m_bInSelection is set are passed to the base class and
// otherwise ignored, which lets the view reorder or restore items without marking records or
// sending signals.
void CWVXTreeView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTreeWidget::currentChanged(current, previous);
    if (m_bInSelection)
        return;
    QTreeWidgetItem* item = itemFromIndex(current);
    if (!item)
        return;
    // Putting the old item back below calls this method again; the flag stops that inner call from
    // starting another round.
    m_bInSelection = true;
    const bool allowed = OnSelChanging(item);
    if (!allowed) {
        // The top item is never selected: the selection stays where it was.
        if (m_pCurItem) {
            setCurrentItem(m_pCurItem);
        } else {
            // With no earlier record to return to, both the selection and the current item are
            // cleared.
            selectionModel()->clear();
        }
    }
    // Cleared before OnSelChanged, so that a receiver of its signals may select another record and
    // have that handled in full.
    m_bInSelection = false;
    if (allowed)
        OnSelChanged(item);
}

QItemSelectionModel::SelectionFlags CWVXTreeView::selectionCommand(const QModelIndex& index,
                                                                   const QEvent* event) const {
    // Pressing on the top item leaves the selection alone (the change to it is refused).
    if (m_pRootItem && itemFromIndex(index) == m_pRootItem)
        return QItemSelectionModel::NoUpdate;
    return QTreeWidget::selectionCommand(index, event);
}

// Finishes with the record being left and says whether the new item may be selected; only record
// items may. m_pCurItem still names the old record here, which MarkSelectedVerified relies on.
// When nothing was selected before, there is nothing to finish.
bool CWVXTreeView::OnSelChanging(QTreeWidgetItem* newItem) {
    if (m_pCurItem) {
        emit viewStatus(kStatusSelectionChanging, 0);
        const int record = RecordOf(m_pCurItem);
        JobAutogaugeDialog* dialog = Dialog();
        if (record >= 0 &&
            wavetree::DecideAutoMark(AutoMarkOn(),
                                     m_doc.GetRecordImage(record) == CWVXDoc::kImageVerified,
                                     m_bSkipAutoMark, dialog))
            MarkSelectedVerified(true);
        // The dialog may have gone while the record was marked.
        dialog = Dialog();
        if (wavetree::SelectionStopsAutogaugeAll(dialog))
            dialog->StopAutogaugeAll();
    }
    return newItem != m_pRootItem && RecordOf(newItem) >= 0;
}

// selectionAboutToChange goes out while m_pCurItem is still the old record, and recordSelected
// after it has moved, so receivers can deal with each in turn. The skip flag is dropped here and
// so covers one departure.
void CWVXTreeView::OnSelChanged(QTreeWidgetItem* newItem) {
    emit selectionAboutToChange();
    m_pCurItem = newItem;
    m_bSkipAutoMark = false;
    const int record = RecordOf(newItem);
    emit recordSelected(record);
    emit viewStatus(kStatusRecordSelected, record);
}

// Selects the hinted record if another one is selected. With no selection nothing moves, and
// SelectRecord ignores a hint that is no record. The selection is read after the dialog has
// synced, so a change made by that counts.
void CWVXTreeView::OnUpdate(int recordHint) {
    if (JobAutogaugeDialog* dialog = Dialog())
        dialog->SyncToCurrentRecord();
    const int selected = RecordOf(m_pCurItem);
    if (selected >= 0 && selected != recordHint)
        SelectRecord(recordHint);
}

// ---------------------------------------------------------------------------------------------
// Verified marks and undo

void CWVXTreeView::MarkSelectedVerified(bool rememberImage) {
    const int record = RecordOf(m_pCurItem);
    if (record < 0)
        return;
    // The document changes first and the item then copies its image; the other order would leave
    // the old icon on show.
    m_doc.MarkRecordVerified(record, rememberImage);
    RefreshRecordImage(record);
}

// Works as a toggle. A verified record loses its mark and stays selected; any other record is
// marked and the selection moves one row down in the present sort order.
void CWVXTreeView::OnMarkAsVerified() {
    const int record = RecordOf(m_pCurItem);
    if (record < 0)
        return;
    if (m_doc.GetRecordImage(record) == CWVXDoc::kImageVerified) {
        m_doc.ClearRecordVerified(record);
        RefreshRecordImage(record);
        // Without this, auto-mark could verify the record again as soon as the user moves on.
        m_bSkipAutoMark = true;
        return;
    }
    MarkSelectedVerified(false);
    const int row = m_pRootItem->indexOfChild(m_pCurItem);
    // child() gives null past the end: in a list of 5 records, row 4 asks for child 5, and the
    // selection stays on the last row.
    if (QTreeWidgetItem* next = m_pRootItem->child(row + 1)) {
        setCurrentItem(next);
        scrollToItem(next);
    }
}

bool CWVXTreeView::CanUndo() const {
    const int record = RecordOf(m_pCurItem);
    return record >= 0 && m_doc.IsRecordChanged(record);
}

// Brings the current record back to its backup: modified mark, image and data. The image follows
// the backup's gauged state, verified if it was gauged and not verified if it was not.
void CWVXTreeView::OnEditUndo() {
    const int record = RecordOf(m_pCurItem);
    if (record < 0)
        return;
    MarkItemModified(false);
    const bool gauged = m_doc.GetGaugedBackup(record);
    m_doc.SetRecordImage(record, gauged ? CWVXDoc::kImageVerified : CWVXDoc::kImageNotVerified);
    // A record restored as not gauged must not be auto-marked when the user leaves it, while one
    // restored as gauged needs no such protection.
    m_bSkipAutoMark = !gauged;
    RefreshRecordImage(record);
    m_doc.RestoreRecord(record);
    // The views show the record as restored.
    emit recordSelected(record);
}

// ---------------------------------------------------------------------------------------------
// Sorting

bool CWVXTreeView::IsLocationJob() const {
    CWVXDoc& doc = m_doc;
    // Record 0's revision stands for the whole job, so the count is checked first to make sure
    // that there is a record 0.
    return doc.GetRecordCount() > 0 &&
           jobwave::IsLocationRevision(jobwave::RevisionNumber(doc.GetRevision(0)));
}

// Puts the existing items into the order given by m_aSortKeys. No item is created or deleted, so
// the pointers in m_items and m_pCurItem stay valid.
void CWVXTreeView::SortChildren() {
    if (!m_pRootItem || m_entries.empty())
        return;
    const std::vector<int32_t> order = wavetree::SortedRecords(m_entries, m_aSortKeys);
    // Taking the children out makes Qt move its current item. The flag keeps that, and the
    // restoring below, from being treated as the user leaving a record.
    m_bInSelection = true;
    const bool expanded = m_pRootItem->isExpanded();
    // The items belong to no tree until they are added again, so the order must name each record
    // exactly once.
    m_pRootItem->takeChildren();
    QList<QTreeWidgetItem*> children;
    children.reserve(static_cast<qsizetype>(order.size()));
    for (int32_t record : order)
        children.push_back(m_items[static_cast<size_t>(record)]);
    m_pRootItem->addChildren(children);
    m_pRootItem->setExpanded(expanded);
    if (m_pCurItem)
        setCurrentItem(m_pCurItem);
    m_bInSelection = false;
    if (m_pCurItem)
        scrollToItem(m_pCurItem);
}

// The order already in use and a command without sort keys both leave the tree as it is. The keys
// are filled into a local copy, so m_aSortKeys changes only once the command is known to be good.
void CWVXTreeView::ApplySort(int command) {
    if (command == m_nSortCommand)
        return;
    wavetree::SortKeys keys{};
    if (!wavetree::KeysForCommand(command, &keys))
        return;
    m_aSortKeys = keys;
    m_nSortCommand = command;
    SortChildren();
    FitColumn(WidestRecordItem());
    viewport()->update();
}

void CWVXTreeView::OnSortByRecord() {
    ApplySort(wavetree::kSortByRecord);
}
void CWVXTreeView::OnSortByName() {
    ApplySort(wavetree::kSortByName);
}
void CWVXTreeView::OnSortByRobotSensor() {
    ApplySort(wavetree::kSortByRobotSensor);
}
void CWVXTreeView::OnSortByLocation() {
    ApplySort(wavetree::kSortByLocation);
}
void CWVXTreeView::OnSortByPlacement() {
    ApplySort(wavetree::kSortByPlacement);
}

// ---------------------------------------------------------------------------------------------
// Commands

JobAutogaugeDialog* CWVXTreeView::Dialog() const {
    // Null while no dialog is open. Callers ask again after a call that may open or close the
    // dialog instead of keeping the pointer.
    return m_doc.GetAutogaugeDialog();
}

bool CWVXTreeView::AutoMarkOn() const {
    // A missing setting counts as 1, so auto-mark is on unless the options turn it off.
    return WaveSetting(&CWaveCtrlOptions::m_pAutoMarkVerified, 1) != 0;
}

// Gives one command's state to both the menus and OnCommand, so what is greyed out is also
// refused. False means that the command is not one of the tree's, and the outputs are then left
// untouched; either output pointer may be null.
bool CWVXTreeView::GetCommandState(int command, bool* enabled, bool* checked) const {
    bool on = true;
    bool check = false;
    const bool autogaugeEnabled = COptions::AutogaugeEnabled != 0;
    switch (command) {
        case wavetree::kSortByRecord:
        case wavetree::kSortByName:
        case wavetree::kSortByRobotSensor:
        case wavetree::kSortByLocation:
        case wavetree::kSortByPlacement: {
            const wavetree::CommandState state =
                wavetree::SortCommandState(command, m_nSortCommand, IsLocationJob());
            on = state.enabled;
            check = state.checked;
            break;
        }
        case kCmdMarkVerified:
        case kCmdMarkVerifiedContext: {
            const int record = RecordOf(m_pCurItem);
            check = record >= 0 && m_doc.GetRecordImage(record) == CWVXDoc::kImageVerified;
            break;
        }
        case kCmdEditUndo:
            on = CanUndo();
            break;
        case kCmdToolsAutogauge:
        case kCmdAddGuideWave:
        case kCmdQuickAutogauge:
            on = autogaugeEnabled;
            break;
        case kCmdRemoveGuideWave: {
            const JobAutogaugeView* view = m_doc.GetJobView();
            // The record on show in the job window decides, and the tree's selection stands in
            // when there is no job window.
            const int shown = view ? view->GetShownRecord() : GetSelectedRecord();
            const char* name = shown >= 0 ? m_doc.GetPanelName(shown) : nullptr;
            on = wavetree::CanRemoveGuideWave(Dialog(), autogaugeEnabled, name ? name : "");
            break;
        }
        case kCmdAutogaugeRecord:
        case kCmdAutogaugeJob:
        case kCmdReserved1:
        case kCmdReserved2:
            break;
        default:
            return false;
    }
    if (enabled)
        *enabled = on;
    if (checked)
        *checked = check;
    return true;
}

bool CWVXTreeView::OnCommand(int command) {
    bool enabled = false;
    if (!GetCommandState(command, &enabled, nullptr))
        return false;
    // A disabled command still counts as handled, so the caller does not offer it elsewhere.
    if (!enabled)
        return true;
    JobAutogaugeDialog* dialog = Dialog();
    switch (command) {
        case wavetree::kSortByRecord:
        case wavetree::kSortByName:
        case wavetree::kSortByRobotSensor:
        case wavetree::kSortByLocation:
        case wavetree::kSortByPlacement:
            ApplySort(command);
            break;
        case kCmdMarkVerified:
        case kCmdMarkVerifiedContext:
            OnMarkAsVerified();
            break;
        case kCmdEditUndo:
            OnEditUndo();
            break;
        case kCmdToolsAutogauge:
            m_doc.OnToolsAutogauge();
            break;
        case kCmdAddGuideWave:
            // Adding a guide wave opens the dialog if needed. The pointer is fetched again because
            // opening may not have produced one.
            if (!dialog)
                m_doc.OnToolsAutogauge();
            if ((dialog = Dialog()))
                dialog->OnAddGuideWave();
            break;
        case kCmdRemoveGuideWave:
            if (dialog)
                dialog->OnRemoveGuideWave();
            break;
        case kCmdQuickAutogauge:
            // A dialog that the user already has open does the two steps and stays open; otherwise
            // one is opened for these steps and cancelled afterwards.
            if (dialog) {
                dialog->OnAddGuideWave();
                dialog->OnNext();
                break;
            }
            m_doc.OnToolsAutogauge();
            if ((dialog = Dialog())) {
                dialog->OnAddGuideWave();
                dialog->OnNext();
                // The dialog goes with its cancel: nothing of it is touched afterwards.
                dialog->OnCancel();
            }
            break;
        case kCmdAutogaugeRecord:
            if (GetSelectedRecord() >= 0)
                m_doc.AutogaugeRecord(GetSelectedRecord());
            break;
        case kCmdAutogaugeJob:
            m_doc.AutogaugeJob();
            break;
        case kCmdReserved1:
            m_doc.OnReservedCommand1();
            break;
        case kCmdReserved2:
            m_doc.OnReservedCommand2();
            break;
        default:
            break;
    }
    return true;
}

// Builds the menu with the states as they are now, so a new one is made for each showing. Each
// action carries its command number in its data, which ShowContextMenu reads back.
QMenu* CWVXTreeView::BuildContextMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    const auto add = [this](QMenu* to, int command, const QString& text) {
        QAction* action = to->addAction(text);
        action->setObjectName(QString::number(command));
        action->setData(command);
        bool enabled = true;
        bool checked = false;
        GetCommandState(command, &enabled, &checked);
        action->setEnabled(enabled);
        // Only ticked entries are made checkable, so the others show no empty check box.
        if (checked) {
            action->setCheckable(true);
            action->setChecked(true);
        }
    };
    add(menu, kCmdMarkVerifiedContext, tr("Mark as Verified"));
    menu->addSeparator();
    add(menu, kCmdAddGuideWave, tr("Add to Guide List"));
    add(menu, kCmdRemoveGuideWave, tr("Remove From Guide List"));
    add(menu, kCmdQuickAutogauge, tr("Quick Autogauge"));
    menu->addSeparator();
    QMenu* sort = menu->addMenu(tr("Sort By"));
    add(sort, wavetree::kSortByRecord, tr("Record"));
    add(sort, wavetree::kSortByName, tr("Name"));
    add(sort, wavetree::kSortByRobotSensor, tr("Robot / Sensor"));
    add(sort, wavetree::kSortByLocation, tr("Location"));
    add(sort, wavetree::kSortByPlacement, tr("Placement"));
    return menu;
}

// Blocks until the menu closes and gives null when the user dismisses it.
QAction* CWVXTreeView::ExecContextMenu(QMenu& menu, const QPoint& globalPos) {
    return menu.exec(globalPos);
}

void CWVXTreeView::ShowContextMenu(const QPoint& globalPos) {
    std::unique_ptr<QMenu> menu(BuildContextMenu(this));
    QAction* chosen = ExecContextMenu(*menu, globalPos);
    // The number is copied out first because the action is deleted with its menu. 0 stands for no
    // choice, so no command may use it.
    const int command = chosen ? chosen->data().toInt() : 0;
    menu.reset();
    if (command)
        OnCommand(command);
}

// ---------------------------------------------------------------------------------------------
// Keys and mouse

bool CWVXTreeView::event(QEvent* e) {
    // Tab is caught here because QWidget::event would use it to move the focus before
    // keyPressEvent saw it. Shift+Tab toggles as well, while combinations with Ctrl or Alt go on
    // to the base class.
    if (e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            emit toggleViewFocus();
            return true;
        }
    }
    return QTreeWidget::event(e);
}

void CWVXTreeView::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    if (text.size() == 1) {
        const QChar ch = text.at(0);
        // The typed text is compared, so these are capitals only; a small a or g goes on to the
        // tree's own key handling. The two capitals are used up even when no dialog is open.
        if (ch == QLatin1Char('A') || ch == QLatin1Char('G')) {
            if (JobAutogaugeDialog* dialog = Dialog()) {
                if (ch == QLatin1Char('A'))
                    dialog->OnNext();
                else
                    dialog->OnAddGuideWave();
            }
            return;
        }
        // Digits 1 to 9 are passed on for the chart; 0 is not and goes to the base class.
        if (ch >= QLatin1Char('1') && ch <= QLatin1Char('9')) {
            emit chartChar(ch);
            return;
        }
    }
    if (event->key() == Qt::Key_Down) {
        // The last record cannot be left downwards, so it is marked here.
        const int record = RecordOf(m_pCurItem);
        if (record >= 0 && AutoMarkOn() && !m_bSkipAutoMark &&
            record == m_doc.GetRecordCount() - 1 &&
            m_doc.GetRecordImage(record) != CWVXDoc::kImageVerified)
            MarkSelectedVerified(false);
    }
    QTreeWidget::keyPressEvent(event);
}

// A right press first selects the record under the pointer, so that the menu's states and commands
// apply to it. On the top item the change is refused, and on empty space none is tried, so there
// the menu serves the record already selected.
void CWVXTreeView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        if (QTreeWidgetItem* item = itemAt(event->position().toPoint())) {
            if (item != m_pCurItem)
                setCurrentItem(item);
        }
        ShowContextMenu(event->globalPosition().toPoint());
        return;
    }
    QTreeWidget::mousePressEvent(event);
}

// The base class is not called, so a double click neither expands nor edits. The first press has
// already selected the record, and an open dialog then takes it as a guide wave.
void CWVXTreeView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    if (JobAutogaugeDialog* dialog = Dialog())
        dialog->OnAddGuideWave();
}

void CWVXTreeView::mouseMoveEvent(QMouseEvent* event) {
    // Dragging over the records does not select them one after another.
    if (event->buttons() & Qt::LeftButton)
        return;
    QTreeWidget::mouseMoveEvent(event);
}
