/*
 * Turns keys and clicks into moves of the focus cell, selection events and edits in place. The
 * focus cell is kept in m_nFocusRow and m_nFocusColumn, apart from Qt's current index, because the
 * host may park it off the table; SetCurrentCell clamps it and brings the two together. Typed
 * keys, PressKey and the editor's Tab all meet in HandleKey, which asks the host first, then
 * gridkeys::NextStep, and then moves or opens the editor. One editor at most is open, held in
 * m_pEditor, and EndEdit takes it down and hands over its text.
 */
#include "platform/grid/ui/CGridCtrl.h"

#include <QApplication>
#include <QBitmap>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include "platform/ControlRegistry.h"
#include "platform/grid/GridKeys.h"

namespace {

// Window style bits of the cell editor: a visible child that scrolls its text, and the alignments.
constexpr int kEditStyle = 0x40000000 | 0x10000000 | 0x0080;
constexpr int kEsCenter = 0x0001;
constexpr int kEsRight = 0x0002;

// Owner-drawn columns: the background as any cell, then the host draws.
class GridDelegate : public QStyledItemDelegate {
public:
    GridDelegate(CGridCtrl* grid) : QStyledItemDelegate(grid), m_pGrid(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        const GridColumn& column = m_pGrid->Model().Column(index.column());
        if (column.ownerDraw && m_pGrid->GetEvents().onDraw) {
            // Whatever pen, font or clipping the host sets must not leak into the cells painted
            // next with the same painter.
            painter->save();
            m_pGrid->GetEvents().onDraw(*painter, index.row(), column.id, option.rect);
            painter->restore();
        }
    }

private:
    CGridCtrl* m_pGrid;
};

}  // namespace

