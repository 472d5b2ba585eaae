// The record tree's clipboard commands and its drag and drop of records and guide waves. The
// payloads and the rules of a drop are in core/CalTransfer.h; this file moves them between the
// tree, the clipboard and the drags.
#include "calibration/ui/CCaXTreeTransfer.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <string_view>

#include "calibration/CCaXDoc.h"
#include "calibration/ui/CCaXTreeView.h"
#include "core/CalTransfer.h"
#include "core/ShowMessageBox.h"
#include "core/VekStringTable.h"

using caxtree::Node;
using caxtree::NodeKind;

namespace {

namespace ct = caltransfer;

// A function-local static, built at first use. It holds no runner until SetCalTreeDragRunner gives
// it one, and mouseMoveEvent then takes the QDrag::exec path.
CalTreeDragRunner& DragRunner() {
    static CalTreeDragRunner runner;
    return runner;
}

// The item a drag of a record tree started from. One drag runs at a time in a process.
struct DragSource {
    // Turns null when the tree is destroyed, so comparing it with this cannot match a dead window.
    QPointer<CCaXTreeView> tree;
    // Follows the item when rows are inserted above it during the drop, and turns invalid when the
    // item is removed.
    QPersistentModelIndex item;
};
// Filled by mouseMoveEvent just before the drag runs and emptied right after it. In between,
// InsertDroppedGuideWave reads it to recognise a wave dropped on itself.
DragSource& CurrentDrag() {
    static DragSource drag;
    return drag;
}

// Translates the tree's node kinds into those the drop rules in caltransfer use. Whatever the
// switch does not return for ends as None.
ct::NodeKind KindOf(NodeKind kind) {
    switch (kind) {
        case NodeKind::Root:
            return ct::NodeKind::Root;
        case NodeKind::Record:
            return ct::NodeKind::Record;
        case NodeKind::GuideWave:
            return ct::NodeKind::GuideWave;
        case NodeKind::None:
            break;
    }
    return ct::NodeKind::None;
}

QString Mime(const char* type) {
    return QString::fromLatin1(type);
}

// Reports which formats are present and leaves the choice between them to ChooseFormat. Null data
// counts as no format, which matters because a clipboard may have no mime data to give.
ct::Format FormatOf(const QMimeData* data) {
    if (!data)
        return ct::Format::None;
    return ct::ChooseFormat(data->hasFormat(Mime(ct::kGuideWaveMime)),
                            data->hasFormat(Mime(ct::kCalRecordMime)),
                            data->hasFormat(Mime(ct::kCa2RecordMime)));
}

// Copies nothing: the view points into the byte array, so the callers keep the array in a local
// variable until decoding is done.
std::string_view View(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<size_t>(bytes.size())};
}

// The length is passed explicitly, so zero bytes inside the payload do not cut it short. The
// caller owns the result until the clipboard or a QDrag takes it over.
QMimeData* MakeMimeData(const char* type, const std::string& bytes) {
    auto* data = new QMimeData();
    data->setData(Mime(type), QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return data;
}

// For a payload that did not decode on its way in. Like every message box here it runs the event
// loop, so callers return straight afterwards.
void ShowRefused() {
    ShowMessageBox(VekLoadString(ct::kMsgPayloadRefused), kMbOk | kMbIconExclamation);
}

// The counterpart on the way out: the record or guide wave could not be encoded, so neither
// clipboard nor drag receives anything.
void ShowCannotOffer() {
    ShowMessageBox(VekLoadString(ct::kMsgCannotOffer), kMbOk);
}

Qt::DropAction ToAction(ct::Effect effect) {
    switch (effect) {
        case ct::Effect::Copy:
            return Qt::CopyAction;
        case ct::Effect::Move:
            return Qt::MoveAction;
        case ct::Effect::None:
            break;
    }
    return Qt::IgnoreAction;
}

// Shows item (none: nothing) as the place a drop would land, in the colours of a selection.
void SetHighlight(QTreeWidget& tree, QPersistentModelIndex& highlight, QTreeWidgetItem* item) {
    // The old item is looked up through its persistent index, since it may have been deleted while
    // it was highlighted.
    QTreeWidgetItem* old = highlight.isValid() ? tree.itemFromIndex(highlight) : nullptr;
    if (old == item)
        return;
    if (old) {
        // An empty variant takes the role off the item, which then draws in the view's normal
        // colours again. Storing the present normal brush would pin it against later palette
        // changes.
        old->setData(0, Qt::BackgroundRole, QVariant());
        old->setData(0, Qt::ForegroundRole, QVariant());
    }
    highlight = item ? QPersistentModelIndex(tree.indexFromItem(item)) : QPersistentModelIndex();
    if (item) {
        item->setBackground(0, tree.palette().brush(QPalette::Highlight));
        item->setForeground(0, tree.palette().brush(QPalette::HighlightedText));
    }
}

}  // namespace

