#pragma once
// The left pane of a calibration document's window: the document's title at the top, one item per
// calibration record below it and, under each record, one item per guide wave of that record.
// Choosing an item shows its record (and guide wave) in the data view. The tree carries out the
// record-level Edit commands (Insert, Add, Delete, and Cut, Copy and Paste of records and guide
// waves), offers Insert, Add and Delete on its context menu, takes records and guide waves
// dragged onto it, and passes the marker digits to the guide-wave chart.
//
// The item of a record sits at the record's index under the top item, the item of a guide wave
// at the guide wave's index under its record: every command inserts or removes exactly the items
// of what it inserts into or erases from the file, and a relabel renumbers the texts.

#include <QPersistentModelIndex>
#include <QPointer>
#include <QTreeWidget>

#include "calibration/CaxRecordTree.h"
#include "platform/docview/CCmdTarget.h"

class CCaXDoc;
class QMenu;
class QMimeData;

class CCaXTreeView : public QTreeWidget, public CCmdTarget {
    Q_OBJECT
public:
    // The commands the tree carries out.
    enum : int {
        kEditInsert = 32789,
        kEditDelete = 32790,
        kEditAdd = 32803,
        kEditCopy = 57634,
        kEditCut = 57635,
        kEditPaste = 57637,
    };
    // The context menu's resource id.
    static constexpr int kContextMenuId = 188;

    explicit CCaXTreeView(CCaXDoc& doc, QWidget* parent = nullptr);
    ~CCaXTreeView() override;

    // Builds the items (hint code nonzero), or relabels those there are (0): every label and
    // index is renumbered, nothing is selected or expanded.
    void OnUpdate(int hintCode);
    // Builds the items, expands the first record and selects it (which shows it).
    void OnInitialUpdate();
    // Relabels the tree and shows the record and guide wave in the data view.
    void UpdateAllViews(int record, int guide);
    // The document is closing: nothing may reach it any more.
    void DetachDocument();

    // --- items ------------------------------------------------------------------------------
    QTreeWidgetItem* RootItem() const { return m_hRootItem; }
    // The item of a record, of a guide wave of a record; null when there is none.
    QTreeWidgetItem* RecordItem(int record) const;
    QTreeWidgetItem* GuideWaveItem(int record, int guide) const;
    // What an item stands for (kind None for null or an item of no other tree).
    caxtree::Node NodeOf(const QTreeWidgetItem* item) const;
    // The item standing for a node; null when there is none.
    QTreeWidgetItem* ItemOf(const caxtree::Node& node) const;
    caxtree::Node SelectedNode() const { return NodeOf(currentItem()); }
    // Makes the item the selected one (the views follow).
    void SelectItem(QTreeWidgetItem* item);
    // The record and guide wave chosen in the tree (-1: none).
    int SelectedRecord() const;
    int SelectedGuideWave() const;

    // The item most recently inserted by a paste or a drop; null when there is none or it was
    // removed since.
    QTreeWidgetItem* LastInsertedItem() const;
    void SetLastInsertedItem(QTreeWidgetItem* item);

    // The calibration data cannot be changed (the editor's read-only option).
    bool IsReadOnly() const;

    // --- commands -----------------------------------------------------------------------------
    void OnEditInsert();
    void OnEditAdd();
    void OnEditDelete();
    bool CanInsertOrAdd() const;
    bool CanDelete() const;

    // Clipboard and drag-and-drop of records and guide waves.
    void OnEditCut();
    void OnEditCopy();
    void OnEditPaste();
    bool OnUpdateEditCopy() const;  // Cut and Copy
    bool OnUpdateEditPaste() const;
    // 1 when the clipboard now holds the record or guide wave of the item, else 0.
    int CopyRecordToClipboard(QTreeWidgetItem* recordItem);
    int CopyGuideWaveToClipboard(QTreeWidgetItem* guideItem);
    // 1 when a record or guide wave of the data was inserted, else 0.
    int InsertDroppedRecord(const QMimeData* data, QTreeWidgetItem* target);
    int InsertDroppedGuideWave(const QMimeData* data, QTreeWidgetItem* target = nullptr);

    // Remove an item with its record or guide wave, without asking. A file left without records
    // gets one new empty record. The document is marked modified and the views updated.
    void RemoveRecordItem(QTreeWidgetItem* recordItem);
    void RemoveGuideWaveItem(QTreeWidgetItem* guideItem);

    // --- the context menu -------------------------------------------------------------------
    // Insert, Add and Delete with their states.
    QMenu* BuildContextMenu(QWidget* parent);
    void ShowContextMenu(const QPoint& globalPos);

    // --- size -------------------------------------------------------------------------------
    // The width the pane wants: the right edge of the widest label + 5; the height is 0.
    int WantedWidth() const;
    int WantedHeight() const { return m_cyWanted; }
    QSize sizeHint() const override;
    // The number of items the tree holds, and how many whole rows fit a pane of the given height
    // (for the window's scroll-bar allowance).
    int ItemCount() const;
    int VisibleCountAt(int height) const;

protected:
    // Shows the menu and returns the chosen action; null when none.
    virtual QAction* ExecContextMenu(QMenu& menu, const QPoint& globalPos);

    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

    // Drag source and drop target.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void OnSelChanged(QTreeWidgetItem* item);
    void Build();
    void Relabel();
    void ComputeWantedSize();
    void SetRootLabel();
    // Applies an edit's result: the items it changed, the selection, the document's modified
    // mark and the views.
    void ApplyEdit(const caxtree::EditOutcome& outcome);
    QTreeWidgetItem* NewRecordItem(int record) const;
    QTreeWidgetItem* NewGuideWaveItem(int guide) const;
    // Selects an item without running the selection's notification.
    void SetCurrentQuietly(QTreeWidgetItem* item);

    QPointer<CCaXDoc> m_pDoc;
    QTreeWidgetItem* m_hRootItem = nullptr;
    int m_cxWanted = 0;
    int m_cyWanted = 0;
    bool m_bWidthDirty = false;
    bool m_bQuietSelection = false;

    // The record whose record or guide wave is dragged from this tree (-1 while pasting).
    int m_nDragRecord = -1;
    // Set while a drag started in this tree runs.
    bool m_bDragging = false;
    // Where the left button went down, for starting a drag.
    QPoint m_ptPress;
    QPersistentModelIndex m_lastInserted;
    // The item under a drag, shown highlighted.
    QPersistentModelIndex m_dropHighlight;
};
