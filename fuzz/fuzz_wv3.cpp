// Reads a ".wv3" job from arbitrary bytes, walks what it got and writes it back.
#include <cstddef>
#include <cstdint>

#include "core/VekStream.h"
#include "core/VekWV3.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    VekIMemStream is(data, static_cast<int32_t>(size));
    RefPtr<VekWV3> job(new VekWV3);
    job->Read(is);
    for (int32_t i = 0; i < job->GetRecordCount(); ++i) {
        auto record = job->GetRecord(i);
        (void)record->IsGauged();
        (void)record->IsDone();
        (void)record->GetLogFlag();
        if (auto cal = record->GetCalData())
            (void)cal->GetLayerCount();
        for (int32_t l = 0; l < record->GetLayerCount(); ++l)
            (void)record->GetLayer(l)->GetPeakIndex();
    }
    VekOMemStream out;
    job->Write(out);
    return 0;
}
