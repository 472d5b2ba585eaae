// Reads a ".wv3" job from arbitrary bytes, walks what it got and writes it back.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/VekStream.h"
#include "core/VekWV3.h"

namespace {

// Takes the written job and keeps none of it. Every byte is still copied once, so the sanitizer
// checks each range the writer hands on, but no run grows a buffer the size of its job.
class Sink : public VekOStream {
public:
    bool AtEnd() override { return false; }
    int32_t Write(const void* buf, int32_t count) override {
        const auto* bytes = static_cast<const uint8_t*>(buf);
        for (int32_t done = 0; done < count;) {
            const int32_t n = std::min(count - done, static_cast<int32_t>(sizeof m_scratch));
            std::memcpy(m_scratch, bytes + done, static_cast<size_t>(n));
            done += n;
        }
        return std::max(count, 0);
    }

private:
    uint8_t m_scratch[64 * 1024];
};

Sink g_sink;

}  // namespace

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
    job->Write(g_sink);
    return 0;
}
