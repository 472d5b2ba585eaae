#pragma once
// The left pane of the job window: the job's records as items under one top item, each with the
// image of its verified mark (empty circle, check mark, Autogauge results), kept in one of five
// orders. Choosing a record shows it in the wave view and the Autogauge dialog; leaving a record
// marks it verified when the settings ask for it. Keys, the context menu and double clicks reach
// the Autogauge dialog from here.
//
// The images live in the document (CWVXDoc::GetRecordImage); the tree shows them. Selection
// changes run one sequence, whatever starts them (mouse, keys, the dialog, the wave view):
// "leaving" (status 51, the automatic mark, ending a whole-job Autogauge run the user
// interrupted; a change to the top item is refused here), then "arrived" (selectionAboutToChange,
// recordSelected, status 50).

#include <QIcon>
#include <QTreeWidget>
#include <array>
#include <cstdint>
#include <vector>

#include "jobs/WaveTreeOrder.h"

class CWVXDoc;
class JobAutogaugeDialog;
class QMenu;

class CWVXTreeView : public QTreeWidget {
    Q_OBJECT
public:
    // Commands the tree carries out (the sort commands are wavetree::kSortBy...).
    static constexpr int kCmdAutogaugeRecord = 32785;
    static constexpr int kCmdAutogaugeJob = 32786;
    static constexpr int kCmdShowConfidenceList = 32787;
    static constexpr int kCmdReserved1 = 32788;
    static constexpr int kCmdReserved2 = 32799;
    static constexpr int kCmdToolsAutogauge = 32796;
    static constexpr int kCmdRemoveGuideWave = 32821;
    static constexpr int kCmdAddGuideWave = 32822;
    static constexpr int kCmdQuickAutogauge = 32834;
    static constexpr int kCmdMarkVerifiedContext = 32843;
    static constexpr int kCmdMarkVerified = 32847;
    static constexpr int kCmdEditUndo = 57643;

    // Status codes sent to the main window.
    static constexpr int kStatusRecordSelected = 50;
    static constexpr int kStatusSelectionChanging = 51;

    // The label mark of a record whose data the user changed.
    static constexpr char kModifiedMark[] = " *";

    explicit CWVXTreeView(CWVXDoc& doc, QWidget* parent = nullptr);
    ~CWVXTreeView() override;

    // Builds the items with their images, sorts them as the settings ask and selects the first
    // record of the order. Called once.
    void OnInitialUpdate();
    // The document changed or another view moved to a record: the Autogauge dialog follows the
    // wave view and the tree selects the record (its selection sequence runs).
    void OnUpdate(int recordHint);

    // Selects a record's item, brought to the top of the view when it lies out of view; false
    // when the record has none.
    bool SelectRecord(int record);
    std::vector<int32_t> GetRecordsInTreeOrder() const;
    // The record at a place of the tree's order, -1 past the end; the place of a record, -1
    // when the tree does not hold it. Neither walks the order.
    int32_t GetRecordAtRow(int row) const;
    int GetRowOfRecord(int32_t record) const;
    // Shows the document's image of the record again.
    void RefreshRecordImage(int record);
    // The selected record; -1 when none.
    int GetSelectedRecord() const;
    // Puts " *" on the selected record's label (true) or takes it off.
    void MarkItemModified(bool modified);
    // Takes " *" off every record's label that carries it.
    void ClearModifiedMarks();
    // The document's modified flag: set marks the selected record, cleared takes every mark off.
    void OnDocumentModified(bool modified);

    // Toggles the selected record's verified mark; marking moves on to the next record.
    void OnMarkAsVerified();
    // Puts the selected record back as it was at open.
    void OnEditUndo();
    bool CanUndo() const;

    void OnSortByRecord();
    void OnSortByName();
    void OnSortByRobotSensor();
    void OnSortByLocation();
    void OnSortByPlacement();
    int SortCommand() const { return m_nSortCommand; }

    // Whether the tree handles a command, and its state in menus.
    bool GetCommandState(int command, bool* enabled, bool* checked) const;
    // Carries a command out; false when the tree does not handle it.
    bool OnCommand(int command);

    // The width the pane wants: the widest label + 5.
    int WantedWidth() const { return m_cxWanted; }
    int WantedHeight() const { return m_cyWanted; }
    QSize sizeHint() const override;

    // The images 0 to 6 (job icons, empty circle, grey check, green check, red cross, yellow
    // warning); drawn here.
    static QIcon TreeIcon(int image);
    QTreeWidgetItem* RootItem() const { return m_pRootItem; }
    QTreeWidgetItem* RecordItem(int record) const;
    // The image the record's item shows; -1 when it has none.
    int ItemImage(int record) const;

    // The context menu for the selected record, with its commands' states; shown by the right
    // button.
    QMenu* BuildContextMenu(QWidget* parent);
    void ShowContextMenu(const QPoint& globalPos);

signals:
    // A record was selected (after the leaving rules): the wave view shows it.
    void recordSelected(int record);
    // Sent just before recordSelected: the chart ends any marker move of the record left.
    void selectionAboutToChange();
    // Tab: the frame moves the focus to the other view.
    void toggleViewFocus();
    // "1" to "9": the chart selects that marker and takes the focus.
    void chartChar(QChar ch);
    // Status for the main window (kStatusSelectionChanging, kStatusRecordSelected).
    void viewStatus(int code, qint64 value);

protected:
    // Shows the menu and returns the chosen action; null when none.
    virtual QAction* ExecContextMenu(QMenu& menu, const QPoint& globalPos);

    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    QItemSelectionModel::SelectionFlags selectionCommand(
        const QModelIndex& index, const QEvent* event = nullptr) const override;

private:
    int RecordOf(const QTreeWidgetItem* item) const;
    // Leaving the selected record; false when the change is refused.
    bool OnSelChanging(QTreeWidgetItem* newItem);
    void OnSelChanged(QTreeWidgetItem* newItem);
    void ShowImage(int record, int image);
    // The record item with the widest label; null when there are none.
    const QTreeWidgetItem* WidestRecordItem() const;
    // The column width an item needs, as sizing the column to its contents would give it.
    int ColumnWidthFor(const QTreeWidgetItem* item) const;
    // Sizes the column to the top item and the widest record item (at load and after a sort).
    void FitColumn(const QTreeWidgetItem* widestItem);
    // Widens the column when an item's new label needs more room.
    void WidenColumnFor(const QTreeWidgetItem* item);
    void ApplySort(int command);
    void SortChildren();
    void MarkSelectedVerified(bool rememberImage);
    JobAutogaugeDialog* Dialog() const;
    bool AutoMarkOn() const;
    bool IsLocationJob() const;

    CWVXDoc& m_doc;
    QTreeWidgetItem* m_pRootItem = nullptr;
    QTreeWidgetItem* m_pCurItem = nullptr;
    int m_cxWanted = 0;
    int m_cyWanted = 0;
    std::vector<QTreeWidgetItem*> m_items;   // by record
    std::vector<wavetree::Entry> m_entries;  // by record
    std::vector<char> m_marked;              // by record: the label ends in kModifiedMark
    bool m_bSkipAutoMark = false;
    int m_nSortCommand = wavetree::kSortByRecord;
    wavetree::SortKeys m_aSortKeys{wavetree::kKeyRecord, wavetree::kKeyEnd, wavetree::kKeyEnd,
                                   wavetree::kKeyEnd};
    int32_t m_nJobKind = 0;
    bool m_bInSelection = false;
};
