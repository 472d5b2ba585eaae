#pragma once
// Finding the gauge on USB. The gauge's USB product string carries the network address at which
// the gauge is reached over the link that runs across the cable.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// What one probe found: the number of matching devices and the product string of the last one
// whose product string could be read (NUL-terminated 8-bit text).
struct GaugeUsbInfo {
    int32_t deviceCount = 0;
    char productText[512] = {};

    void Clear();
};

// The record the gauge commands share; each clears it right before probing.
extern GaugeUsbInfo g_gaugeUsbInfo;

namespace gaugeusb {
inline constexpr unsigned kVendorId = 0x2301;
inline constexpr unsigned kProductId = 0x1000;
// Replaces /sys/bus/usb/devices, so that tests can build a device tree of their own.
inline constexpr const char* kSysfsRootVariable = "TROV_USB_SYSFS_ROOT";
inline constexpr const char* kDefaultSysfsRoot = "/sys/bus/usb/devices";

// The folder the probe walks: the environment variable when it is set and not empty.
std::string SysfsRoot();

// Walks one device folder tree (the layout of /sys/bus/usb/devices) and fills info.
void ProbeSysfs(const std::string& root, GaugeUsbInfo* info);

// The kernel gives the product string as UTF-8; the gauge text is one 8-bit character per
// UTF-16 unit (its low byte), at most 126 characters.
std::string NarrowProductString(std::string_view utf8);

// The address rule: "uTts...", "_" and the address, or "uTROV-TS_" and the address; the
// address ends before its first "/". Needs a text of at least 7 characters.
std::optional<std::string> ExtractGaugeAddress(std::string_view productText);

// True when text is a dotted IPv4 literal (the only form a gauge address may take).
bool IsIpv4Literal(const std::string& text);

// What the About box shows for a product text: model + " at " + address, or nothing.
std::optional<std::string> AboutGaugeText(std::string_view productText);
}  // namespace gaugeusb

// Probes the USB device tree and fills info. Sets the count; leaves the text as it was when
// nothing matched. Never shows a message.
void FindGaugeOnUsb(GaugeUsbInfo* info);

// What a gauge command tells the user when no address came from the probe: 9249 "uTROV-TS device
// not detected." when no gauge is attached; when one is, that it was found but its address could
// not be read, with its product string (shown as text, whatever bytes it holds).
std::string GaugeNotFoundText(int32_t deviceCount, std::string_view productText);
inline std::string GaugeNotFoundText(const GaugeUsbInfo& info) {
    return GaugeNotFoundText(info.deviceCount, info.productText);
}

// Clears g_gaugeUsbInfo, probes, and applies the address rule. Fails when no gauge with a
// usable product string is attached, or when the address is not an IPv4 literal: the address
// comes from the device and becomes a connection target.
bool FindGaugeAddress(std::string& address);
