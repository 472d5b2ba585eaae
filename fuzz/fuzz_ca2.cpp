// Reads a ".ca2" file from arbitrary bytes, walks what it got and writes it back.
#include <cstddef>
#include <cstdint>

#include "core/VekCa2.h"
#include "core/VekStream.h"

// Drives one read, walk and write per input without looking at what Read returns, so the later
// steps also run on whatever a failed read left in the object.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    VekIMemStream is(data, static_cast<int32_t>(size));
    VekCa2 file;
    file.Read(is);
    for (int32_t i = 0; i < file.GetRecordCount(); ++i) {
        auto rec = file.GetRecord(i);
        auto calData = rec->GetCalData();
        (void)calData->IsEqual(calData.Get());
        for (int32_t g = 0; g < rec->GetGuideWaveCount(); ++g) {
            auto gw = rec->GetGuideWave(static_cast<int16_t>(g));
            // The position is asked for by a 16-bit index: with 40000 markers the loop ends after
            // 32766, before the cast could turn 32768 into -32768.
            for (int32_t m = 0; m < gw->GetMarkerCount() && m < 32767; ++m)
                (void)gw->GetMarkerPosition(static_cast<int16_t>(m));
        }
    }
    VekOMemStream os;
    file.Write(os);
    return 0;
}