CGridCtrl::CGridCtrl(QWidget* parent) : QTableView(parent) {
    setModel(&m_model);
    setItemDelegate(new GridDelegate(this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setTabKeyNavigation(false);
    // Without tracking, Qt sends move events only while a button is held, and the host's mouseMove
    // would miss plain hovering.
    setMouseTracking(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalHeader()->hide();
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setHighlightSections(false);
    // A column is as wide as its GridColumn says, however narrow (a check column of 25 pixels).
    horizontalHeader()->setMinimumSectionSize(1);
    setStyleSheet(QStringLiteral("QTableView { gridline-color: #c0c0c0; }"));
    // The editor is a separate widget laid over its cell, so it has to be moved whenever a column
    // border moves.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] { PlaceEditor(); });
}

CGridCtrl::~CGridCtrl() {
    if (m_pEditor) {
        // Disconnected first, so that a focus loss during the deletion cannot call back into the
        // grid being destroyed. An edit still open is dropped, not committed.
        m_pEditor->disconnect(this);
        delete m_pEditor.data();
    }
}

void CGridCtrl::SetRowCount(int rows) {
    // The edited cell may vanish with the new count, so its text is dropped before the model
    // resets. The focus cell is then set again: focus row 9 becomes 4 when 5 rows remain.
    EndEdit(false);
    m_model.SetRowCount(rows);
    SetCurrentCell(m_nFocusRow, m_nFocusColumn);
}

void CGridCtrl::SetColumnCount(int columns) {
    EndEdit(false);
    m_model.SetColumnCount(columns);
    // The view does not read widths from the model; they are pushed to it here and in SetColumn.
    for (int c = 0; c < m_model.ColumnCount(); ++c)
        setColumnWidth(c, m_model.Column(c).width);
    SetCurrentCell(m_nFocusRow, m_nFocusColumn);
}

void CGridCtrl::SetColumn(int index, const GridColumn& column) {
    m_model.SetColumn(index, column);
    if (index >= 0 && index < m_model.ColumnCount())
        setColumnWidth(index, column.width);
}

void CGridCtrl::SetFocusRow(int row) {
    // Stored before the range check, so with 5 rows a put of 5 stays in m_nFocusRow while the
    // highlighted cell does not change. A row on the table also clamps the column, so an off-table
    // column has to be put after the row: column -1 followed by row 2 ends at column 0.
    m_nFocusRow = row;
    if (row >= 0 && row < m_model.RowCount())
        SetCurrentCell(row, m_nFocusColumn);
}

void CGridCtrl::SetFocusColumn(int index) {
    m_nFocusColumn = index;
    if (index >= 0 && index < m_model.ColumnCount())
        SetCurrentCell(m_nFocusRow, index);
}

// Raises no onSelect; HandleKey and mousePressEvent do that themselves, so a focus cell put by the
// host is not echoed back to it.
void CGridCtrl::SetCurrentCell(int row, int column) {
    const int rows = m_model.RowCount(), columns = m_model.ColumnCount();
    // std::clamp needs a lower bound no greater than the upper one, so an empty table leaves here
    // and the focus numbers stay as they are until there are cells.
    if (rows <= 0 || columns <= 0)
        return;
    m_nFocusRow = std::clamp(row, 0, rows - 1);
    m_nFocusColumn = std::clamp(column, 0, columns - 1);
    const QModelIndex index = m_model.index(m_nFocusRow, m_nFocusColumn);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index);
}

void CGridCtrl::PressKey(short virtualKey, short shift) {
    HandleKey(virtualKey, shift);
}

void CGridCtrl::keyPressEvent(QKeyEvent* event) {
    const short vk = gridkeys::VirtualKeyOf(event->key());
    if (vk == 0) {
        // The base class is not called, so Qt's own navigation and type-ahead search do not run; a
        // key the grid does not know goes on to the parent widget.
        event->ignore();
        return;
    }
    HandleKey(vk, gridkeys::ShiftStateOf(event->modifiers()));
    event->accept();
}

void CGridCtrl::HandleKey(short virtualKey, short shift) {
    short vk = virtualKey;
    if (m_events.keyDown)
        m_events.keyDown(vk, shift);
    if (vk == 0)
        return;
    // Taken after keyDown, so a cell the host chose there counts as the starting point, and
    // onSelect below reports only what the grid's own move changed. An arrow pressed at the
    // table's edge therefore reports nothing.
    const QModelIndex before = currentIndex();
    const gridkeys::Step step =
        gridkeys::NextStep(m_nFocusRow, m_nFocusColumn, vk, shift, m_model.RowCount(),
                           m_model.ColumnCount(), m_bTabNavigate);
    if (step.openEditor) {
        SetCurrentCell(step.row, step.column);
        OpenEditor();
        return;
    }
    if (!step.moved)
        return;
    SetCurrentCell(step.row, step.column);
    if (currentIndex() != before && m_events.onSelect)
        m_events.onSelect(m_nFocusRow, m_model.Column(m_nFocusColumn).id);
}

bool CGridCtrl::OpenEditor() {
    if (m_pEditor)
        return true;
    const int row = m_nFocusRow, column = m_nFocusColumn;
    if (row < 0 || row >= m_model.RowCount() || column < 0 || column >= m_model.ColumnCount())
        return false;
    const GridColumn& header = m_model.Column(column);
    if (header.editClassId.isEmpty())
        return false;
    // The host gets a copy: it can name another editor for this one cell, or clear the name to
    // refuse the edit, and the column keeps its own. A column without an editor returned above,
    // before the host was asked.
    QString progId = header.editClassId;
    if (m_events.onEditCell)
        m_events.onEditCell(row, header.id, progId);
    if (progId.isEmpty())
        return false;
    // With the viewport as its parent the editor shares the coordinates that visualRect gives.
    QObject* control = ControlRegistry::Global().CreateControl(progId, viewport());
    auto* editor = qobject_cast<QWidget*>(control);
    if (!editor) {
        delete control;
        return false;
    }
    // The editor's events by name: the grid and the editor share no header.
    if (!connect(editor, SIGNAL(KeyDown(short&, short)), this,
                 SLOT(OnEditorKeyDown(short&, short))) ||
        !connect(editor, SIGNAL(OnNoFocus()), this, SLOT(OnEditorNoFocus()))) {
        delete editor;
        return false;
    }
    // The editor shows its text where the cell does: a window style of the column's alignment.
    if (header.hAlignment != GridColumn::kLeft) {
        const int alignment = header.hAlignment == GridColumn::kRight ? kEsRight : kEsCenter;
        editor->setProperty("WindowStyle", kEditStyle | alignment);
        // The result is not looked at, so an editor without this method still opens.
        QMetaObject::invokeMethod(editor, "RecreateControl", Qt::DirectConnection);
    }
    // The edit state is set before the editor is shown and focused, because either may raise
    // events that lead back into the grid's slots.
    m_pEditor = editor;
    m_nEditRow = row;
    m_nEditColumn = column;
    m_editCaption = m_model.CellText(row, column);
    editor->setProperty("Caption", m_editCaption);
    PlaceEditor();
    editor->show();
    editor->setFocus();
    return true;
}

void CGridCtrl::PlaceEditor() {
    if (!m_pEditor)
        return;
    m_pEditor->setGeometry(visualRect(m_model.index(m_nEditRow, m_nEditColumn)));
}

// An editor given "12" that still shows "12" closes without a call to SetData; "13" is committed.
// Enter, Tab and focus loss go straight to EndEdit and commit even an unchanged text.
void CGridCtrl::CloseEditor(bool commit) {
    if (!m_pEditor)
        return;
    EndEdit(commit && m_pEditor->property("Caption").toString() != m_editCaption);
}

void CGridCtrl::EndEdit(bool commit) {
    if (!m_pEditor)
        return;
    QWidget* editor = m_pEditor;
    // Cleared before anything else, so a nested EndEdit or PlaceEditor finds no editor and
    // returns.
    m_pEditor = nullptr;
    // From here the editor's focus loss is no commit.
    editor->disconnect(this);
    const QString text = editor->property("Caption").toString();
    // Also while a dialog has the keyboard: the focus that comes back to this window when the
    // dialog closes is the grid's, not whatever follows the editor in the window.
    const auto holds = [editor](const QWidget* w) {
        return w && (w == editor || editor->isAncestorOf(w));
    };
    if (holds(QApplication::focusWidget()) || holds(window()->focusWidget()))
        setFocus();
    editor->hide();
    // Not deleted at once, because this often runs inside a signal of the editor itself, which
    // must outlive its own handler.
    editor->deleteLater();
    // Comes last because SetData runs host code, which then finds the old editor closed and may
    // open another.
    if (commit)
        m_model.CommitText(m_nEditRow, m_nEditColumn, text);
}

void CGridCtrl::OnEditorKeyDown(short& keyCode, short shift) {
    switch (keyCode) {
        case gridkeys::kEscape:
            EndEdit(false);
            break;
        case gridkeys::kReturn:
            EndEdit(true);
            break;
        case gridkeys::kTab:
            if (!m_bTabNavigate)
                break;
            // The old editor must be closed before the move, since OpenEditor returns at once
            // while one is open. If the cell reached is read-only, no editor opens and the grid
            // keeps the focus.
            EndEdit(true);
            keyCode = 0;  // the editor types no tab
            HandleKey(gridkeys::kTab, shift);
            // Tab navigates in edit mode: typing goes on in the cell it reached.
            OpenEditor();
            break;
        default:
            break;
    }
}

void CGridCtrl::OnEditorNoFocus() {
    EndEdit(true);
}

void CGridCtrl::mousePressEvent(QMouseEvent* event) {
    const short shift = gridkeys::ShiftStateOf(event->modifiers());
    if (m_events.mouseDown)
        m_events.mouseDown(event->buttons(), shift, event->position().toPoint());
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid())
        return;
    // Taking the focus makes an open editor report its loss, which commits its text before the
    // focus cell moves.
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    SetCurrentCell(index.row(), index.column());
    // Unlike a key, a click reports the cell even when it was already the focus cell.
    if (m_events.onSelect)
        m_events.onSelect(m_nFocusRow, m_model.Column(m_nFocusColumn).id);
}

void CGridCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt sends this event in place of the second press, so without forwarding the host would miss
    // that click.
    mousePressEvent(event);
}

