// Reads a ".prn" measurement log from arbitrary bytes, through a standard stream or through the
// byte-stream form, then walks the records and writes the log back.
// The first byte chooses the separator (bit 0) and the reading road (bit 1).
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "core/VekLog.h"
#include "core/VekStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const char separator = (data[0] & 1) ? ';' : ',';
    VekLog::QuoteChar = '"';
    VekLog::Separator = separator;
    VekLog::LineEnd = '\n';
    VekLog::DecimalPoint = VekLog::DecimalPointFor(separator);
    const std::locale numbers = VekLog::NumberLocale(VekLog::DecimalPoint);
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    VekLog log;
    try {
        if (data[0] & 2) {
            VekIMemStream is(text.data(), static_cast<int32_t>(text.size()));
            log.Read(is);
        } else {
            std::istringstream is(text);
            is.imbue(numbers);
            log.Read(is);
        }
    } catch (bool) {
        // a character where no field can begin ends the read
    }
    float sum = 0;
    for (int32_t i = 0; i < log.GetRecordCount(); ++i) {
        auto record = log.GetRecord(i);
        for (int32_t k = 0; k < record->GetLayerCount(); ++k)
            sum += record->GetLayer(k)->GetThickness();
    }
    (void)sum;
    std::ostringstream os;
    os.imbue(numbers);
    log.Write(os);
    VekOMemStream bytes;
    log.Write(bytes);
    return 0;
}
