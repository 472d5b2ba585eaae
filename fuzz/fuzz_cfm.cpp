// Reads a ".cfm" calibration-data form file from arbitrary bytes, into an empty form and into a
// form of two samples; a form read whole must write back to bytes that read the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/CalFormFile.h"
#include "core/VekStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int32_t units = size > 0 ? data[0] & 1 : 0;
    CalFormData fresh;
    {
        VekIMemStream is(data, static_cast<int32_t>(size));
        const calform::ReadResult result = calform::Read(is, fresh, units);
        if (result == calform::ReadResult::kOk) {
            VekOMemStream os;
            if (!calform::Write(os, fresh))
                std::abort();
            VekIMemStream again(os.GetData(), os.GetLength());
            CalFormData copy;
            if (calform::Read(again, copy, units) != calform::ReadResult::kOk ||
                copy.samples.size() != fresh.samples.size() || copy.comments != fresh.comments ||
                copy.trials != fresh.trials)
                std::abort();
        }
    }
    CalFormData built;
    built.samples.resize(2);
    VekIMemStream is(data, static_cast<int32_t>(size));
    calform::Read(is, built, units);
    if (built.samples.size() != 2)
        std::abort();
    return 0;
}