void CGridCtrl::mouseMoveEvent(QMouseEvent* event) {
    if (m_events.mouseMove)
        m_events.mouseMove(event->buttons(), gridkeys::ShiftStateOf(event->modifiers()),
                           event->position().toPoint());
}

// The base class did not see the press, so its release handling is kept out as well.
void CGridCtrl::mouseReleaseEvent(QMouseEvent*) {}

void CGridCtrl::scrollContentsBy(int dx, int dy) {
    QTableView::scrollContentsBy(dx, dy);
    // Placed after the base class has scrolled, so that the cell's new position is used.
    PlaceEditor();
}

void CGridCtrl::PaintPicture(QPainter& painter, const QRect& cell, const QPixmap& picture,
                             QRgb transparent) {
    if (picture.isNull() || cell.height() <= 0)
        return;
    QPixmap shown = picture;
    // The mask goes on a copy, as the caller's picture is const. MaskInColor makes exactly the
    // pixels of the given colour transparent.
    shown.setMask(picture.createMaskFromColor(QColor(transparent), Qt::MaskInColor));
    // The proportions are not kept: a 64 by 32 picture in a cell 20 pixels high is drawn 20 by 20.
    const QRect square(cell.topLeft(), QSize(cell.height(), cell.height()));
    painter.drawPixmap(square, shown);
}
