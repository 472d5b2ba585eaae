#pragma once
// The calibration-record editor: the record's header fields in three rows of two columns above
// the layer list (Layer, Name, Code, Vendor, Velocity). It knows no document: it reads and
// writes one calibration file through CCaxCtrl::DataInterface and says caxChanged() after every
// write. Record fields are written on every keystroke; a layer cell is edited in an editor laid
// over it and written when the edit ends. While the "Calibration Layer Read Only" option is set
// (or not known) nothing can be typed and no cell editor opens.

#include <QLineEdit>
#include <QTableWidget>
#include <QWidget>

#include "calibration/CCaxCtrlDataInterface.h"
#include "calibration/CaxEditCommands.h"
#include "calibration/CaxLayerRows.h"
#include "core/VekObserver.h"

class CCaxCtrl;
class QLabel;

// One of the four record fields; Tab, Enter and Down go to the next field, Shift+Tab and Up to
// the previous one, Esc puts back the text the field had when it got the focus.
class CCaxCtrlEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CCaxCtrlEdit(CCaxCtrl& owner);

    QString m_strFocusText;
    CCaxCtrlEdit* m_pPrevField = nullptr;
    CCaxCtrlEdit* m_pNextField = nullptr;

signals:
    void escapeRestored();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void MoveTo(CCaxCtrlEdit* field);
    CCaxCtrl& m_owner;
};

// The editor laid over one layer cell.
class CCaxEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CCaxEdit(QWidget* parent);

    int m_nEditRow = -1;
    int m_nEditColumn = -1;
    CaxLayerRows::Key m_lastKey = CaxLayerRows::Key::Other;

signals:
    void endEdit();
    void cancelEdit();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

// The layer list: a click makes a row current, a double click on a cell opens its editor.
class CCaxList : public QTableWidget {
    Q_OBJECT
public:
    CCaxList(CCaxCtrl& owner, int rows);

    void SelectCurrentRow();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    CCaxCtrl& m_owner;
};

class CCaxCtrl : public QWidget, public CVekObserver, public CCaxCtrlTypes {
    Q_OBJECT
public:
    static constexpr int kRowGap = 4;

    explicit CCaxCtrl(QWidget* parent = nullptr);
    ~CCaxCtrl() override;

    // Builds the fields and a layer list of the given number of rows.
    bool Create(const QString& name, int rows);
    // Binds the file and computes the wanted size; shows nothing.
    void SetDataInterface(DataInterface* di);
    DataInterface* GetDataInterface() const { return m_pData; }
    // Shows record n, or empty fields for -1. Another record forgets the layer rows' undo.
    void ShowRecord(int n);
    int CurrentRecord() const { return m_nCurRecord; }

    // Layer editing is allowed: the option is known and not read only.
    static bool IsLayerEditingAllowed();

    // --- the Edit commands --------------------------------------------------------------------
    caxedit::State EditState() const;
    bool HasTextSelection() const;
    // Copies the current layer row as text, or the selected text of the edit in use.
    void Copy();
    // The Delete key's work inside the cell editor or the active field.
    void DeleteText();
    void CutText();
    void PasteText();
    void UndoText();
    // The row operations on the current row; each refreshes the list and says caxChanged().
    void PasteRow(const QString& text);
    CaxLayerRows::InsertResult InsertRow();
    void DeleteRow();
    void UndoRow();

    // --- the layer cells ----------------------------------------------------------------------
    // Opens the cell editor over a cell (columns 1 to 4, editing allowed).
    void OnBeginCellEdit(int row, int column);
    void OnEndCellEdit();
    void OnCancelCellEdit();
    bool IsCellEditorVisible() const;

    CaxLayerRows& Rows() { return m_rows; }
    CCaxList* List() const { return m_wndList; }
    CCaxEdit* CellEditor() const { return m_wndCellEdit; }
    CCaxCtrlEdit* RecordIdEdit() const { return m_wndRecordId; }
    CCaxCtrlEdit* SerialEdit() const { return m_wndSerial; }
    CCaxCtrlEdit* GroupEdit() const { return m_wndGroup; }
    CCaxCtrlEdit* ExpirationEdit() const { return m_wndExpiration; }
    QString FileRevText() const;
    QString RecordTypeText() const;
    bool IsExpirationDateEditable() const { return m_bExpirationDateEditable; }

    QSize sizeHint() const override { return {m_cxWanted, m_cyWanted}; }
    QSize minimumSizeHint() const override { return {m_cxWanted, m_cyWanted}; }

    CCaxCtrlEdit* m_pActiveField = nullptr;
    int m_cxWanted = 0;
    int m_cyWanted = 0;
    // The read-only state last applied to the list (1 = read only).
    int m_nReadOnly = 1;

signals:
    // A record field or a layer value was written.
    void caxChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static void OnOptionsChanged(CVekObserver* observer, CVekSubject* subject, uint32_t hint);
    void ApplyReadOnly(int state);
    void Layout();
    void LayoutChildren();
    void FillLayerRows();
    void OnFieldChange(CCaxCtrlEdit* field);
    void OnExpirationDateChange();
    void OnExpirationDateKillFocus();
    bool RecordShown() const;
    QLineEdit* TextTarget() const;
    std::string StoredExpirationDate() const;

    DataInterface* m_pData = nullptr;
    int m_nCurRecord = -1;
    CaxLayerRows m_rows;
    bool m_bCreated = false;
    bool m_bExpirationDateEditable = false;
    bool m_bEnding = false;
    QString m_strSavedDate;

    QLabel* m_labels[6] = {};
    QLabel* m_wndFileRev = nullptr;
    QLabel* m_wndRecordType = nullptr;
    CCaxCtrlEdit* m_wndRecordId = nullptr;
    CCaxCtrlEdit* m_wndSerial = nullptr;
    CCaxCtrlEdit* m_wndGroup = nullptr;
    CCaxCtrlEdit* m_wndExpiration = nullptr;
    CCaxList* m_wndList = nullptr;
    CCaxEdit* m_wndCellEdit = nullptr;

    // Layout metrics (pixels): top margin T, line height H, the four column widths.
    int m_nTop = 0;
    int m_nLine = 0;
    int m_nFieldHeight = 0;
    int m_cxLeftLabel = 0;
    int m_cxLeftValue = 0;
    int m_cxRightLabel = 0;
    int m_cxRightValue = 0;
    int m_nListHeight = 0;
};