// Hands back the runner that was installed before, so the caller can put it back when finished.
CalTreeDragRunner SetCalTreeDragRunner(CalTreeDragRunner runner) {
    CalTreeDragRunner previous = std::move(DragRunner());
    DragRunner() = std::move(runner);
    return previous;
}

// ---------------------------------------------------------------------------------------------
// Clipboard

bool CCaXTreeView::OnUpdateEditCopy() const {
    // Gates Cut as well as Copy. The kind of the current item is not looked at, so the command can
    // be enabled on the root, where OnEditCopy and OnEditCut do nothing.
    return m_pDoc && !IsReadOnly();
}

bool CCaXTreeView::OnUpdateEditPaste() const {
    if (!m_pDoc || IsReadOnly())
        return false;
    // Looks at the format names alone. Whether the payload decodes shows when it is pasted.
    return FormatOf(QGuiApplication::clipboard()->mimeData()) != ct::Format::None;
}

void CCaXTreeView::OnEditCopy() {
    if (!OnUpdateEditCopy())
        return;
    QTreeWidgetItem* item = currentItem();
    switch (NodeOf(item).kind) {
        case NodeKind::Record:
            CopyRecordToClipboard(item);
            break;
        case NodeKind::GuideWave:
            CopyGuideWaveToClipboard(item);
            break;
        default:
            break;
    }
}

void CCaXTreeView::OnEditCut() {
    if (!OnUpdateEditCopy())
        return;
    QTreeWidgetItem* item = currentItem();
    switch (NodeOf(item).kind) {
        case NodeKind::Record:
            // The record is removed only when the copy returned 1. If it could not be encoded, it
            // stays in the file and the clipboard is left as it was.
            if (CopyRecordToClipboard(item))
                RemoveRecordItem(item);
            break;
        case NodeKind::GuideWave:
            if (CopyGuideWaveToClipboard(item))
                RemoveGuideWaveItem(item);
            break;
        default:
            break;
    }
}

void CCaXTreeView::OnEditPaste() {
    if (!OnUpdateEditPaste())
        return;
    // The payload is taken before anything can run the event loop: the clipboard may change
    // while a message box is open.
    const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
    // Takes over just the three formats the tree understands, so FormatOf finds the same formats
    // in the copy as in the clipboard.
    auto data = std::make_unique<QMimeData>();
    for (const char* type : {ct::kGuideWaveMime, ct::kCalRecordMime, ct::kCa2RecordMime})
        if (clip->hasFormat(Mime(type)))
            data->setData(Mime(type), clip->data(Mime(type)));
    int inserted = 0;
    // The insertion may open a message box, and the tree may be destroyed while that is open. The
    // pointer is therefore tested before any member is read again.
    const QPointer<CCaXTreeView> self(this);
    if (FormatOf(data.get()) == ct::Format::GuideWave) {
        // No target is passed, so the function picks one itself: the highlighted item if there is
        // one, otherwise the current item.
        inserted = InsertDroppedGuideWave(data.get());
    } else {
        // A paste has no source record, so the number left by the last drag is cleared.
        m_nDragRecord = -1;
        inserted = InsertDroppedRecord(data.get(), currentItem());
    }
    if (inserted && self && m_pDoc)
        m_pDoc->MarkModified();
}

// Returns 1 once the clipboard holds the record and 0 otherwise. OnEditCut depends on this to
// decide whether the original may go.
int CCaXTreeView::CopyRecordToClipboard(QTreeWidgetItem* recordItem) {
    const Node node = NodeOf(recordItem);
    if (!m_pDoc || node.kind != NodeKind::Record)
        return 0;
    const RefPtr<VekCa2Record> record = m_pDoc->GetFile()->GetCa2Record(node.record);
    const std::string bytes = record ? ct::EncodeCa2Record(*record) : std::string();
    if (bytes.empty()) {
        ShowCannotOffer();
        return 0;
    }
    // The clipboard takes ownership of the mime data, so it must not be deleted here.
    QGuiApplication::clipboard()->setMimeData(MakeMimeData(ct::kCa2RecordMime, bytes));
    return 1;
}

