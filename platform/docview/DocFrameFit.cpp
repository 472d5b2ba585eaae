/*
 * Works out the window's wanted size from measurements its caller supplies.
 */
#include "platform/docview/DocFrameFit.h"

#include <algorithm>

namespace docframe {

Fit FitCalibrationFrame(const FitViews& v) {
    Fit fit;
    int tree = v.treeWidth;
    if (v.treeNeedsScrollBar)
        tree += v.scrollBarWidth;
    tree -= 2;
    // A tree width of 0 gives -2: the column stops at 0, cxWanted keeps the -2.
    fit.treeColumn = std::max(0, tree);
    fit.cxWanted = tree + v.dataWidth + kSplitterAllowance + v.borderWidth;
    fit.cyWanted = std::max(v.treeHeight, v.dataHeight) + v.borderHeight;
    return fit;
}

}  // namespace docframe
