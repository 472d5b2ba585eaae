// The record tree's clipboard commands and its drag and drop of records and guide waves.
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMouseEvent>

#include "calibration/ui/CCaXTreeView.h"

void CCaXTreeView::OnEditCut() {}

void CCaXTreeView::OnEditCopy() {}

void CCaXTreeView::OnEditPaste() {}

bool CCaXTreeView::OnUpdateEditCopy() const {
    return false;
}

bool CCaXTreeView::OnUpdateEditPaste() const {
    return false;
}

int CCaXTreeView::CopyRecordToClipboard(QTreeWidgetItem*) {
    return 0;
}

int CCaXTreeView::CopyGuideWaveToClipboard(QTreeWidgetItem*) {
    return 0;
}

int CCaXTreeView::InsertDroppedRecord(const QMimeData*, QTreeWidgetItem*) {
    return 0;
}

int CCaXTreeView::InsertDroppedGuideWave(const QMimeData*, QTreeWidgetItem*) {
    return 0;
}

void CCaXTreeView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        m_ptPress = event->position().toPoint();
    QTreeWidget::mousePressEvent(event);
}

void CCaXTreeView::mouseMoveEvent(QMouseEvent* event) {
    // Dragging over the items does not select them one after another.
    if (event->buttons() & Qt::LeftButton)
        return;
    QTreeWidget::mouseMoveEvent(event);
}

void CCaXTreeView::dragEnterEvent(QDragEnterEvent* event) {
    event->ignore();
}

void CCaXTreeView::dragMoveEvent(QDragMoveEvent* event) {
    event->ignore();
}

void CCaXTreeView::dragLeaveEvent(QDragLeaveEvent* event) {
    m_dropHighlight = QPersistentModelIndex();
    event->accept();
}

void CCaXTreeView::dropEvent(QDropEvent* event) {
    event->ignore();
}
