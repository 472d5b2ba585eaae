/*
 * Serves the grid's table to Qt on demand: data() sends a request for display text through
 * CellText to the host's callback, and CommitText carries an edited text the other way. Inside the
 * model a column is addressed by its index, but calls to the host carry its id, so both paths
 * translate one to the other. A change of the table's shape resets the model, while a change of
 * content only emits a signal for the cells concerned.
 */
#include "platform/grid/GridModel.h"

namespace {

Qt::Alignment AlignmentOf(int hAlignment) {
    switch (hAlignment) {
        case GridColumn::kCentre:
            return Qt::AlignHCenter | Qt::AlignVCenter;
        case GridColumn::kRight:
            return Qt::AlignRight | Qt::AlignVCenter;
        default:
            return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

}  // namespace

GridModel::GridModel(QObject* parent) : QAbstractTableModel(parent) {}

void GridModel::SetRowCount(int rows) {
    rows = std::max(rows, 0);
    if (rows == m_nRows)
        return;
    // A reset makes the attached view forget its current cell and selection, which is why
    // CGridCtrl puts its focus cell back afterwards. An unchanged count returned above and keeps
    // both.
    beginResetModel();
    m_nRows = rows;
    endResetModel();
}

void GridModel::SetColumnCount(int columns) {
    columns = std::max(columns, 0);
    if (columns == ColumnCount())
        return;
    beginResetModel();
    const int old = ColumnCount();
    m_columns.resize(static_cast<size_t>(columns));
    // Growing from 2 to 4 columns gives the new ones ids 2 and 3; columns 0 and 1 keep the ids
    // SetColumn gave them.
    for (int c = old; c < columns; ++c)
        m_columns[static_cast<size_t>(c)].id = c;
    endResetModel();
}

void GridModel::SetColumn(int index, const GridColumn& column) {
    if (index < 0 || index >= ColumnCount())
        return;
    m_columns[static_cast<size_t>(index)] = column;
    emit headerDataChanged(Qt::Horizontal, index, index);
    // Without rows the lower corner would be row -1, so only the header is announced.
    if (m_nRows > 0)
        emit dataChanged(this->index(0, index), this->index(m_nRows - 1, index));
}

int GridModel::IndexOfId(int id) const {
    for (int c = 0; c < ColumnCount(); ++c)
        if (Column(c).id == id)
            return c;
    return -1;
}

QString GridModel::CellText(int row, int index) const {
    if (row < 0 || row >= m_nRows || index < 0 || index >= ColumnCount() || !m_getData)
        return QString();
    return m_getData(row, Column(index).id);
}

void GridModel::CommitText(int row, int index, const QString& text) {
    if (row < 0 || row >= m_nRows || index < 0 || index >= ColumnCount())
        return;
    if (m_setData)
        m_setData(row, Column(index).id, text);
    // The view asks for the whole row again, so other cells the host derives from this one follow,
    // and a text the host did not take gives way to its own.
    UpdateRow(row);
}

void GridModel::UpdateRow(int row) {
    if (row < 0 || row >= m_nRows || ColumnCount() == 0)
        return;
    emit dataChanged(index(row, 0), index(row, ColumnCount() - 1));
}

int GridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_nRows;
}

int GridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount();
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return QVariant();
    // An owner-drawn cell yields an empty text, so the delegate paints just the background under
    // the host's drawing.
    if (role == Qt::DisplayRole)
        return Column(index.column()).ownerDraw ? QString() : CellText(index.row(), index.column());
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(AlignmentOf(Column(index.column()).hAlignment));
    return QVariant();
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount())
        return QVariant();
    if (role == Qt::DisplayRole)
        return Column(section).text;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(AlignmentOf(Column(section).hAlignment));
    return QVariant();
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
    // Cells are edited by the grid's own editor, never by the view's.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
