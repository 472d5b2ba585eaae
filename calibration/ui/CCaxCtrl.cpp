/*
 * Shows one record of a data set as a block of fields above a table of its layers, and writes the
 * user's edits straight back into the data. Create builds the child widgets, SetDataInterface
 * attaches the data and ShowRecord fills the display, so they are needed in that order. Fields
 * write through the data interface, while layer cells go through CaxLayerRows, edited in one line
 * edit laid over the table. Changes taken into the data are announced with caxChanged. The current
 * row and the active field are shared state that decides what the Edit commands act on.
 */
#include "calibration/ui/CCaxCtrl.h"

#include <QClipboard>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QTimer>
#include <algorithm>

#include "calibration/CaxDateField.h"
#include "calibration/CaxText.h"
#include "core/CIniFile.h"
#include "core/VekStringTable.h"
#include "platform/Cp1252Text.h"
#include "settings/CCaxCtrlOptions.h"
#include "settings/COptions.h"

namespace {

enum : uint32_t {
    kStrFileRev = 9012,
    kStrRecordId = 9013,
    kStrGroup = 9014,
    kStrRecordType = 9015,
    kStrSerial = 9016,
    kStrExpiration = 9017,
    kStrLayer = 9100,
    kStrCode = 9102,
    kStrVendor = 9103,
    kStrVelocity = 9104,
    kStrName = 9148,
};

QString Text(uint32_t id) {
    return QString::fromStdString(VekLoadString(id));
}

QString Shown(const char* bytes) {
    return FromCp1252(bytes ? std::string(bytes) : std::string());
}

// Setting a line edit's text resets its cursor, selection, undo history and modified flag, so
// equal text is left alone. Showing the same record again therefore does not disturb a user who is
// typing.
void SetTextIfDifferent(QLineEdit* edit, const QString& text) {
    if (edit->text() != text)
        edit->setText(text);
}

void SetTextIfDifferent(QLabel* label, const QString& text) {
    if (label->text() != text)
        label->setText(text);
}

// Qt usually reports Shift+Tab as Key_Backtab, but it can also arrive as Key_Tab with the Shift
// modifier; both count as going back.
bool IsShiftTab(const QKeyEvent* key) {
    return key->key() == Qt::Key_Backtab ||
           (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
}

}  // namespace

// --- CCaxCtrlEdit ---------------------------------------------------------------------------

CCaxCtrlEdit::CCaxCtrlEdit(CCaxCtrl& owner) : QLineEdit(&owner), m_owner(owner) {}

// A missing or disabled target leaves the focus where it is; the callers treat the key as used all
// the same.
void CCaxCtrlEdit::MoveTo(CCaxCtrlEdit* field) {
    if (!field || !field->isEnabled())
        return;
    field->setFocus(Qt::TabFocusReason);
    field->selectAll();
}

bool CCaxCtrlEdit::event(QEvent* event) {
    // Tab walks the fields in the editor's own order, not the window's focus chain.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            MoveTo(IsShiftTab(key) ? m_pPrevField : m_pNextField);
            // The key is consumed even when no move took place, so Tab never falls through to the
            // window's focus chain.
            return true;
        }
    }
    return QLineEdit::event(event);
}

// Enter and Down go forward and Up goes back along the same links as Tab. Escape restores the text
// the field had when it received the focus.
void CCaxCtrlEdit::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Down:
            MoveTo(m_pNextField);
            return;
        case Qt::Key_Up:
            MoveTo(m_pPrevField);
            return;
        case Qt::Key_Escape:
            setText(m_strFocusText);
            // setText clears the modified flag and does not emit textEdited. The flag is therefore
            // set again by hand, and escapeRestored leads the owner to store the restored text,
            // since each keystroke had already been written to the data.
            setModified(true);
            emit escapeRestored();
            return;
        case Qt::Key_Delete:
            break;
        default:
            // Typed characters reach the field only while the layers may be edited.
            if (!event->text().isEmpty() && !CCaxCtrl::IsLayerEditingAllowed())
                return;
            break;
    }
    QLineEdit::keyPressEvent(event);
}

// Remembers the text for Escape and makes this the field of the Edit commands. The owner keeps
// that pointer after the focus leaves, so a command chosen from a menu still finds its field.
void CCaxCtrlEdit::focusInEvent(QFocusEvent* event) {
    m_strFocusText = text();
    m_owner.m_pActiveField = this;
    QLineEdit::focusInEvent(event);
}

// --- CCaxEdit -------------------------------------------------------------------------------

CCaxEdit::CCaxEdit(QWidget* parent) : QLineEdit(parent) {}

