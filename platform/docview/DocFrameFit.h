#pragma once
// The size a record-file document window asks for: the record tree and the data view side by
// side in a splitter, inside the window's border.

namespace docframe {

struct FitViews {
    int treeWidth = 0;  // the tree's wanted size (0 by 0 while the window has no tree)
    int treeHeight = 0;
    int dataWidth = 0;
    int dataHeight = 0;
    int borderWidth = 0;  // the window's size less its client area
    int borderHeight = 0;
    int scrollBarWidth = 0;
    bool treeNeedsScrollBar = false;  // the tree holds more items than it shows at that height
};

struct Fit {
    int cxWanted = 0;  // the window's wanted (and minimum) size
    int cyWanted = 0;
    int treeColumn = 0;  // the splitter's first column
};

// Room the splitter takes between and around its two panes.
inline constexpr int kSplitterAllowance = 10;

// The calibration window: the tree column gets room for a scroll bar when it needs one, and is
// always 2 pixels narrower than that.
Fit FitCalibrationFrame(const FitViews& views);

}  // namespace docframe
