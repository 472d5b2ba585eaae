#pragma once
// The data side of the grid control (ui/CGridCtrl.h): a table whose cells hold no data of their
// own. The host sets the row count and the columns, and answers for each cell's text through
// GetData; an edited cell's text goes back to it through SetData.

#include <QAbstractTableModel>
#include <QString>
#include <functional>
#include <vector>

struct GridColumn {
    // HAlignment values.
    static constexpr int kLeft = 0;
    static constexpr int kCentre = 1;
    static constexpr int kRight = 2;

    int id = 0;  // what the grid's events name the column by
    QString text;
    int width = 64;  // pixels
    int hAlignment = kLeft;
    bool ownerDraw = false;  // the host draws the cells (CGridCtrl's OnDraw)
    QString editClassId;     // the ProgID of the cell editor; empty: the cells are read-only
};

class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // GetData(row, column id) -> the cell's text; SetData(row, column id, text).
    using GetDataFn = std::function<QString(int row, int columnId)>;
    using SetDataFn = std::function<void(int row, int columnId, const QString& text)>;

    explicit GridModel(QObject* parent = nullptr);

    void SetRowCount(int rows);
    int RowCount() const { return m_nRows; }
    // New columns are plain read-only ones with ids 0, 1, ... by index.
    void SetColumnCount(int columns);
    int ColumnCount() const { return static_cast<int>(m_columns.size()); }
    const GridColumn& Column(int index) const { return m_columns.at(static_cast<size_t>(index)); }
    void SetColumn(int index, const GridColumn& column);
    // The index of the column with that id; -1 when none has it.
    int IndexOfId(int id) const;

    void SetGetData(GetDataFn fn) { m_getData = std::move(fn); }
    void SetSetData(SetDataFn fn) { m_setData = std::move(fn); }
    // The cell's text from GetData; empty outside the table or without GetData.
    QString CellText(int row, int index) const;
    // Hands an edited text to SetData and shows the row anew.
    void CommitText(int row, int index, const QString& text);
    // Shows one row anew (its texts are asked for again).
    void UpdateRow(int row);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    int m_nRows = 0;
    std::vector<GridColumn> m_columns;
    GetDataFn m_getData;
    SetDataFn m_setData;
};
