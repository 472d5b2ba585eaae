/*
 * Lists the inner layers beside a boundary: {1, 2} for boundary 1 of 4 layers, none for boundary 0
 * of 2.
 */
#include "jobs/MovedCalipers.h"

std::vector<int> LayersConfirmedByMovedBoundary(int boundary, int layerCount) {
    std::vector<int> layers;
    if (layerCount < 2 || boundary < 0 || boundary > layerCount - 2)
        return layers;
    if (boundary > 0)
        layers.push_back(boundary);
    if (boundary < layerCount - 2)
        layers.push_back(boundary + 1);
    return layers;
}