int CCaXTreeView::CopyGuideWaveToClipboard(QTreeWidgetItem* guideItem) {
    const Node node = NodeOf(guideItem);
    if (!m_pDoc || node.kind != NodeKind::GuideWave)
        return 0;
    const RefPtr<VekCa2Record> record = m_pDoc->GetFile()->GetCa2Record(node.record);
    const auto guide = record ? record->GetGuideWave(static_cast<int16_t>(node.guide)) : nullptr;
    // The cast is unchecked. It relies on the guide waves of a VekCa2Record being VekCa2GuideWave
    // objects.
    const std::string bytes =
        guide ? ct::EncodeGuideWave(static_cast<VekCa2GuideWave&>(*guide)) : std::string();
    if (bytes.empty()) {
        ShowCannotOffer();
        return 0;
    }
    QGuiApplication::clipboard()->setMimeData(MakeMimeData(ct::kGuideWaveMime, bytes));
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Inserting what was pasted or dropped

int CCaXTreeView::InsertDroppedRecord(const QMimeData* data, QTreeWidgetItem* target) {
    if (!m_pDoc || IsReadOnly() || !data || !target || !m_hRootItem)
        return 0;
    const Node node = NodeOf(target);
    // Records go onto the root or another record. A guide wave is no target for them, and the
    // refusal is silent.
    if (node.kind != NodeKind::Root && node.kind != NodeKind::Record)
        return 0;
    // When both record formats are present, the kCalRecordMime one is taken. The same flag picks
    // the matching decoder below.
    const bool text = data->hasFormat(Mime(ct::kCalRecordMime));
    if (!text && !data->hasFormat(Mime(ct::kCa2RecordMime)))
        return 0;
    const QByteArray bytes = data->data(Mime(text ? ct::kCalRecordMime : ct::kCa2RecordMime));

    const int index = ct::RecordDropIndex(KindOf(node.kind), node.record);
    // The no-op test applies while this tree is itself the drag source. For a paste or a drag from
    // another tree, m_nDragRecord says nothing about the incoming record.
    if (index < 0 || (m_bDragging && ct::IsNoOpRecordDrop(index, m_nDragRecord)))
        return 0;
    VekCa2& file = *m_pDoc->GetFile();
    // Tested before decoding and inserting, so a full file is left unchanged.
    if (file.GetRecordCount() >= VekCa2::kMaxRecords)
        return 0;
    // Decoding comes before InsertRecord, so a payload that is refused leaves no blank record
    // behind.
    const RefPtr<VekCa2Record> record =
        text ? ct::DecodeCalRecord(View(bytes)) : ct::DecodeCa2Record(View(bytes));
    if (!record) {
        ShowRefused();
        return 0;
    }

    // The file first makes a record at the index. That record is then fetched back and the decoded
    // contents are assigned to it, so the file keeps its own object.
    file.InsertRecord(static_cast<int16_t>(index));
    const RefPtr<VekCa2Record> inserted = file.GetCa2Record(index);
    if (!inserted)
        return 0;
    *inserted = *record;

    QTreeWidgetItem* item = NewRecordItem(index);
    for (int g = 0; g < inserted->GetGuideWaveCount(); ++g)
        item->addChild(NewGuideWaveItem(g));
    // The row under the root is the record index: a record inserted at index 2 becomes child 2,
    // and the items from there on move down one row.
    m_hRootItem->insertChild(index, item);
    // Remembered for the end of a move: after the source is removed, mouseMoveEvent selects this
    // item.
    SetLastInsertedItem(item);
    Relabel();
    SelectItem(item);
    return 1;
}

int CCaXTreeView::InsertDroppedGuideWave(const QMimeData* data, QTreeWidgetItem* target) {
    // Reached with no target from OnEditPaste. A drop passes its target in, because dropEvent has
    // already cleared the highlight by then.
    if (!target)
        target = m_dropHighlight.isValid() ? itemFromIndex(m_dropHighlight) : currentItem();
    const Node node = NodeOf(target);
    if (!m_pDoc || IsReadOnly() || !data ||
        (node.kind != NodeKind::Record && node.kind != NodeKind::GuideWave))
        return 0;
    if (!data->hasFormat(Mime(ct::kGuideWaveMime)))
        return 0;
    const QByteArray bytes = data->data(Mime(ct::kGuideWaveMime));

    // A guide wave dropped on its own item stays as it is (a move would otherwise remove it).
    const DragSource& drag = CurrentDrag();
    // The source counts only if the running drag began in this very tree. Otherwise from stays an
    // empty node and the no-op test below is skipped.
    const Node from = m_bDragging && drag.tree == this && drag.item.isValid()
                          ? NodeOf(itemFromIndex(drag.item))
                          : Node();
    if (from.kind == NodeKind::GuideWave &&
        ct::IsNoOpGuideWaveDrop(from.record, from.guide, KindOf(node.kind), node.record,
                                node.guide))
        return 0;

    const RefPtr<VekCa2GuideWave> dropped = ct::DecodeGuideWave(View(bytes));
    if (!dropped) {
        ShowRefused();
        return 0;
    }
    const QPointer<CCaXTreeView> self(this);
    // Holding a reference keeps the file alive through the message box, so the comparison with the
    // document's file afterwards is against a live object.
    const RefPtr<VekCa2> file = m_pDoc->GetFile();
    const RefPtr<VekCa2Record> record = file->GetCa2Record(node.record);
    if (!record)
        return 0;
    const int layers = record->GetLayerCount();
    // A record without layers is turned down before anything is added to it. The marker count in
    // the message further down is layers - 1, so 5 layers give 4 markers.
    if (layers < 1) {
        ShowMessageBox(VekLoadString(ct::kMsgRecordHasNoLayers), kMbOk | kMbIconExclamation);
        return 0;
    }

    int guide = node.guide;
    if (node.kind == NodeKind::Record) {
        // Dropping on a record appends: with 3 guide waves the new one gets index 3 and the count
        // becomes 4.
        guide = record->GetGuideWaveCount();
        // The count is stored as int16_t. Index 32766 still gives a count of 32767, while index
        // 32767 would need 32768, which does not fit.
        if (guide >= 32767)
            return 0;
        target->addChild(NewGuideWaveItem(guide));
        target->setExpanded(true);
        record->SetGuideWaveCount(static_cast<int16_t>(guide + 1));
    } else {
        // The user sees numbers from one, so guide 0 is asked about as 1. No is the default
        // button, because Yes overwrites the wave's present data.
        const int answer = ShowMessageBox(VekFormatString(ct::kMsgOverwriteGuideWave, guide + 1),
                                          kMbYesNo | kMbIconExclamation | kMbDefButton2);
        // The box ran the event loop: the window or its file may have gone meanwhile.
        if (answer != kIdYes || !self || !m_pDoc || m_pDoc->GetFile() != file ||
            guide >= record->GetGuideWaveCount())
            return 0;
    }
    const auto destination = record->GetGuideWave(static_cast<int16_t>(guide));
    if (!destination)
        return 0;
    // The wave is written before the notices appear, so these report what has been done and offer
    // no way back.
    const ct::MarkerNotice notice = ct::ApplyDroppedGuideWave(*destination, *dropped, layers);
    if (notice == ct::MarkerNotice::Fewer)
        ShowMessageBox(VekLoadString(ct::kMsgFewerMarkers), kMbOk | kMbIconExclamation);
    else if (notice == ct::MarkerNotice::More)
        ShowMessageBox(VekFormatString(ct::kMsgMoreMarkers,
                                       VekFormatCount(ct::kPhraseMarkersKept, layers - 1)),
                       kMbOk | kMbIconExclamation);
    // Still 1 when the window went during a notice: the data has already changed. Both callers
    // test the tree again themselves.
    if (!self || !m_pDoc)
        return 1;
    Relabel();
    // The item is looked up anew by its numbers, since the target pointer may not have outlived
    // the notice.
    SelectItem(GuideWaveItem(node.record, guide));
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Drag source

void CCaXTreeView::mousePressEvent(QMouseEvent* event) {
    // The drag later takes the item under this point, not the one the pointer has reached by the
    // time the drag starts.
    if (event->button() == Qt::LeftButton)
        m_ptPress = event->position().toPoint();
    QTreeWidget::mousePressEvent(event);
}

void CCaXTreeView::mouseMoveEvent(QMouseEvent* event) {
    // Dragging over the items does not select them one after another.
    if (!(event->buttons() & Qt::LeftButton)) {
        QTreeWidget::mouseMoveEvent(event);
        return;
    }
    // The distance is the sum of both axes. With a start distance of 10, a movement of 6 and 3 is
    // still a click, and 6 and 4 starts a drag.
    if ((event->position().toPoint() - m_ptPress).manhattanLength() <
            QApplication::startDragDistance() ||
        m_bDragging)
        return;
    QTreeWidgetItem* item = itemAt(m_ptPress);
    const Node node = NodeOf(item);
    if (node.kind != NodeKind::Record && node.kind != NodeKind::GuideWave)
        return;
    // No item lies at this point, so further movement with the button held finds nothing to drag.
    // It is set before the message boxes below can let more mouse events in.
    m_ptPress = QPoint(-1000000, -1000000);  // one drag per press
    if (!m_pDoc)
        return;
    // InsertDroppedRecord compares this with the drop position to detect a record dropped where it
    // already is.
    m_nDragRecord = node.record;
    std::string bytes;
    const RefPtr<VekCa2Record> record = m_pDoc->GetFile()->GetCa2Record(node.record);
    if (node.kind == NodeKind::Record) {
        // The payload is encoded now, before the drag starts, so the drop delivers the record as
        // it was at this moment.
        bytes = record ? ct::EncodeCa2Record(*record) : std::string();
        if (bytes.empty()) {
            ShowCannotOffer();
            return;
        }
        if (IsReadOnly())
            return;
    } else {
        if (IsReadOnly())
            return;
        const auto guide =
            record ? record->GetGuideWave(static_cast<int16_t>(node.guide)) : nullptr;
        bytes = guide ? ct::EncodeGuideWave(static_cast<VekCa2GuideWave&>(*guide)) : std::string();
        if (bytes.empty()) {
            ShowCannotOffer();
            return;
        }
    }
    const char* type = node.kind == NodeKind::Record ? ct::kCa2RecordMime : ct::kGuideWaveMime;
    QMimeData* data = MakeMimeData(type, bytes);

    // The drag runs from the event loop, not inside this handler: a window closed during the
    // drag is then never touched by a handler still on the stack.
    const QPointer<CCaXTreeView> self(this);
    // The timer fires later, when the item may be gone. An index that turns invalid can be tested,
    // a kept item pointer could not.
    const QPersistentModelIndex dragged(indexFromItem(item));
    QTimer::singleShot(0, this, [self, dragged, data] {
        if (!self || !dragged.isValid()) {
            // No drag has taken over the payload yet, so it has to be deleted here.
            delete data;
            return;
        }
        CCaXTreeView& tree = *self;
        auto* drag = new QDrag(&tree);
        drag->setMimeData(data);
        // Both this and m_bDragging must be set before the drag runs, because this tree's own drag
        // and drop events arrive while it is running.
        CurrentDrag() = {self, dragged};
        tree.m_bDragging = true;
        constexpr Qt::DropActions kOffered = Qt::CopyAction | Qt::MoveAction;
        Qt::DropAction action = Qt::IgnoreAction;
        if (DragRunner()) {
            action = DragRunner()(*drag, kOffered);
            // With a runner in place the window system never receives the drag, so it is released
            // here.
            drag->deleteLater();
        } else {
            // After exec the window system keeps the drag, and deletes it itself: a program in
            // another process asks for the payload only after the drop, when exec has returned.
            action = drag->exec(kOffered);
            // Dropped in another program, the answer is what that program offered while the
            // pointer was over it, not what it then took: it reads the data only after the
            // drop and may still refuse them or be told No. The source is kept, so a move into
            // another program copies and nothing is lost.
            if (action == Qt::MoveAction && !drag->target())
                action = Qt::CopyAction;
        }
        // Cleared before the test of self, because this state outlives the tree.
        CurrentDrag() = {};
        if (!self)
            return;
        tree.m_bDragging = false;
        // The index has followed the item. A record dragged from row 4 and dropped at row 1 now
        // stands in row 5, and that row is removed, not row 4.
        QTreeWidgetItem* source = dragged.isValid() ? tree.itemFromIndex(dragged) : nullptr;
        if (action == Qt::MoveAction) {
            // The source goes; the item that took its place elsewhere in this tree is chosen.
            const Node from = tree.NodeOf(source);
            if (from.kind == NodeKind::Record)
                tree.RemoveRecordItem(source);
            else if (from.kind == NodeKind::GuideWave)
                tree.RemoveGuideWaveItem(source);
            // Tested again, since the removal above may have let the tree go.
            if (self) {
                if (QTreeWidgetItem* last = tree.LastInsertedItem())
                    tree.SelectItem(last);
                // Cleared after use, so that a later move does not select this item again.
                tree.SetLastInsertedItem(nullptr);
            }
        } else if (action == Qt::IgnoreAction) {
            // A cancelled or refused drag may end without a leave event, so the highlight is taken
            // off here too.
            SetHighlight(tree, tree.m_dropHighlight, nullptr);
            if (source)
                tree.SelectItem(source);
        }
    });
}

// ---------------------------------------------------------------------------------------------
// Drop target

void CCaXTreeView::dragEnterEvent(QDragEnterEvent* event) {
    // Qt sends the enter event first and wants an answer to it as well, so it goes through the
    // same test as a movement.
    dragMoveEvent(event);
}

void CCaXTreeView::dragMoveEvent(QDragMoveEvent* event) {
    // The pointer drags one thing at a time: while a drag of this tree runs, whatever moves over
    // it is that drag.
    QTreeWidgetItem* item = itemAt(event->position().toPoint());
    const ct::Format format = FormatOf(event->mimeData());
    // Over empty space there is no item, so the kind passed to Accepts is that of a null item.
    const bool accepted =
        m_pDoc && format != ct::Format::None && ct::Accepts(format, KindOf(NodeOf(item).kind));
    const ct::Effect effect = ct::ChooseEffect(IsReadOnly(), accepted, m_bDragging,
                                               event->modifiers().testFlag(Qt::ControlModifier),
                                               event->possibleActions().testFlag(Qt::CopyAction),
                                               event->possibleActions().testFlag(Qt::MoveAction));
    // The highlight is more than display: dropEvent takes its target from it. It is therefore
    // removed whenever no effect is possible.
    SetHighlight(*this, m_dropHighlight, effect == ct::Effect::None ? nullptr : item);
    if (effect == ct::Effect::None) {
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
        return;
    }
    // The action is set before accepting, because the chosen effect may differ from the one the
    // source proposed.
    event->setDropAction(ToAction(effect));
    event->accept();
}

void CCaXTreeView::dragLeaveEvent(QDragLeaveEvent* event) {
    // A highlight left behind would also become the target of a later guide wave paste.
    SetHighlight(*this, m_dropHighlight, nullptr);
    event->accept();
}

void CCaXTreeView::dropEvent(QDropEvent* event) {
    // The effect the last movement showed decides; the highlighted item is the target.
    QTreeWidgetItem* target = m_dropHighlight.isValid() ? itemFromIndex(m_dropHighlight)
                                                        : itemAt(event->position().toPoint());
    // Cleared after the target has been read from it and before the insertion, which changes the
    // rows.
    SetHighlight(*this, m_dropHighlight, nullptr);
    const ct::Format format = FormatOf(event->mimeData());
    const bool accepted = m_pDoc && target && format != ct::Format::None &&
                          ct::Accepts(format, KindOf(NodeOf(target).kind));
    // Worked out again from the drop event's own modifiers and actions.
    const ct::Effect effect = ct::ChooseEffect(IsReadOnly(), accepted, m_bDragging,
                                               event->modifiers().testFlag(Qt::ControlModifier),
                                               event->possibleActions().testFlag(Qt::CopyAction),
                                               event->possibleActions().testFlag(Qt::MoveAction));
    if (effect == ct::Effect::None) {
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
        return;
    }
    // Copied: a message box of the insertion runs the event loop, which may end the drag's data.
    auto data = std::make_unique<QMimeData>();
    for (const char* type : {ct::kGuideWaveMime, ct::kCalRecordMime, ct::kCa2RecordMime})
        if (event->mimeData()->hasFormat(Mime(type)))
            data->setData(Mime(type), event->mimeData()->data(Mime(type)));
    const QPointer<CCaXTreeView> self(this);
    const int inserted = format == ct::Format::GuideWave
                             ? InsertDroppedGuideWave(data.get(), target)
                             : InsertDroppedRecord(data.get(), target);
    if (!self)
        return;
    // Reporting Ignore is what keeps the original: the source removes its item after a Move. A
    // declined overwrite or a refused payload therefore loses nothing.
    if (!inserted) {
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
        return;
    }
    if (m_pDoc)
        m_pDoc->MarkModified();
    // For a move, this answer makes the source tree remove its item once the drag returns. The
    // insertion is complete by then, so the data exists twice for a moment but is never absent.
    event->setDropAction(ToAction(effect));
    event->accept();
}
