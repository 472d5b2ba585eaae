// Takes arbitrary bytes as a clipboard or drop payload of each calibration format, as a record
// tree does when another program offers them, and lays a guide wave that was taken into records
// of every layer count as a drop would.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/CalTransfer.h"

namespace ct = caltransfer;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    ct::DecodeError error = ct::DecodeError::None;

    ct::DecodeCa2Record(bytes, &error);
    ct::DecodeCalRecord(bytes, &error);

    const RefPtr<VekCa2GuideWave> guide = ct::DecodeGuideWave(bytes, &error);
    if (!guide)
        return 0;
    const int32_t samples = guide->GetWave() ? guide->GetWave()->count : 0;
    // What the readers promise: samples with a usable interval, markers inside them.
    if (samples > 0 &&
        !(std::isfinite(guide->GetWave()->interval) && guide->GetWave()->interval > 0))
        std::abort();
    for (int layers : {1, 2, 5, 33}) {
        VekCa2GuideWave destination;
        ct::ApplyDroppedGuideWave(destination, *guide, layers);
        for (int32_t m = 0; m < destination.GetMarkerCount(); ++m) {
            const int32_t p = destination.GetMarkerPositionWide(m);
            if (samples > 0 && (p < 0 || p >= samples))
                std::abort();
        }
    }
    return 0;
}
