// Reads a ".csv" measurement log from arbitrary bytes, walks its records and variables and
// writes it back. The first byte chooses the separator.
#include <cstddef>
#include <cstdint>

#include "core/VekCSVLog.h"
#include "core/VekStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    VekCSVLog log((data[0] & 1) ? ';' : ',');
    VekIMemStream is(data + 1, static_cast<int32_t>(size - 1));
    log.Read(is);
    char value[64];
    for (int32_t i = 0; i < log.GetRecordCount(); ++i) {
        auto record = log.GetRecord(i);
        record->GetVarTable()->GetString("log", value, sizeof value);
        for (int32_t k = 0; k < record->GetLayerCount(); ++k)
            record->GetLayer(k)->GetConfidence();
    }
    VekOMemStream os;
    log.Write(os);
    return 0;
}
