// The program's own first exchange with a Wayland display tells one that answers from one that
// hangs up, answers what is not Wayland or refuses the client, and leaves a display it cannot
// reach to Qt.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/WaylandProbe.h"
#include "tests/support/DisplaySockets.h"
#include "tests/support/TempFolder.h"

namespace {

// Messages as a compositor sends them: the object, the size over the opcode, the arguments.
std::string Message(uint32_t object, uint32_t opcode, const std::vector<uint32_t>& arguments,
                    const std::string& text = std::string()) {
    std::vector<uint32_t> words = {object, 0};
    words.insert(words.end(), arguments.begin(), arguments.end());
    if (!text.empty()) {
        // A string: its length with the closing zero, then its bytes padded to whole words.
        words.push_back(static_cast<uint32_t>(text.size() + 1));
        std::vector<uint32_t> padded((text.size() + 4) / 4, 0);
        std::memcpy(padded.data(), text.data(), text.size());
        words.insert(words.end(), padded.begin(), padded.end());
    }
    words[1] = static_cast<uint32_t>(words.size() * 4) << 16 | opcode;
    return std::string(reinterpret_cast<const char*>(words.data()), words.size() * 4);
}

// wl_registry.global(name, interface, version): one of the display's globals listed.
std::string Global(uint32_t name, const std::string& interface, uint32_t version) {
    std::string message = Message(2, 0, {name}, interface);
    message.append(reinterpret_cast<const char*>(&version), sizeof version);
    const uint32_t header[2] = {2, static_cast<uint32_t>(message.size()) << 16};
    message.replace(0, sizeof header, reinterpret_cast<const char*>(header), sizeof header);
    return message;
}

TEST(WaylandProbe, TellsADisplayThatAnswersFromOneThatFailsTheClient) {
    const std::string done = Message(3, 0, {7});
    const struct {
        const char* what;
        std::string answer;
        bool hangUp;
        WaylandAnswer expected;
        std::string detail;
    } cases[] = {
        {"the round trip's answer", done, false, WaylandAnswer::kAnswered, ""},
        {"an id given back before it", Message(1, 1, {3}) + done, true, WaylandAnswer::kAnswered,
         ""},
        {"the display's globals before it",
         Global(1, "wl_compositor", 6) + Global(2, "xdg_wm_base", 6) + Message(2, 1, {2}) + done,
         false, WaylandAnswer::kAnswered, ""},
        {"its globals, then a hang-up", Global(1, "wl_compositor", 6), true, WaylandAnswer::kHungUp,
         ""},
        {"nothing but a hang-up", "", true, WaylandAnswer::kHungUp, ""},
        {"half a message, then a hang-up", done.substr(0, 6), true, WaylandAnswer::kHungUp, ""},
        {"text", "HTTP/1.1 400 Bad Request\r\n\r\n", false, WaylandAnswer::kNotWayland, ""},
        {"an event of an object the client never made", Message(9, 0, {1}), false,
         WaylandAnswer::kNotWayland, ""},
        {"a message shorter than its header", std::string("\x02\0\0\0\x00\0\x04\0", 8), false,
         WaylandAnswer::kNotWayland, ""},
        {"a message longer than any", std::string("\x02\0\0\0\x00\0\xff\xff", 8), false,
         WaylandAnswer::kNotWayland, ""},
        {"the display's error", Message(1, 0, {1, 2}, "invalid object 2"), true,
         WaylandAnswer::kRefused, "invalid object 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        trovtest::TempFolder folder;
        trovtest::FakeWaylandDisplay display;
        ASSERT_TRUE(display.ListenAnswering(folder / "wayland-1", c.answer, c.hangUp));
        const WaylandProbe probe = ProbeWaylandDisplay(folder / "wayland-1");
        EXPECT_EQ(probe.answer, c.expected);
        EXPECT_EQ(probe.detail, c.detail);
        // What a client asks first: wl_display.get_registry with the client's first object, then
        // wl_display.sync with its second (a display that hangs up at once hears nothing).
        const uint32_t asked[] = {1, 12u << 16 | 1, 2, 1, 12u << 16, 3};
        if (!c.hangUp) {
            EXPECT_EQ(display.Heard(sizeof asked, std::chrono::seconds(10)),
                      std::string(reinterpret_cast<const char*>(asked), sizeof asked));
        }
    }
    // Nobody there: Qt says why it could not connect.
    trovtest::TempFolder folder;
    EXPECT_EQ(ProbeWaylandDisplay(folder / "wayland-1").answer, WaylandAnswer::kNotReached);
    EXPECT_EQ(ProbeWaylandDisplay("").answer, WaylandAnswer::kNotReached);
}

// The socket is found as the Wayland library finds it: a path as it is, a name in the runtime
// folder, the default name when none is given, and none without an absolute runtime folder.
TEST(WaylandProbe, FindsTheSocketAsTheWaylandLibraryDoes) {
    const struct {
        const char* display;
        const char* runtimeFolder;
        const char* socket;
    } cases[] = {
        {"wayland-1", "/run/user/1000", "/run/user/1000/wayland-1"},
        {"", "/run/user/1000", "/run/user/1000/wayland-0"},
        {"/tmp/compositor", "", "/tmp/compositor"},
        {"wayland-1", "", ""},
        {"wayland-1", "run/user/1000", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WaylandSocketPath(c.display, c.runtimeFolder), c.socket) << c.display;
}

}  // namespace
