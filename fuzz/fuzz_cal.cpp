// Reads a ".cal" text file from arbitrary bytes, walks what it got and writes it back.
#include <cstddef>
#include <cstdint>

#include "core/VekCal.h"
#include "core/VekStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    VekIMemStream is(data, static_cast<int32_t>(size));
    VekCal file;
    file.Read(is);
    for (int32_t i = 0; i < file.GetRecordCount(); ++i) {
        auto rec = file.GetRecord(i);
        for (int32_t j = 0; j + 1 < rec->GetLayerCount(); ++j) {
            auto a = rec->GetLayer(static_cast<int16_t>(j));
            (void)a->IsEqual(rec->GetLayer(static_cast<int16_t>(j + 1)));
        }
    }
    VekOMemStream os;
    file.Write(os);
    return 0;
}
