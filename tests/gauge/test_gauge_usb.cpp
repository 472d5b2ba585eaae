/*
 * Checks how a gauge on the USB bus is recognised and how its network address is taken from its
 * product text. The first tests feed plain strings to the text rules. The FakeSysfs tests write a
 * small device tree into a temporary folder and let ProbeSysfs turn it into a count and a text.
 * The last test joins both halves: an environment variable points FindGaugeAddress at the tree,
 * and the message for a failure is then built from g_gaugeUsbInfo. That variable and that global
 * belong to the whole process, so the variable is unset after use.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "gauge/GaugeUsb.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;
using gaugeusb::ExtractGaugeAddress;

TEST(GaugeAddressRule, ProductTexts) {
    struct Case {
        const char* text;
        std::optional<std::string> address;
    };
    // The text must start with a known prefix and have at least 7 characters; the address runs
    // from after the underscore to the next slash or the end. "uTts_12" has exactly 7 characters
    // and gives "12", since the form of the address is not checked here. An empty address means
    // that the rule applied but found nothing between the marks, while an empty optional means
    // that the text does not fit.
    const Case cases[] = {
        {"uTROV-TS_10.0.0.5/1", "10.0.0.5"},
        {"uTts_10.0.0.5", "10.0.0.5"},
        {"uTts-X_10.0.0.5/a/b", "10.0.0.5"},
        {"uTts_12", "12"},
        {"uTts_1", std::nullopt},  // 6 characters
        {"uTROV-TS_/x", ""},
        {"uTtsX9999", std::nullopt},
        {"xTts_10.0.0.5", std::nullopt},
        {"utts_10.0.0.5", std::nullopt},  // the prefix is case-sensitive
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExtractGaugeAddress(c.text), c.address) << c.text;
    }
}

TEST(GaugeAddressRule, OnlyIpv4LiteralsAreAddresses) {
    const std::map<std::string, bool> cases = {
        {"10.0.0.5", true},     {"192.168.1.254", true}, {"12", false},  {"", false},
        {"gauge.local", false}, {"10.0.0.256", false},   {"::1", false}, {"10.0.0.5 ", false},
        {"010.0.0.5", false},   {"1.2.3.4.5", false},
    };
    for (const auto& [text, ok] : cases)
        EXPECT_EQ(gaugeusb::IsIpv4Literal(text), ok) << text;
}

TEST(GaugeAboutText, ModelAndAddress) {
    struct Case {
        const char* text;
        std::optional<std::string> shown;
    };
    // The model is everything before the underscore, so "uTts07" is shown whole, and what follows
    // the slash is left out.
    const Case cases[] = {
        {"uTROV-TS_10.0.0.5/more", "uTROV-TS at 10.0.0.5"},
        {"uTts_10.1.2.3", "uTts at 10.1.2.3"},
        {"uTts07_10.1.2.3", "uTts07 at 10.1.2.3"},
        {"Other_10.1.2.3", std::nullopt},
        {"uTts_1", std::nullopt},  // 6 characters or fewer
        {"uTtsX9999", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gaugeusb::AboutGaugeText(c.text), c.shown) << c.text;
    // The address field keeps at most 63 characters before the "/" is looked for.
    const std::string longRest(70, '1');
    // The 70 digits are cut to 63 and still shown: this text does not ask for a valid IPv4
    // address.
    EXPECT_EQ(gaugeusb::AboutGaugeText("uTts_" + longRest), "uTts at " + std::string(63, '1'));
}

TEST(GaugeProductString, NarrowsToLowBytes) {
    EXPECT_EQ(gaugeusb::NarrowProductString("uTts_10.0.0.5"), "uTts_10.0.0.5");
    EXPECT_EQ(gaugeusb::NarrowProductString(""), "");
    EXPECT_EQ(gaugeusb::NarrowProductString("\xC3\xA9"), "\xE9");      // U+00E9
    EXPECT_EQ(gaugeusb::NarrowProductString("\xE2\x82\xAC"), "\xAC");  // U+20AC -> 0xAC
    // A USB string descriptor holds at most 255 bytes, 2 of them its header, which leaves room for
    // 126 characters of two bytes.
    EXPECT_EQ(gaugeusb::NarrowProductString(std::string(300, 'a')).size(), 126u);
}

// Builds a device tree shaped like /sys/bus/usb/devices.
class FakeSysfs : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running without a usable folder.
    void SetUp() override { ASSERT_TRUE(folder_.IsValid()); }

    // Writes one attribute per file, each ended by a newline as in sysfs, so the probe has to
    // strip it. An empty config leaves only the newline, as for a device that is not configured,
    // and a null productText leaves out the product file.
    void Device(const std::string& name, const std::string& vendor, const std::string& product,
                const std::string& config, const char* productText,
                const char* deviceClass = "00") {
        const fs::path dir = root_ / name;
        fs::create_directories(dir);
        Write(dir / "idVendor", vendor + "\n");
        Write(dir / "idProduct", product + "\n");
        Write(dir / "bConfigurationValue", config.empty() ? "\n" : config + "\n");
        Write(dir / "bDeviceClass", std::string(deviceClass) + "\n");
        if (productText)
            Write(dir / "product", std::string(productText) + "\n");
    }
    // This vendor, product and configuration are what the probe counts as a gauge; the tests for
    // foreign devices change one of them at a time.
    void Gauge(const std::string& name, const char* productText) {
        Device(name, "2301", "1000", "1", productText);
    }
    static void Write(const fs::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    GaugeUsbInfo Probe() {
        GaugeUsbInfo info;
        gaugeusb::ProbeSysfs(root_.string(), &info);
        return info;
    }

    // Must stay declared before root_, which is initialised from its path; members are set up in
    // the order of their declaration.
    const trovtest::TempFolder folder_{"trov-usb"};
    const fs::path root_ = folder_.Path();
};

TEST_F(FakeSysfs, NoGaugeLeavesTheTextAsItWas) {
    Device("usb1", "1d6b", "0002", "1", "EHCI Host Controller", "09");
    Device("1-1", "046d", "c52b", "1", "Receiver");
    GaugeUsbInfo info;
    // Values that a probe would not produce here show what it touches: the count is reset to 0,
    // the text is left alone.
    info.deviceCount = 7;
    std::strcpy(info.productText, "before");
    gaugeusb::ProbeSysfs(root_.string(), &info);
    EXPECT_EQ(info.deviceCount, 0);
    EXPECT_STREQ(info.productText, "before");
}

TEST_F(FakeSysfs, OneGaugeBehindAHub) {
    // Sysfs lists devices side by side whatever their depth, so the gauge on port 3 of hub 2-1 is
    // a folder next to the hub's, not inside it.
    Device("usb2", "1d6b", "0003", "1", "xHCI Host Controller", "09");
    Device("2-1", "05e3", "0610", "1", "USB2.0 Hub", "09");
    Gauge("2-1.3", "uTROV-TS_10.0.0.5/1");
    fs::create_directories(root_ / "2-1.3:1.0");  // an interface folder is not a device
    const GaugeUsbInfo info = Probe();
    EXPECT_EQ(info.deviceCount, 1);
    EXPECT_STREQ(info.productText, "uTROV-TS_10.0.0.5/1");
}

TEST_F(FakeSysfs, TwoGaugesGiveTheTextOfTheLastInWalkOrder) {
    // Depth first: 1-2 < 1-10 < 1-10.2 < 2-1 (numbers, not letters, order the ports).
    Gauge("2-1", "uTts_10.0.0.4");
    Gauge("1-10.2", "uTts_10.0.0.3");
    Gauge("1-2", "uTts_10.0.0.1");
    Gauge("1-10", "uTts_10.0.0.2");
    const GaugeUsbInfo info = Probe();
    EXPECT_EQ(info.deviceCount, 4);
    // Each gauge with a text replaces the one before. 2-1 was created first but is walked last; in
    // order of creation 1-10 would have won with 10.0.0.2.
    EXPECT_STREQ(info.productText, "uTts_10.0.0.4");
}

TEST_F(FakeSysfs, UnconfiguredOrForeignDevicesDoNotCount) {
    Device("1-1", "2301", "1000", "", "uTts_10.0.0.1");   // not configured
    Device("1-2", "2301", "1001", "1", "uTts_10.0.0.2");  // another product
    Device("1-3", "2302", "1000", "1", "uTts_10.0.0.3");  // another vendor
    Device("1-4", "2301", "1000", "0", "uTts_10.0.0.4");  // configuration 0
    EXPECT_EQ(Probe().deviceCount, 0);
}

TEST_F(FakeSysfs, AGaugeWithoutProductStringCountsWithoutText) {
    Gauge("1-1", "uTts_10.0.0.1");
    // Without a product file the gauge still counts, but the text of 1-1, walked before it, stays.
    Gauge("1-2", nullptr);
    const GaugeUsbInfo info = Probe();
    EXPECT_EQ(info.deviceCount, 2);
    EXPECT_STREQ(info.productText, "uTts_10.0.0.1");  // the last readable text
}

TEST_F(FakeSysfs, FindGaugeAddressUsesTheEnvironmentRoot) {
    struct Case {
        const char* product;
        bool found;
        const char* address;
        const char* shown;  // the failure's message: a gauge found, its address unreadable
    };
    // For a failure, shown is only a part of the message. In the row with raw bytes the control
    // character appears as "?" and the byte E9 as the UTF-8 form of U+00E9, so the message stays
    // printable.
    const Case cases[] = {
        {"uTROV-TS_10.0.0.5/1", true, "10.0.0.5", ""},
        // The rule takes "12", but it is no IPv4 literal.
        {"uTts_12", false, "", "USB product string 'uTts_12'"},
        {"uTROV-TS_/x", false, "", "USB product string 'uTROV-TS_/x'"},  // empty address
        {"uTts_evil.example.com", false, "", "USB product string 'uTts_evil.example.com'"},
        {"uTts_\x01\xE9", false, "", "USB product string 'uTts_?\xC3\xA9'"},
        {nullptr, false, "", "its USB product string could not be read"},  // no text at all
    };
    for (const Case& c : cases) {
        // The tree is built anew for each case; a gauge left over from the last one would change
        // the count and perhaps the text.
        fs::remove_all(root_);
        fs::create_directories(root_);
        Gauge("3-1", c.product);
        ASSERT_EQ(::setenv(gaugeusb::kSysfsRootVariable, root_.c_str(), 1), 0);
        std::string address = "unchanged";
        EXPECT_EQ(FindGaugeAddress(address), c.found) << (c.product ? c.product : "(none)");
        if (c.found) {
            EXPECT_EQ(address, c.address);
        } else {
            // FindGaugeAddress leaves its probe's result in the global, and the message is made
            // from that, so this must follow the call directly.
            const std::string text = GaugeNotFoundText(g_gaugeUsbInfo);
            EXPECT_NE(text.find(c.shown), std::string::npos) << text;
            // "not detected" is kept for a count of 0; here a gauge is present and only its
            // address is missing.
            EXPECT_EQ(text.find("not detected"), std::string::npos) << text;
        }
        ::unsetenv(gaugeusb::kSysfsRootVariable);
    }
    // No gauge at all: the system's own message.
    fs::remove_all(root_);
    fs::create_directories(root_);
    ASSERT_EQ(::setenv(gaugeusb::kSysfsRootVariable, root_.c_str(), 1), 0);
    std::string address;
    EXPECT_FALSE(FindGaugeAddress(address));
    EXPECT_EQ(GaugeNotFoundText(g_gaugeUsbInfo), "uTROV-TS device not detected.");
    ::unsetenv(gaugeusb::kSysfsRootVariable);
    // With the variable unset again, the root falls back to the system's own folder.
    EXPECT_EQ(gaugeusb::SysfsRoot(), gaugeusb::kDefaultSysfsRoot);
}