// Tab has to be caught here because QWidget::event would use it to move the focus before
// keyPressEvent saw it. The key is recorded before endEdit is emitted, since the owner reads it in
// that signal to choose the next cell.
bool CCaxEdit::event(QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            m_lastKey = IsShiftTab(key) ? CaxLayerRows::Key::ShiftTab : CaxLayerRows::Key::Tab;
            emit endEdit();
            return true;
        }
    }
    return QLineEdit::event(event);
}

void CCaxEdit::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Up:
            m_lastKey = CaxLayerRows::Key::Up;
            emit endEdit();
            return;
        case Qt::Key_Down:
            m_lastKey = CaxLayerRows::Key::Down;
            emit endEdit();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            m_lastKey = CaxLayerRows::Key::Enter;
            emit endEdit();
            return;
        // Escape emits cancelEdit instead of endEdit, so the typed text is dropped and no further
        // cell is opened.
        case Qt::Key_Escape:
            emit cancelEdit();
            return;
        default:
            m_lastKey = CaxLayerRows::Key::Other;
            QLineEdit::keyPressEvent(event);
    }
}

// Losing the focus counts as finishing the edit, with no key to lead on to another cell. The
// owner's own focus changes while it closes the editor also arrive here; its m_bEnding flag makes
// it ignore them.
void CCaxEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // A menu opening keeps the edit open; anything else taking the focus ends it.
    if (!isHidden() && event->reason() != Qt::PopupFocusReason) {
        m_lastKey = CaxLayerRows::Key::Other;
        emit endEdit();
    }
}

// --- CCaxList -------------------------------------------------------------------------------

CCaxList::CCaxList(CCaxCtrl& owner, int rows) : QTableWidget(rows, 5, &owner), m_owner(owner) {
    // The table's built-in editing is off because cells are edited in the owner's CCaxEdit. The
    // scroll bars can be off because the owner gives the list the height of all its rows.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalHeader()->hide();
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    setMouseTracking(false);
}

// Brings the visible selection in line with the current row kept in CaxLayerRows. A row of -1, or
// one past the table, shows no selection.
void CCaxList::SelectCurrentRow() {
    const int row = m_owner.Rows().m_nCurRow;
    if (row >= 0 && row < rowCount())
        selectRow(row);
    else
        clearSelection();
}

void CCaxList::mousePressEvent(QMouseEvent* event) {
    // Taking the focus first ends an open cell edit, so its text is committed before the current
    // row changes.
    setFocus(Qt::MouseFocusReason);
    // From here on EditState reports no active field, even when the click lands below the last
    // row.
    m_owner.m_pActiveField = nullptr;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid())
        return;
    m_owner.Rows().m_nCurRow = index.row();
    QTableWidget::mousePressEvent(event);
}

void CCaxList::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!CCaxCtrl::IsLayerEditingAllowed()) {
        QTableWidget::mouseDoubleClickEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid())
        return;
    // Name and the columns after it can be edited, so the row selection gives way to the cell
    // editor. A double click on the layer number just selects the row.
    if (index.column() >= CaxLayerRows::kName) {
        clearSelection();
        m_owner.Rows().m_nCurRow = -1;
        m_owner.OnBeginCellEdit(index.row(), index.column());
    } else {
        m_owner.Rows().m_nCurRow = index.row();
        selectRow(index.row());
    }
}

void CCaxList::mouseMoveEvent(QMouseEvent*) {
    // No hot tracking and no drag selection.
}

// The reference changes the current row inside CaxLayerRows itself, so the row commands follow the
// arrow keys. Both arrows stop at the ends without wrapping.
void CCaxList::keyPressEvent(QKeyEvent* event) {
    int& row = m_owner.Rows().m_nCurRow;
    if (event->key() == Qt::Key_Up) {
        // With no current row (-1), Up leaves the table unselected, whereas Down moves from -1 to
        // row 0.
        if (row > 0)
            --row;
        if (row >= 0)
            selectRow(row);
        return;
    }
    if (event->key() == Qt::Key_Down) {
        if (row < rowCount() - 1)
            ++row;
        selectRow(row);
        return;
    }
    QTableWidget::keyPressEvent(event);
}

// --- CCaxCtrl -------------------------------------------------------------------------------

CCaxCtrl::CCaxCtrl(QWidget* parent) : QWidget(parent) {
    // The setting is read once, at construction, and fixes both the state of the date field and
    // the tab order made in Create. Without options or an ini file the date cannot be edited.
    const COptions* options = COptions::GetInstance();
    m_bExpirationDateEditable =
        options && options->IniFile &&
        options->IniFile->GetValueB("CaxCtrl", "ExpirationDateEditable") == 1;
    Subscribe(CCaxCtrlOptions::Instance(), &CCaxCtrl::OnOptionsChanged);
}

CCaxCtrl::~CCaxCtrl() {
    // Matches the Subscribe in the constructor, so the options object, which is shared, does not
    // call back into a destroyed control.
    Unsubscribe(CCaxCtrlOptions::Instance(), &CCaxCtrl::OnOptionsChanged);
}

