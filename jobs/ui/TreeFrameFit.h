#pragma once
// The sizing that the document windows with a record tree beside another view share: the
// window's decoration around its views, and the tree column's width for the window's height.

#include <QHeaderView>
#include <QMdiSubWindow>
#include <QStyle>
#include <QTreeWidget>
#include <algorithm>

namespace treeframe {

// The window's decoration around its widget: measured once it is laid out, before that what the
// style gives a child window.
inline QSize BorderSize(const QMdiSubWindow& frame) {
    if (frame.widget() && frame.isVisible() && frame.widget()->width() > 0)
        return frame.size() - frame.widget()->size();
    const int frameWidth =
        frame.style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, &frame);
    const int titleHeight = frame.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &frame);
    return {2 * frameWidth, titleHeight + frameWidth};
}

// The tree column's width in a window of frameHeight with the border: the tree's own width, and
// room for its scroll bar when it cannot show the root and its expanded records at that height.
inline int TreeColumnWidth(const QTreeWidget& tree, const QTreeWidgetItem* root, int treeWidth,
                           int frameHeight, const QSize& border) {
    const int held = root ? 1 + (root->isExpanded() ? root->childCount() : 0) : 0;
    int rowHeight = held > 0 ? tree.sizeHintForRow(0) : 0;
    if (rowHeight <= 0)
        rowHeight = tree.fontMetrics().height() + 2;
    const int header = tree.isHeaderHidden() ? 0 : tree.header()->sizeHint().height();
    const int treeHeight = frameHeight - border.height() - 2 * tree.frameWidth() - header;
    if (std::max(0, treeHeight) / rowHeight < held)
        treeWidth += tree.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &tree) - 2;
    return treeWidth;
}

}  // namespace treeframe
