// The gauge's USB product string, as the kernel hands it over, through the narrowing and the
// address rules.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "gauge/GaugeUsb.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string text = gaugeusb::NarrowProductString(bytes);
    if (text.size() > 126)
        __builtin_trap();
    if (auto address = gaugeusb::ExtractGaugeAddress(text)) {
        if (address->find('/') != std::string::npos)
            __builtin_trap();
        gaugeusb::IsIpv4Literal(*address);
    }
    if (auto shown = gaugeusb::AboutGaugeText(text)) {
        if (shown->find(" at ") == std::string::npos)
            __builtin_trap();
    }
    return 0;
}