bool CCaxCtrl::IsLayerEditingAllowed() {
    const CCaxCtrlOptions* options = CCaxCtrlOptions::Instance();
    return options && options->IsLayerEditingAllowed();
}

// Builds the children once; a second call, or a row count of 0 or less, changes nothing and
// returns false. The number of table rows is fixed here, whatever the layer count of the records
// shown later.
bool CCaxCtrl::Create(const QString& name, int rows) {
    if (m_bCreated || rows <= 0)
        return false;
    setObjectName(name);
    m_rows = CaxLayerRows(rows);
    for (QLabel*& label : m_labels)
        label = new QLabel(this);
    m_wndFileRev = new QLabel(this);
    m_wndRecordType = new QLabel(this);
    m_wndRecordId = new CCaxCtrlEdit(*this);
    m_wndSerial = new CCaxCtrlEdit(*this);
    m_wndGroup = new CCaxCtrlEdit(*this);
    m_wndExpiration = new CCaxCtrlEdit(*this);
    m_wndRecordId->setObjectName(QStringLiteral("RecordId"));
    m_wndSerial->setObjectName(QStringLiteral("SerialNumber"));
    m_wndGroup->setObjectName(QStringLiteral("Group"));
    m_wndExpiration->setObjectName(QStringLiteral("ExpirationDate"));
    m_wndExpiration->setEnabled(m_bExpirationDateEditable);

    // Tab order of the fields: Record ID, Group, Serial #, then the date when it may be edited.
    m_wndRecordId->m_pNextField = m_wndGroup;
    m_wndGroup->m_pNextField = m_wndSerial;
    // The links form a closed ring. With the date locked it runs Record ID, Group, Serial #,
    // Record ID, because MoveTo would stop at a disabled field instead of skipping it.
    m_wndSerial->m_pNextField = m_bExpirationDateEditable ? m_wndExpiration : m_wndRecordId;
    m_wndExpiration->m_pNextField = m_wndRecordId;
    m_wndRecordId->m_pPrevField = m_bExpirationDateEditable ? m_wndExpiration : m_wndSerial;
    m_wndGroup->m_pPrevField = m_wndRecordId;
    m_wndSerial->m_pPrevField = m_wndGroup;
    m_wndExpiration->m_pPrevField = m_wndSerial;

    // These three fields are stored on each change. The date is left out because a half-typed date
    // is not yet a value: it is checked while typing and stored when the focus leaves, which the
    // event filter notices.
    for (CCaxCtrlEdit* field : {m_wndRecordId, m_wndSerial, m_wndGroup}) {
        connect(field, &QLineEdit::textEdited, this, [this, field] { OnFieldChange(field); });
        connect(field, &CCaxCtrlEdit::escapeRestored, this,
                [this, field] { OnFieldChange(field); });
    }
    connect(m_wndExpiration, &QLineEdit::textEdited, this, &CCaxCtrl::OnExpirationDateChange);
    m_wndExpiration->installEventFilter(this);

    m_wndList = new CCaxList(*this, rows);
    m_wndList->setObjectName(QStringLiteral("LayerList"));
    const QStringList headers = {Text(kStrLayer), Text(kStrName), Text(kStrCode), Text(kStrVendor),
                                 Text(kStrVelocity)};
    m_wndList->setHorizontalHeaderLabels(headers);
    m_wndList->horizontalHeaderItem(CaxLayerRows::kVelocity)
        ->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < CaxLayerRows::kColumns; ++c) {
            auto* item = new QTableWidgetItem;
            // The items carry no editable flag, so text reaches them through FillLayerRows and not
            // through the table's own editor.
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            if (c == CaxLayerRows::kVelocity)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_wndList->setItem(r, c, item);
        }
    m_nReadOnly = IsLayerEditingAllowed() ? 0 : 1;
    m_wndList->setShowGrid(m_nReadOnly == 0);

    m_wndCellEdit = new CCaxEdit(this);
    m_wndCellEdit->setObjectName(QStringLiteral("CellEditor"));
    m_wndCellEdit->hide();
    connect(m_wndCellEdit, &CCaxEdit::endEdit, this, &CCaxCtrl::OnEndCellEdit);
    connect(m_wndCellEdit, &CCaxEdit::cancelEdit, this, &CCaxCtrl::OnCancelCellEdit);
    // textEdited follows user input and DeleteText, not setText, so replacing the text here does
    // not call this handler again. setText clears the modified flag, and OnEndCellEdit commits
    // only a modified text, so the flag is set last.
    connect(m_wndCellEdit, &QLineEdit::textEdited, this, [this] {
        const QString text = m_wndCellEdit->text();
        const QString kept = FromCp1252(caxtext::StripTrailingCrTab(ToCp1252(text)));
        if (kept != text)
            m_wndCellEdit->setText(kept);
        m_wndCellEdit->setModified(true);
    });

    // Must be set before Layout, because LayoutChildren returns at once while the control is not
    // created.
    m_bCreated = true;
    Layout();
    return true;
}

