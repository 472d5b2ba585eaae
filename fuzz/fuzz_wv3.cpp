// Reads a ".wv3" job from arbitrary bytes, walks what it got and writes it back; the same bytes
// read from a standard stream (the reader that parses records where they lie and keeps their
// samples in the job's memory) must make the same job.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <utility>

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
            for (int32_t i = 0; i < n; ++i)
                m_hash = (m_hash ^ m_scratch[i]) * 1099511628211ull;
            done += n;
        }
        return std::max(count, 0);
    }
    // A digest of everything written since the last call.
    uint64_t TakeHash() { return std::exchange(m_hash, kStart); }

private:
    static constexpr uint64_t kStart = 14695981039346656037ull;
    uint8_t m_scratch[64 * 1024];
    uint64_t m_hash = kStart;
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
    const uint64_t written = g_sink.TakeHash();

    std::istringstream stream(std::string(reinterpret_cast<const char*>(data), size),
                              std::ios::binary);
    RefPtr<VekWV3> fromStream(new VekWV3);
    fromStream->Read(stream);
    if (fromStream->GetRecordCount() != job->GetRecordCount() ||
        fromStream->GetReadProblem() != job->GetReadProblem())
        std::abort();
    fromStream->Write(g_sink);
    if (g_sink.TakeHash() != written)
        std::abort();
    return 0;
}
