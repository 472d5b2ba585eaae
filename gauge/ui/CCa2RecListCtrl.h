#pragma once
// A list of the calibration-record manager: rows of texts with an image, sorted by a header
// click, each row knowing the index of its entry in the record list so that sorting never
// changes what a row stands for. It reports selection changes and drags to its dialog and asks
// the dialog for the colour of every cell.

#include <QPoint>
#include <QTreeWidget>
#include <functional>
#include <string>
#include <vector>

#include "gauge/CalMgrModel.h"

class CCa2RecListCtrl : public QTreeWidget {
    Q_OBJECT
public:
    // The colour of a cell: item (its entry index), column, selected.
    using ColourProvider =
        std::function<calmgr::CellColour(int entryIndex, int column, bool selected)>;

    explicit CCa2RecListCtrl(QWidget* parent = nullptr);

    void SetColumns(const QStringList& captions);
    // Column widths in hundredths of the list's width; a column is never narrower than its texts
    // as last fitted.
    void SetColumnShares(const std::vector<int>& shares);
    // Fits the columns to their header texts and the texts of the rows now in the list, in the
    // list's fonts, and makes the list no narrower than the columns together.
    void FitColumns();
    void SetColourProvider(ColourProvider provider) { m_colours = std::move(provider); }

    // Appends a row; texts are Windows-1252 bytes. image < 0 shows none.
    QTreeWidgetItem* AddRow(const calmgr::RowTexts& texts, int entryIndex, const QIcon& icon = {});
    void RemoveAll();

    static int EntryOf(const QTreeWidgetItem* item);
    // The row of an entry, or null.
    QTreeWidgetItem* FindItemByEntry(int entryIndex) const;
    // Selects and focuses only that row, without telling the dialog.
    void SelectOnly(QTreeWidgetItem* item);
    // Sorts by a column, byte for byte ascending.
    void SortByColumn(int column);
    // Sorts again by the last column clicked, if any (after the rows were filled anew).
    void Resort();

    bool IsDragging() const { return m_dragging; }
    // Ends a running drag without a drop.
    void CancelDrag();

signals:
    // The focused row changed (null: none).
    void itemSelected(QTreeWidgetItem* item);
    // A drag of the current row begins, moves, or ends (dropped: left button released; else
    // cancelled); positions are global.
    void dragBegins(QTreeWidgetItem* item, QPoint global);
    void dragMoved(QPoint global);
    void dragEnded(QPoint global, bool dropped);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void EndDrag(QPoint global, bool dropped);
    void ApplyShares();

    ColourProvider m_colours;
    std::vector<int> m_shares;
    std::vector<int> m_least;  // each column's width for its texts
    int m_leastListWidth = 0;
    QPoint m_pressPoint;
    bool m_buttonDown = false;
    bool m_dragging = false;
    bool m_silent = false;
    int m_sortColumn = -1;

    friend class CalRecCellDelegate;
};
