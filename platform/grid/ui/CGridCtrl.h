#pragma once
// The grid control: a table over a GridModel whose cells are edited in place by a separately
// built editor control, created by the ProgID of the cell's column through the control registry
// and driven through its properties and events (Caption, KeyDown, OnNoFocus).
//
// Its host learns what happens through the events below. KeyDown comes before the grid's own
// navigation, so the host may move the focus cell or rewrite the key first; the grid then moves
// from the focus cell as it finds it (see gridkeys::NextStep). F2 and Enter open the editor on the
// focus cell; in the editor Escape drops the edit and Enter or the loss of the focus hands the
// text to the model's SetData.

#include <QPointer>
#include <QTableView>
#include <functional>

#include "platform/grid/GridModel.h"

class CGridCtrl : public QTableView {
    Q_OBJECT
public:
    struct Events {
        // The focus cell was chosen by a click or a key.
        std::function<void(int row, int columnId)> onSelect;
        // The editor for a cell is about to be made; progId (the column's) may be changed.
        std::function<void(int row, int columnId, QString& progId)> onEditCell;
        // A key went down in the grid; keyCode may be rewritten (0: the grid ignores the key).
        std::function<void(short& keyCode, short shift)> keyDown;
        std::function<void(Qt::MouseButtons buttons, short shift, const QPoint& pos)> mouseDown;
        std::function<void(Qt::MouseButtons buttons, short shift, const QPoint& pos)> mouseMove;
        // Draws a cell of an owner-drawn column over its background.
        std::function<void(QPainter& painter, int row, int columnId, const QRect& cell)> onDraw;
    };

    explicit CGridCtrl(QWidget* parent = nullptr);
    ~CGridCtrl() override;

    GridModel& Model() { return m_model; }
    Events& GetEvents() { return m_events; }

    // Row count and columns; a column's width follows its GridColumn.
    void SetRowCount(int rows);
    void SetColumnCount(int columns);
    void SetColumn(int index, const GridColumn& column);

    // The focus cell. A put may name a row or column just off the table (the host does so before
    // the grid's own move); it is brought back onto the table by the next move.
    int FocusRow() const { return m_nFocusRow; }
    void SetFocusRow(int row);
    int FocusColumn() const { return m_nFocusColumn; }
    void SetFocusColumn(int index);

    void UpdateRow(int row) { m_model.UpdateRow(row); }
    // Tab in the grid and in the editor moves to the next cell.
    void SetEditTabNavigate(bool on) { m_bTabNavigate = on; }

    // A key as if typed into the grid: KeyDown first, then the grid's own handling.
    void PressKey(short virtualKey, short shift = 0);
    // Opens the editor on the focus cell; false when the cell is read-only or no editor could be
    // made.
    bool OpenEditor();
    // The open editor control, or null.
    QObject* Editor() const { return m_pEditor; }
    // Closes an open editor. With commit, a text the user changed there goes to the model's
    // SetData first; a text left as the editor was given it stands for no entry of the user's and
    // is not written back over the cell.
    void CloseEditor(bool commit);

    // Draws a picture scaled into a square of the cell's height at its top left, with the colour
    // transparent left out.
    static void PaintPicture(QPainter& painter, const QRect& cell, const QPixmap& picture,
                             QRgb transparent);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private slots:
    void OnEditorKeyDown(short& keyCode, short shift);
    void OnEditorNoFocus();

private:
    void HandleKey(short virtualKey, short shift);
    void SetCurrentCell(int row, int column);
    void EndEdit(bool commit);
    void PlaceEditor();

    GridModel m_model;
    Events m_events;
    int m_nFocusRow = 0;
    int m_nFocusColumn = 0;
    bool m_bTabNavigate = false;
    QPointer<QWidget> m_pEditor;
    int m_nEditRow = -1;
    int m_nEditColumn = -1;
    // The text the open editor was given.
    QString m_editCaption;
};
