#pragma once
// The left pane of the log window: the log's title as the top item and one item per record,
// "number - panel", below it. Choosing a record shows it in the data view; the top item holds no
// record and is never selected.

#include <QTreeWidget>

class CLoXDoc;

class CLoXTreeView : public QTreeWidget {
    Q_OBJECT
public:
    explicit CLoXTreeView(CLoXDoc& doc, QWidget* parent = nullptr);
    ~CLoXTreeView() override;

    // Builds the items, expands the top item and selects the first record (which shows it).
    // Called once: a log's records never change.
    void OnInitialUpdate();

    // The label of a record's item: its number counted from 1 and its panel name.
    static QString RecordLabel(int record, const char* panel);

    QTreeWidgetItem* RootItem() const { return m_hRootItem; }
    // The selected record; -1 when none.
    int GetSelectedRecord() const;
    // Selects a record's item; false when the record has none.
    bool SelectRecord(int record);

    int WantedWidth() const { return m_cxWanted; }
    int WantedHeight() const { return m_cyWanted; }
    QSize sizeHint() const override;

signals:
    // The selection moved to a record: the data view shows it.
    void recordSelected(int record);

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;

private:
    int RecordOf(const QTreeWidgetItem* item) const;

    CLoXDoc& m_doc;
    QTreeWidgetItem* m_hRootItem = nullptr;
    QTreeWidgetItem* m_pCurItem = nullptr;
    bool m_bInSelection = false;
    int m_cxWanted = 0;
    int m_cyWanted = 0;
};
