// A moved boundary marker confirms the layers either side of it, never the first or last layer.
#include <gtest/gtest.h>

#include <vector>

#include "jobs/MovedCalipers.h"

TEST(MovedCalipers, LayersConfirmedByBoundary) {
    using V = std::vector<int>;
    struct Case {
        int boundary, layers;
        V expected;
    } cases[] = {
        {0, 4, V{1}},                                // boundary 0 of 4 layers: layer 1 only
        {1, 4, V{1, 2}},                             // boundary 1: layers 1 and 2
        {2, 4, V{2}},                                // last boundary: never the last layer
        {0, 2, V{}},                                 // two layers: neither is confirmed
        {0, 3, V{1}},    {1, 3, V{1}}, {3, 4, V{}},  // no such boundary
        {-1, 4, V{}},    {0, 1, V{}},  {0, 0, V{}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LayersConfirmedByMovedBoundary(c.boundary, c.layers), c.expected)
            << "boundary " << c.boundary << " of " << c.layers;
}
