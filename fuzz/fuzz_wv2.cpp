// Reads a ".wv2" job from arbitrary bytes, walks what it got and writes it back.
#include <cstddef>
#include <cstdint>

#include "core/VekStream.h"
#include "core/VekWV2.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    VekIMemStream is(data, static_cast<int32_t>(size));
    RefPtr<VekWV2> job(new VekWV2);
    // The result is not looked at: the walk and the write below take whatever records a damaged
    // input left in the job.
    job->Read(is);
    for (int32_t i = 0; i < job->GetRecordCount(); ++i) {
        auto record = job->GetRecord(i);
        auto vars = record->GetVarTable();
        // Both lookups share this variable, which starts at 0 for each record.
        int32_t value = 0;
        vars->GetInt("done", &value);
        vars->GetInt("gaged", &value);
        for (int32_t l = 0; l < record->GetLayerCount(); ++l)
            (void)record->GetLayer(l)->GetPeakIndex();
        // A record may have no wave, so the pointer is tested before its count is read.
        if (auto wave = record->GetWave())
            (void)wave->count;
    }
    VekOMemStream out;
    job->Write(out);
    return 0;
}
