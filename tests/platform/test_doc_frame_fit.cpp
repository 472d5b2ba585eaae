// The size the calibration window asks for from its two views.
#include <gtest/gtest.h>

#include "platform/docview/DocFrameFit.h"

TEST(DocFrameFit, CalibrationWindow) {
    const struct {
        const char* name;
        docframe::FitViews views;
        int cx, cy, column;
    } cases[] = {
        // 150 + 400 + 10 + 8 less 2 for a tree without a scroll bar.
        {"tree without scroll bar", {150, 300, 400, 500, 8, 30, 17, false}, 566, 530, 148},
        {"tree needing a scroll bar", {150, 300, 400, 500, 8, 30, 17, true}, 583, 530, 165},
        {"tree taller than the view", {150, 700, 400, 500, 8, 30, 17, false}, 566, 730, 148},
        {"no sizes yet", {0, 0, 0, 0, 0, 0, 17, false}, 8, 0, 0},
    };
    for (const auto& c : cases) {
        const docframe::Fit fit = docframe::FitCalibrationFrame(c.views);
        EXPECT_EQ(fit.cxWanted, c.cx) << c.name;
        EXPECT_EQ(fit.cyWanted, c.cy) << c.name;
        EXPECT_EQ(fit.treeColumn, c.column) << c.name;
    }
}