// Works out the sizes that depend on the font, then places the children. The wanted size is reset
// to 0 here and computed again by SetDataInterface.
void CCaxCtrl::Layout() {
    QFont bold = font();
    bold.setBold(true);
    for (QLabel* label : m_labels)
        label->setFont(bold);
    const QFontMetrics fm(bold);
    m_nTop = std::max(2, fm.ascent() - fm.capHeight());
    m_nLine = fm.height() + std::max(0, fm.leading());
    // A row must hold both a label and a line edit with its frame. With a top of 3 and a line of
    // 15 the label needs 18; if the line edit asks for 22, the row is 22 high.
    m_nFieldHeight = std::max(m_nTop + m_nLine, m_wndRecordId->sizeHint().height());

    // The order matters: even entries are the left column and odd entries the right one, from top
    // to bottom. LayoutChildren places m_labels by the same rule.
    const QString texts[6] = {Text(kStrFileRev), Text(kStrRecordType), Text(kStrRecordId),
                              Text(kStrSerial),  Text(kStrGroup),      Text(kStrExpiration)};
    for (int i = 0; i < 6; ++i)
        m_labels[i]->setText(texts[i]);
    const auto widest = [&fm](std::initializer_list<QString> list) {
        int w = 0;
        for (const QString& s : list)
            w = std::max(w, fm.horizontalAdvance(s));
        return w;
    };
    m_cxLeftLabel = widest({texts[0], texts[2], texts[4]});
    m_cxLeftValue = widest({QStringLiteral("AluminumWWWWW")});
    m_cxRightLabel = widest({texts[1], texts[3], texts[5]});
    m_cxRightValue = widest({QStringLiteral("000712nnnWWWWWW"), QStringLiteral("00-MMM-0000")});

    // Qt applies these limits to text set from code too, so a stored value of 18 characters is
    // shown as its first 15.
    m_wndRecordId->setMaxLength(15);
    m_wndGroup->setMaxLength(15);
    m_wndSerial->setMaxLength(15);
    m_wndExpiration->setMaxLength(16);

    m_wndList->resizeRowsToContents();
    // Header, all rows and both frame edges together, so that no row is cut off in a list that has
    // no scroll bars.
    int height = m_wndList->horizontalHeader()->sizeHint().height() + 2 * m_wndList->frameWidth();
    for (int r = 0; r < m_wndList->rowCount(); ++r)
        height += m_wndList->rowHeight(r);
    m_nListHeight = height;
    m_cxWanted = m_cyWanted = 0;
    LayoutChildren();
}

void CCaxCtrl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayoutChildren();
}

void CCaxCtrl::LayoutChildren() {
    // A resize can arrive before Create has made the children.
    if (!m_bCreated)
        return;
    const int cx = width();
    // The free width is split into five equal gaps: at both edges and between the four columns.
    // With 600 in all and widths of 80, 120, 90 and 110, each gap is 40, and the columns start at
    // 40, 160, 320 and 450. The last one ends at 560, which leaves 40 at the right.
    const int gap = (cx - m_cxLeftLabel - m_cxLeftValue - m_cxRightLabel - m_cxRightValue) / 5;
    const int step = m_nFieldHeight + kRowGap;
    const int y[3] = {m_nTop, step, 2 * step};
    const int xLeftValue = m_cxLeftLabel + 2 * gap;
    const int xRightLabel = m_cxLeftLabel + m_cxLeftValue + 3 * gap;
    const int xRightValue = m_cxLeftLabel + m_cxLeftValue + m_cxRightLabel + 4 * gap;
    for (int row = 0; row < 3; ++row) {
        m_labels[2 * row]->setGeometry(gap, y[row], m_cxLeftLabel, m_nFieldHeight);
        m_labels[2 * row + 1]->setGeometry(xRightLabel, y[row], m_cxRightLabel, m_nFieldHeight);
    }
    m_wndFileRev->setGeometry(xLeftValue, y[0], m_cxLeftValue, m_nFieldHeight);
    m_wndRecordId->setGeometry(xLeftValue, y[1], m_cxLeftValue, m_nFieldHeight);
    m_wndGroup->setGeometry(xLeftValue, y[2], m_cxLeftValue, m_nFieldHeight);
    m_wndRecordType->setGeometry(xRightValue, y[0], m_cxRightValue, m_nFieldHeight);
    m_wndSerial->setGeometry(xRightValue, y[1], m_cxRightValue, m_nFieldHeight);
    m_wndExpiration->setGeometry(xRightValue, y[2], m_cxRightValue, m_nFieldHeight);

    m_wndList->setGeometry(0, 3 * step + m_nTop, cx, m_nListHeight);
    const QFontMetrics lfm(m_wndList->font());
    // The viewport follows the list's new size only later; its width is known from here.
    const int inner = cx - 2 * m_wndList->frameWidth();
    const int col0 = lfm.horizontalAdvance(Text(kStrLayer)) + 14;
    // What the layer and velocity columns leave is shared by name, code and vendor; the velocity
    // column then takes the remainder, including what rounding down left over. For an inner width
    // of 500 with 50 for the layer and 70 for the velocity, rest is 380, the three get 125, 125
    // and 121, and the velocity gets 500 - 421 - 3 = 76.
    const int rest = inner - col0 - (lfm.horizontalAdvance(Text(kStrVelocity)) + 14);
    const int cols[4] = {col0, static_cast<int>(rest * 0.33), static_cast<int>(rest * 0.33),
                         static_cast<int>(rest * 0.32)};
    for (int c = 0; c < 4; ++c)
        m_wndList->setColumnWidth(c, std::max(0, cols[c]));
    // In a narrow window the shares can turn negative, and a column is never given less than 0.
    m_wndList->setColumnWidth(4, std::max(0, inner - (cols[0] + cols[1] + cols[2] + cols[3]) - 3));
}

