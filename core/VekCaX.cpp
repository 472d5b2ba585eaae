/*
 * Decides whether two sets of calibration data match: layer counts must agree, then serial numbers
 * settle it if both have one, otherwise the layers are compared pairwise in order.
 */
#include "core/VekCaX.h"

#include <cstring>

bool VekCalDataX::Layer::IsEqual(const Layer* other) const {
    if (!other)
        return false;
    // Velocities must match exactly, without tolerance; the short text plays no part.
    return GetVelocity() == other->GetVelocity() && std::strcmp(GetName(), other->GetName()) == 0 &&
           std::strcmp(GetCode(), other->GetCode()) == 0 &&
           std::strcmp(GetVendor(), other->GetVendor()) == 0;
}

bool VekCalDataX::IsEqual(const VekCalDataX* other) const {
    if (!other)
        return false;
    const int32_t n = GetLayerCount();
    if (n != other->GetLayerCount())
        return false;
    // Equal serial numbers match even when layer velocities differ.
    if (GetSerialNumber()[0] != '\0' && other->GetSerialNumber()[0] != '\0')
        return std::strcmp(GetSerialNumber(), other->GetSerialNumber()) == 0;
    for (int32_t i = 0; i < n; ++i) {
        const RefPtr<Layer> a = GetLayer(static_cast<int16_t>(i));
        const RefPtr<Layer> b = other->GetLayer(static_cast<int16_t>(i));
        if (!a || !a->IsEqual(b.Get()))
            return false;
    }
    return true;
}
