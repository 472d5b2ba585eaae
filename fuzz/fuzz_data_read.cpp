// Reads a sample array of either kind from arbitrary bytes and conditions what it got.
#include <cstddef>
#include <cstdint>

#include "core/Data.h"
#include "core/VekStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const bool asDouble = data[0] & 1;
    VekIMemStream is(data + 1, static_cast<int32_t>(size - 1));
    if (asDouble) {
        Data<double> d;
        if (d.Read(is) == 1 && d.count > 0) {
            d.Smooth();
            d.LowPassFilter(50.0);
            (void)d.Median();
            (void)d.RobustMean();
        }
    } else {
        Data<short> d;
        if (d.Read(is) == 1 && d.count > 0) {
            d.Smooth();
            d.LowPassFilter(50.0);
            d.RemoveOffset();
            (void)d.RobustMean();
        }
    }
    return 0;
}