// Attaches the data and works out the wanted size, but fills no field or cell; ShowRecord does
// that. A null interface detaches the data and leaves the width to the fields alone, apart from
// the minimum for empty columns.
void CCaxCtrl::SetDataInterface(DataInterface* di) {
    m_pData = di;
    m_rows.SetDataInterface(di);
    const QFontMetrics lfm(m_wndList ? m_wndList->font() : font());
    int widest = 0;
    if (di) {
        const auto measure = [&](const std::string& bytes) {
            widest = std::max(widest, lfm.horizontalAdvance(FromCp1252(bytes)));
        };
        // The texts of all records are measured, not just those of the shown one, so the wanted
        // width stays the same while the user moves between records.
        for (int r = 0; r < di->GetRecordCount(); ++r)
            for (int l = 0; l < di->GetLayerCount(r); ++l) {
                measure(std::to_string(l + 1));
                measure(caxtext::TrimBlanks(di->GetLayerName(r, l)));
                measure(caxtext::TrimBlanks(di->GetLayerCode(r, l)));
                measure(caxtext::TrimBlanks(di->GetLayerVendor(r, l)));
                measure(caxtext::FormatFixed(di->GetLayerVelocity(r, l), 0));
            }
    }
    const int fields = 5 * m_nTop + m_cxLeftLabel + m_cxLeftValue + m_cxRightLabel + m_cxRightValue;
    // Every column is given room for the widest text found in any of them. With a widest text of
    // 60 the table asks for (60 + 12) * 5 + 1 = 361, and the larger of this and the field block
    // wins.
    m_cxWanted = std::max(fields, (widest + 12) * CaxLayerRows::kColumns + 1);
    m_cyWanted = 3 * (m_nFieldHeight + kRowGap) + m_nTop + m_nListHeight;
    updateGeometry();
}

// Guards access to the current record's data. With 3 records, 0 to 2 are shown; -1, 3 or a missing
// interface are not.
bool CCaxCtrl::RecordShown() const {
    return m_pData && m_nCurRecord >= 0 && m_nCurRecord < m_pData->GetRecordCount();
}

// A number outside the data is accepted and empties the fields. The old edit is ended before
// m_nCurRecord and the rows move on, as otherwise its text would be committed to the new record.
void CCaxCtrl::ShowRecord(int n) {
    if (!m_bCreated)
        return;
    // An edit still open belongs to the record it was opened on.
    if (IsCellEditorVisible() && n != m_nCurRecord)
        OnEndCellEdit();
    m_nCurRecord = n;
    m_rows.SetRecord(n);
    if (RecordShown()) {
        SetTextIfDifferent(m_wndFileRev,
                           QString::fromStdString(caxtext::FormatFixed(m_pData->GetFileRev(), 2)));
        SetTextIfDifferent(m_wndRecordId, Shown(m_pData->GetRecordId(n)));
        SetTextIfDifferent(m_wndGroup, Shown(m_pData->GetGroup(n)));
        SetTextIfDifferent(m_wndRecordType, QString::number(m_pData->GetRecordType(n)));
        SetTextIfDifferent(m_wndSerial, Shown(m_pData->GetSerialNumber(n)));
        SetTextIfDifferent(m_wndExpiration, QString::fromStdString(
                                                caxdate::ShownFromStored(StoredExpirationDate())));
    } else {
        for (QLabel* label : {m_wndFileRev, m_wndRecordType})
            SetTextIfDifferent(label, QString());
        for (QLineEdit* edit : {m_wndRecordId, m_wndGroup, m_wndSerial, m_wndExpiration})
            SetTextIfDifferent(edit, QString());
    }
    // Files before revision 1.0 keep no record fields worth editing.
    if (m_pData && m_pData->GetFileRev() < 1.0f)
        for (QLineEdit* edit : {m_wndRecordId, m_wndGroup, m_wndSerial, m_wndExpiration})
            edit->setEnabled(false);
    FillLayerRows();
    m_wndList->SelectCurrentRow();
}

