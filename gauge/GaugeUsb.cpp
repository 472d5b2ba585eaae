/*
 * Finds the gauge by walking the USB entries in sysfs and reads its network address out of the
 * product string. FindGaugeAddress drives the path: it clears the shared record, has ProbeSysfs
 * fill in the count and text, cuts out the address, and accepts it only as an IPv4 literal. The
 * record stays filled afterwards, so that GaugeNotFoundText can tell from its count and text why
 * no address came out. AboutGaugeText reads the same kind of text but applies no IPv4 check.
 */
#include "gauge/GaugeUsb.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "core/Cp1252.h"
#include "core/VekStringTable.h"

GaugeUsbInfo g_gaugeUsbInfo;

void GaugeUsbInfo::Clear() {
    deviceCount = 0;
    std::memset(productText, 0, sizeof productText);
}

namespace gaugeusb {
namespace {

// The most a product string descriptor can hold: (255 / 2) - 1 UTF-16 units.
constexpr size_t kMaxProductChars = 126;
// Longest address the gauge commands keep (a 64-byte field).
constexpr size_t kMaxAddressChars = 63;

struct UsbDevice {
    std::vector<int> order;  // bus, then the port path: sorting gives the depth-first walk
    std::string folder;
};

// "B-P.P.P" -> {B, P, P, P}; anything else (root hubs "usbN", interfaces "B-P:C.I") -> nothing.
std::optional<std::vector<int>> ParseDeviceName(std::string_view name) {
    std::vector<int> numbers;
    // -1 means that no digit has been seen since the last separator. This is how "1-", "-1" and
    // "1-2..3" are refused.
    int value = -1;
    bool sawDash = false;
    for (char c : name) {
        if (c >= '0' && c <= '9') {
            if (value < 0)
                value = 0;
            // Tested before the multiplication, so value stays at or below 1000009 and cannot
            // overflow an int however many digits the name has.
            if (value > 100000)
                return std::nullopt;
            value = value * 10 + (c - '0');
        } else if ((c == '-' && !sawDash) || (c == '.' && sawDash)) {
            if (value < 0)
                return std::nullopt;
            sawDash = sawDash || c == '-';
            numbers.push_back(value);
            value = -1;
        } else {
            return std::nullopt;
        }
    }
    if (!sawDash || value < 0)
        return std::nullopt;
    // No separator follows the last number, so it is added here: "1-4.2" gives {1, 4, 2}.
    numbers.push_back(value);
    return numbers;
}

// Reads a small attribute file; sysfs ends each value with a line feed.
std::optional<std::string> ReadAttribute(const std::string& folder, const char* name) {
    std::ifstream in(folder + "/" + name, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string text(1024, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file shorter than the buffer sets the stream's eof and fail bits, which is normal here.
    // The count read gives the real length, and only bad() is treated as an error.
    text.resize(static_cast<size_t>(in.gcount()));
    if (in.bad())
        return std::nullopt;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

std::optional<unsigned long> ReadNumber(const std::string& folder, const char* name, int base) {
    auto text = ReadAttribute(folder, name);
    if (!text || text->empty())
        return std::nullopt;
    char* end = nullptr;
    unsigned long value = std::strtoul(text->c_str(), &end, base);
    // The whole text has to be a number: "12x" is refused rather than read as 12.
    if (end == text->c_str() || *end != '\0')
        return std::nullopt;
    return value;
}

bool IsDirectory(const std::string& path) {
    struct stat st = {};
    // stat follows symbolic links, which matters because the entries in the sysfs device folder
    // are links to the real device folders.
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<UsbDevice> ListDevices(const std::string& root) {
    std::vector<UsbDevice> devices;
    DIR* dir = ::opendir(root.c_str());
    if (!dir)
        return devices;
    while (const dirent* entry = ::readdir(dir)) {
        auto order = ParseDeviceName(entry->d_name);
        if (!order)
            continue;
        std::string folder = root + "/" + entry->d_name;
        if (!IsDirectory(folder))
            continue;
        devices.push_back({std::move(*order), std::move(folder)});
    }
    ::closedir(dir);
    // readdir promises no order. Sorting by numbers makes the last match the same on each run and
    // puts port 2 before port 10, with a device behind port 2 in between: {1,2}, {1,2,1}, {1,10}.
    std::sort(devices.begin(), devices.end(),
              [](const UsbDevice& a, const UsbDevice& b) { return a.order < b.order; });
    return devices;
}

// Appends one UTF-16 unit's low byte.
void AppendUnit(std::string& out, uint32_t unit) {
    out.push_back(static_cast<char>(unit & 0xFF));
}

}  // namespace

std::string SysfsRoot() {
    const char* root = std::getenv(kSysfsRootVariable);
    if (root && *root)
        return root;
    return kDefaultSysfsRoot;
}

std::string NarrowProductString(std::string_view utf8) {
    std::string out;
    size_t i = 0;
    // The limit counts bytes written, one for each UTF-16 unit, not the UTF-8 bytes read.
    while (i < utf8.size() && out.size() < kMaxProductChars) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        size_t length = 1;
        uint32_t code = lead;
        if (lead >= 0xF0 && lead < 0xF8) {
            length = 4;
            code = lead & 0x07;
        } else if (lead >= 0xE0) {
            length = 3;
            code = lead & 0x0F;
        } else if (lead >= 0xC0) {
            length = 2;
            code = lead & 0x1F;
        }
        if (length > 1) {
            // When a sequence is cut off by the end of the text, its lead byte is taken as a
            // character by itself and reading goes on with the next byte. A wrong continuation
            // byte below is handled the same way, so malformed input still advances by one byte
            // and the loop ends.
            if (i + length > utf8.size()) {
                length = 1;
                code = lead;
            } else {
                for (size_t k = 1; k < length; ++k) {
                    const auto next = static_cast<unsigned char>(utf8[i + k]);
                    if ((next & 0xC0) != 0x80) {
                        length = 1;
                        code = lead;
                        break;
                    }
                    code = (code << 6) | (next & 0x3F);
                }
            }
        }
        i += length;
        if (code > 0xFFFF) {
            // Two UTF-16 units: the high and the low surrogate.
            code -= 0x10000;
            // Only the low bytes of the pair are kept: U+1F527 becomes the units 0xD83D and
            // 0xDD27, so the bytes 0x3D and 0x27.
            AppendUnit(out, 0xD800 + (code >> 10));
            if (out.size() < kMaxProductChars)
                AppendUnit(out, 0xDC00 + (code & 0x3FF));
        } else {
            // U+0141 becomes the byte 0x41. U+0100 becomes a zero byte, and the text is then cut
            // there at the end.
            AppendUnit(out, code);
        }
    }
    // The text is NUL-terminated: a NUL unit ends it.
    out.resize(std::strlen(out.c_str()));
    return out;
}

void ProbeSysfs(const std::string& root, GaugeUsbInfo* info) {
    if (!info)
        return;
    // Only the count is reset. The text is written further down, after a match, so callers that
    // want no old text must clear the record first.
    info->deviceCount = 0;
    int matches = 0;
    std::string matchText;
    for (const UsbDevice& device : ListDevices(root)) {
        // Hubs are walked, not tested.
        if (ReadNumber(device.folder, "bDeviceClass", 16).value_or(0) == 0x09)
            continue;
        // An attribute that is missing or unreadable gives nullopt, which is unequal to any
        // number, so the device is skipped.
        if (ReadNumber(device.folder, "idVendor", 16) != kVendorId)
            continue;
        if (ReadNumber(device.folder, "idProduct", 16) != kProductId)
            continue;
        // An unconfigured device has an empty configuration value.
        if (ReadNumber(device.folder, "bConfigurationValue", 10).value_or(0) == 0)
            continue;
        ++matches;
        // A match without a readable product string still counts, and the text of an earlier match
        // stays. The count can thus be positive while the text is empty, a case GaugeNotFoundText
        // reports separately.
        if (auto product = ReadAttribute(device.folder, "product")) {
            matchText = NarrowProductString(*product);
        }
    }
    if (matches > 0) {
        info->deviceCount = matches;
        // NarrowProductString gives 126 bytes at most, so nothing is cut today. The bound keeps
        // the copy and its NUL inside the field should either size change.
        const size_t n = std::min(matchText.size(), sizeof info->productText - 1);
        std::memcpy(info->productText, matchText.data(), n);
        info->productText[n] = '\0';
    }
}

std::optional<std::string> ExtractGaugeAddress(std::string_view text) {
    if (text.size() < 7)
        return std::nullopt;
    std::string_view address;
    if (text.substr(0, 4) == "uTts" && text.find('_') != std::string_view::npos) {
        address = text.substr(text.find('_') + 1);
    } else if (text.substr(0, 9) == "uTROV-TS_") {
        address = text.substr(9);
    } else {
        return std::nullopt;
    }
    // Without a "/" find gives npos and the rest of the text is kept. "uTts2_ADDR/x" gives "ADDR";
    // the result may also be empty, which IsIpv4Literal refuses.
    return std::string(address.substr(0, address.find('/')));
}

bool IsIpv4Literal(const std::string& text) {
    // Four groups of three digits and three dots make 15 characters. inet_pton then insists on
    // four decimal parts and takes no host names or shortened forms.
    if (text.empty() || text.size() > 15)
        return false;
    in_addr parsed{};
    return ::inet_pton(AF_INET, text.c_str(), &parsed) == 1;
}

std::optional<std::string> AboutGaugeText(std::string_view text) {
    if (text.size() <= 6)
        return std::nullopt;
    const size_t underscore = text.find('_');
    std::string_view rest;
    bool found = false;
    if (underscore != std::string_view::npos && underscore != 0 && text.substr(0, 4) == "uTts") {
        rest = text.substr(underscore + 1);
        found = true;
    }
    if (text.substr(0, 9) == "uTROV-TS_") {
        rest = text.substr(9);
        found = true;
    }
    if (!found)
        return std::nullopt;
    rest = rest.substr(0, kMaxAddressChars);
    const std::string_view address = rest.substr(0, rest.find('/'));
    // The model is what stands before the first "_": "uTROV-TS_ADDR/x" reads "uTROV-TS at ADDR",
    // and "uTts2_ADDR" reads "uTts2 at ADDR".
    const std::string_view model =
        underscore == std::string_view::npos ? text.substr(0, 4) : text.substr(0, underscore);
    return std::string(model) + " at " + std::string(address);
}

}  // namespace gaugeusb

void FindGaugeOnUsb(GaugeUsbInfo* info) {
    gaugeusb::ProbeSysfs(gaugeusb::SysfsRoot(), info);
}

bool FindGaugeAddress(std::string& address) {
    // ProbeSysfs leaves the text alone when nothing matches, so without this the record could pair
    // a count of 0 with the text of an earlier gauge.
    g_gaugeUsbInfo.Clear();
    FindGaugeOnUsb(&g_gaugeUsbInfo);
    if (g_gaugeUsbInfo.deviceCount < 1)
        return false;
    auto found = gaugeusb::ExtractGaugeAddress(g_gaugeUsbInfo.productText);
    if (!found || !gaugeusb::IsIpv4Literal(*found))
        return false;
    // The caller's string is written only on success and keeps its old value on each failure
    // above.
    address = *found;
    return true;
}

std::string GaugeNotFoundText(int32_t deviceCount, std::string_view productText) {
    constexpr int kStrNotDetected = 9249;
    constexpr int kStrNoAddress = 9764;
    constexpr int kStrNoProductString = 9765;
    // The count is tested before the text, since the text means something only when a device was
    // found.
    if (deviceCount < 1)
        return VekLoadString(kStrNotDetected);
    if (productText.empty())
        return VekLoadString(kStrNoProductString);
    // One 8-bit character per byte, as the gauge gives it: printable as text, the rest as "?".
    std::string shown;
    for (const char ch : productText) {
        const auto c = static_cast<unsigned char>(ch);
        // 0x7F and the range 0x80 to 0x9F end up as "?" along with the control characters. The
        // result keeps one visible character for each byte, so the user can see where odd bytes
        // stood.
        if (c >= 0x20 && c < 0x7F) {
            shown += static_cast<char>(c);
        } else if (c >= 0xA0) {
            cp1252::AppendUtf8(shown, c);
        } else {
            shown += '?';
        }
    }
    return VekFormatString(kStrNoAddress, shown);
}
