// Takes arbitrary bytes as the texts the IPQC export reads an identifier and a time stamp from:
// list items of the plant database and a record's date and time.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "jobs/IPQCPlan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const IPQCId id = ParseIPQCId(text);
    if (id.status == IPQCId::kOk && id.value == 0)
        std::abort();
    // A column of a narrow range.
    const IPQCId small = ParseIPQCId(text, 1, 32767);
    if (small.status == IPQCId::kOk && (small.value < 1 || small.value > 32767))
        std::abort();

    // The date up to the first blank, the time after it.
    const size_t blank = text.find(' ');
    const std::string_view date = text.substr(0, blank);
    const std::string_view time =
        blank == std::string_view::npos ? std::string_view() : text.substr(blank + 1);
    if (const auto stamp = ParseIPQCTimeStamp(date, time)) {
        if (stamp->month < 1 || stamp->month > 12 || stamp->day < 1 || stamp->day > 31 ||
            stamp->hour < 0 || stamp->hour > 23 || stamp->minute < 0 || stamp->minute > 59 ||
            stamp->second < 0 || stamp->second > 59)
            std::abort();
    }
    return 0;
}