QString CCaxCtrl::FileRevText() const {
    return m_wndFileRev ? m_wndFileRev->text() : QString();
}

QString CCaxCtrl::RecordTypeText() const {
    return m_wndRecordType ? m_wndRecordType->text() : QString();
}

// Gives an empty string both when no record is shown and when the data returns null, so the date
// functions always receive a valid string.
std::string CCaxCtrl::StoredExpirationDate() const {
    if (!RecordShown())
        return {};
    const char* stored = m_pData->GetExpirationDate(m_nCurRecord);
    return stored ? stored : "";
}

// Rewrites the cells whose text differs from the row model. It does not touch the selection, so
// callers follow it with SelectCurrentRow.
void CCaxCtrl::FillLayerRows() {
    for (int r = 0; r < m_wndList->rowCount(); ++r)
        for (int c = 0; c < CaxLayerRows::kColumns; ++c) {
            QTableWidgetItem* item = m_wndList->item(r, c);
            const QString text = FromCp1252(m_rows.CellText(r, c));
            if (item && item->text() != text)
                item->setText(text);
        }
}

void CCaxCtrl::OnFieldChange(CCaxCtrlEdit* field) {
    const std::string typed = ToCp1252(field->text());
    const std::string kept = caxtext::StripTrailingCrTab(typed);
    // The text is put back only when something was stripped, because setText moves the cursor to
    // the end, which would disturb typing in the middle of the field.
    if (kept.size() != typed.size()) {
        field->setText(FromCp1252(kept));
        field->end(false);
    }
    field->setModified(false);
    // With no record shown there is nothing to write into.
    if (!RecordShown())
        return;
    if (field == m_wndRecordId)
        m_pData->SetRecordId(m_nCurRecord, kept.c_str());
    else if (field == m_wndSerial)
        m_pData->SetSerialNumber(m_nCurRecord, kept.c_str());
    else if (field == m_wndGroup)
        m_pData->SetGroup(m_nCurRecord, kept.c_str());
    emit caxChanged();
}

// Hands the new text and the previous accepted one to the date rules, which may replace what was
// typed and select a part of it. Nothing is written to the record here.
void CCaxCtrl::OnExpirationDateChange() {
    const caxdate::ChangeResult r = caxdate::OnChange(ToCp1252(m_wndExpiration->text()),
                                                      ToCp1252(m_strSavedDate), caxdate::Today());
    m_strSavedDate = FromCp1252(r.saved);
    if (!r.replace)
        return;
    m_wndExpiration->setText(FromCp1252(r.text));
    // setSelection takes a start and a length, while the result holds a start and an end: 3 and 6
    // become a selection of 3 characters from position 3.
    m_wndExpiration->setSelection(r.selStart, r.selEnd - r.selStart);
}

void CCaxCtrl::OnExpirationDateKillFocus() {
    const caxdate::LeaveResult r =
        caxdate::OnLeave(ToCp1252(m_wndExpiration->text()), ToCp1252(m_strSavedDate),
                         StoredExpirationDate(), caxdate::Today());
    if (r.replace) {
        m_wndExpiration->setText(FromCp1252(r.text));
        m_wndExpiration->end(false);
    }
    // Returns before storing, so a date the rules send the user back to does not reach the record.
    if (r.keepFocus) {
        // The focus is on its way elsewhere; it comes back once it has arrived.
        QTimer::singleShot(0, m_wndExpiration,
                           [field = m_wndExpiration] { field->setFocus(Qt::OtherFocusReason); });
        return;
    }
    if (r.store && RecordShown()) {
        m_pData->SetExpirationDate(m_nCurRecord, r.storeText.c_str());
        emit caxChanged();
    }
}

// Follows the focus of the date field: its text on arrival becomes the saved date, and leaving
// runs the final check. A popup, such as the context menu, does not count as leaving. The events
// still go on to the field itself.
bool CCaxCtrl::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_wndExpiration) {
        if (event->type() == QEvent::FocusIn)
            m_strSavedDate = m_wndExpiration->text();
        else if (event->type() == QEvent::FocusOut &&
                 static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
            OnExpirationDateKillFocus();
    }
    return QWidget::eventFilter(watched, event);
}

// --- the layer cells ----------------------------------------------------------------------------

bool CCaxCtrl::IsCellEditorVisible() const {
    return m_wndCellEdit && !m_wndCellEdit->isHidden();
}

