#include <gtest/gtest.h>

#include <cmath>

#include "autogauge/ParabolicPeakOffset.h"

TEST(ParabolicPeakOffset, KnownValues) {
    struct Case {
        double y0, y1, y2, offset;
    } const cases[] = {
        {1, 2, 1, 0.0},                      // symmetric peak
        {0, 0, 1, -0.5},                     // two equal values are no strict rise
        {0, 3, 2, 0.25},                     // leans right
        {2, 3, 0, -0.25},                    // leans left
        {1, 2, 3, 0.0},                      // rising
        {4, 1, 0, 0.0},                      // falling
        {2, 2, 2, 0.0},                      // flat
        {-1, -3, -2, 0.166666666666666667},  // a trough is refined as well
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ParabolicPeakOffset(c.y0, c.y1, c.y2), c.offset, 1e-12)
            << c.y0 << " " << c.y1 << " " << c.y2;
}

TEST(ParabolicPeakOffset, FindsTheVertexOfASampledParabola) {
    for (double vertex : {-0.45, -0.2, 0.0, 0.3, 0.49}) {
        const auto y = [vertex](double x) { return 5.0 - 2.0 * (x - vertex) * (x - vertex); };
        EXPECT_NEAR(ParabolicPeakOffset(y(-1), y(0), y(1)), vertex, 1e-12);
        EXPECT_NEAR(ParabolicPeakOffset(-y(-1), -y(0), -y(1)), vertex, 1e-12);
    }
    // A vertex more than half a sample away lies beside another sample: the three rise or fall.
    const auto far = [](double x) { return 5.0 - 2.0 * (x - 0.75) * (x - 0.75); };
    EXPECT_EQ(ParabolicPeakOffset(far(-1), far(0), far(1)), 0.0);
}
