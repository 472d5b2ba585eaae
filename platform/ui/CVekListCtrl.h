#pragma once
// A list whose column header shows a sort arrow in the sorted column, and the sizing of a combo
// box's drop-down list to a number of rows. The owning dialog sorts the rows itself when a column
// header is clicked (QHeaderView::sectionClicked) and then calls SetSortColumn.

#include <QHeaderView>
#include <QTreeWidget>

class QComboBox;

class CVekHeaderCtrl : public QHeaderView {
    Q_OBJECT
public:
    explicit CVekHeaderCtrl(QWidget* parent = nullptr);

    // Shows the arrow on a column; returns the previous sort column (-1 the first time).
    int SetSortColumn(int column, bool ascending);
    int GetSortColumn() const { return m_sortColumn; }
    bool IsAscending() const { return m_ascending; }

private:
    void KeepSortIndicator();

    int m_sortColumn = -1;
    bool m_ascending = true;
};

class CVekListCtrl : public QTreeWidget {
    Q_OBJECT
public:
    explicit CVekListCtrl(QWidget* parent = nullptr);

    CVekHeaderCtrl* GetHeaderCtrl() const { return m_header; }

private:
    CVekHeaderCtrl* m_header;
};

// Lets the combo box's drop-down list show the given number of rows.
void SizeListCtrlToRows(QComboBox* comboBox, unsigned rows);