// Lays the cell editor over one cell and gives it the focus. Requests outside the editable columns
// or the table, or made while editing is not allowed, are ignored, so callers need not check
// first.
void CCaxCtrl::OnBeginCellEdit(int row, int column) {
    if (!m_bCreated || column < CaxLayerRows::kName || column > CaxLayerRows::kVelocity ||
        row < 0 || row >= m_wndList->rowCount() || !IsLayerEditingAllowed())
        return;
    const QModelIndex index = m_wndList->model()->index(row, column);
    QRect cell = m_wndList->visualRect(index);
    // visualRect counts from the list's viewport, but the editor is a child of this control. A
    // cell at (60, 20) in a viewport that lies at (1, 90) puts the editor at (61, 110).
    cell.moveTopLeft(m_wndList->viewport()->mapTo(this, cell.topLeft()));
    m_wndCellEdit->m_nEditRow = row;
    m_wndCellEdit->m_nEditColumn = column;
    m_wndCellEdit->setFont(m_wndList->font());
    m_wndCellEdit->setTextMargins(4, 0, 0, 0);
    m_wndCellEdit->setText(m_wndList->item(row, column)->text());
    // Starts the edit as unmodified, so leaving a cell without typing commits nothing.
    m_wndCellEdit->setModified(false);
    m_wndCellEdit->selectAll();
    m_wndCellEdit->setGeometry(cell);
    m_wndCellEdit->show();
    m_wndCellEdit->raise();
    m_wndCellEdit->setFocus(Qt::OtherFocusReason);
}

void CCaxCtrl::OnEndCellEdit() {
    // Moving the focus to the list below makes the editor lose it and emit endEdit again; the flag
    // stops that second pass from committing twice.
    if (m_bEnding || !IsCellEditorVisible())
        return;
    m_bEnding = true;
    const int r = m_wndCellEdit->m_nEditRow;
    const int c = m_wndCellEdit->m_nEditColumn;
    if (m_wndCellEdit->isModified() && m_rows.Commit(r, c, ToCp1252(m_wndCellEdit->text()))) {
        FillLayerRows();
        m_wndList->SelectCurrentRow();
        emit caxChanged();
    }
    // The key is copied before the focus moves, because focusOutEvent overwrites m_lastKey with
    // Other.
    const CaxLayerRows::Key key = m_wndCellEdit->m_lastKey;
    m_wndCellEdit->m_lastKey = CaxLayerRows::Key::Other;
    // The list takes the focus before the editor is hidden; hiding a focused widget would let Qt
    // pass the focus to some other one.
    m_wndList->setFocus(Qt::OtherFocusReason);
    m_wndCellEdit->hide();
    m_wndCellEdit->setModified(false);
    const CaxLayerRows::Cell next = CaxLayerRows::NextCell(r, c, key, m_wndList->rowCount());
    m_wndCellEdit->m_nEditRow = -1;
    m_wndCellEdit->m_nEditColumn = -1;
    m_bEnding = false;
    // The next cell is opened last, after the old position has been cleared, since OnBeginCellEdit
    // reuses the same editor and sets its own row and column. A negative row means that editing
    // stops here.
    if (next.row >= 0)
        OnBeginCellEdit(next.row, next.column);
}

void CCaxCtrl::OnCancelCellEdit() {
    if (m_bEnding || !IsCellEditorVisible())
        return;
    // The flag matters here too: the focus change below would otherwise end the edit in the usual
    // way and commit the text that is being dropped.
    m_bEnding = true;
    m_wndList->setFocus(Qt::OtherFocusReason);
    m_wndCellEdit->hide();
    m_wndCellEdit->m_lastKey = CaxLayerRows::Key::Other;
    m_wndCellEdit->m_nEditRow = -1;
    m_wndCellEdit->m_nEditColumn = -1;
    m_bEnding = false;
}

// --- read-only option -------------------------------------------------------------------------

void CCaxCtrl::OnOptionsChanged(CVekObserver* observer, CVekSubject* subject, uint32_t) {
    // The callback is static, so the control is recovered from the observer pointer. Option
    // changes that do not concern the read-only state are passed over.
    auto* self = dynamic_cast<CCaxCtrl*>(observer);
    auto* options = static_cast<CCaxCtrlOptions*>(subject);
    if (!self || !options || !(options->m_dwChanged & CCaxCtrlOptions::kReadOnlyChanged))
        return;
    self->ApplyReadOnly(options->IsLayerEditingAllowed() ? 0 : 1);
}

void CCaxCtrl::ApplyReadOnly(int state) {
    if (state == m_nReadOnly || !m_bCreated)
        return;
    m_nReadOnly = state;
    m_wndList->setShowGrid(state == 0);
    // An edit open at the moment of locking is cancelled, not committed, so no text enters the
    // data after editing was forbidden.
    if (state != 0)
        OnCancelCellEdit();
}

