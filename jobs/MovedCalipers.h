#pragma once
// Which layers a moved layer-boundary marker confirms. Boundary i lies between layers i and
// i + 1; moving it by hand sets the confidence of both to 1.0, except that the first layer
// (before the first boundary) and the last layer (after the last) never get one.
#include <vector>

// The layers (ascending) whose confidence becomes 1.0 when boundary `boundary` of a record of
// `layerCount` layers moves; empty when the record has no such boundary.
std::vector<int> LayersConfirmedByMovedBoundary(int boundary, int layerCount);