// --- the Edit commands
// ----------------------------------------------------------------------------

caxedit::State CCaxCtrl::EditState() const {
    // Collects what the caxedit rules need to choose a target, so that the choice itself depends
    // on plain values and not on widgets. It is taken anew for each command and holds no lasting
    // state.
    caxedit::State s;
    s.editingAllowed = IsLayerEditingAllowed();
    s.cellEditorVisible = IsCellEditorVisible();
    s.cellEditorRowSet = m_wndCellEdit && m_wndCellEdit->m_nEditRow != -1;
    s.fieldActive = m_pActiveField != nullptr;
    s.rowCurrent = m_rows.m_nCurRow >= 0;
    s.cellEditorCanUndo = m_wndCellEdit && m_wndCellEdit->isUndoAvailable();
    s.fieldCanUndo = m_pActiveField && m_pActiveField->isUndoAvailable();
    s.rowsCanUndo = m_rows.CanUndo();
    s.cellEditorHasSelection = m_wndCellEdit && m_wndCellEdit->hasSelectedText();
    s.fieldHasSelection = m_pActiveField && m_pActiveField->hasSelectedText();
    // The clipboard may have no data object at all, which counts as having no text.
    const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
    s.clipboardHasText = clip && clip->hasText();
    return s;
}

bool CCaxCtrl::HasTextSelection() const {
    return caxedit::HasTextSelection(EditState());
}

// Null means that no text field is the target at present; the text commands then do nothing.
QLineEdit* CCaxCtrl::TextTarget() const {
    switch (caxedit::TextTarget(EditState())) {
        case caxedit::Target::CellEditor:
            return m_wndCellEdit;
        case caxedit::Target::Field:
            return m_pActiveField;
        default:
            return nullptr;
    }
}

void CCaxCtrl::Copy() {
    // When the rows are the target the command ends here, even if there is no row text to copy;
    // the clipboard then keeps its content.
    if (caxedit::RowTarget(EditState()) == caxedit::Target::Rows) {
        if (const std::optional<std::string> text = m_rows.CopyText())
            QGuiApplication::clipboard()->setText(FromCp1252(*text));
        return;
    }
    if (QLineEdit* edit = TextTarget())
        edit->copy();
}

void CCaxCtrl::CutText() {
    if (QLineEdit* edit = TextTarget())
        edit->cut();
}

void CCaxCtrl::PasteText() {
    if (QLineEdit* edit = TextTarget())
        edit->paste();
}

void CCaxCtrl::UndoText() {
    if (QLineEdit* edit = TextTarget())
        edit->undo();
}

// Removes the selection, else the character after the cursor, else, at the end of the text, the
// one before it. For "abc" with the cursor at 1 this gives "ac"; with the cursor at 3, s drops to
// 2 and "ab" remains. An empty text is turned away first, so s cannot become negative.
void CCaxCtrl::DeleteText() {
    QLineEdit* edit = TextTarget();
    if (!edit || edit->text().isEmpty())
        return;
    QString text = edit->text();
    int s = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    if (edit->hasSelectedText()) {
        text.remove(s, edit->selectedText().size());
    } else if (s < text.size()) {
        text.remove(s, 1);
    } else {
        --s;
        text.remove(s, 1);
    }
    edit->setText(text);
    // setText puts the cursor at the end, so it is returned to the place of the deletion.
    edit->setCursorPosition(s);
    edit->setModified(true);
    // The edit's own change handling writes or trims the new text.
    emit edit->textEdited(text);
}

// The row model decides whether the text can be pasted; when it refuses, neither the display nor
// caxChanged is touched.
void CCaxCtrl::PasteRow(const QString& text) {
    if (!m_rows.Paste(ToCp1252(text)))
        return;
    FillLayerRows();
    m_wndList->SelectCurrentRow();
    emit caxChanged();
}

// The result goes back to the caller in every case, so a refused insertion can be told from a done
// one; the display is refreshed only for the latter.
CaxLayerRows::InsertResult CCaxCtrl::InsertRow() {
    const CaxLayerRows::InsertResult result = m_rows.InsertLayer();
    if (result == CaxLayerRows::InsertResult::Inserted) {
        FillLayerRows();
        m_wndList->SelectCurrentRow();
        emit caxChanged();
    }
    return result;
}

void CCaxCtrl::DeleteRow() {
    if (!m_rows.DeleteLayer())
        return;
    FillLayerRows();
    m_wndList->SelectCurrentRow();
    emit caxChanged();
}

// The rows are redrawn and reselected even when nothing was undone, but caxChanged is emitted only
// for a real change.
void CCaxCtrl::UndoRow() {
    const bool changed = m_rows.Undo();
    FillLayerRows();
    m_wndList->SelectCurrentRow();
    if (changed)
        emit caxChanged();
}
