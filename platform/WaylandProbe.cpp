#include "platform/WaylandProbe.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

// The wire form: each message is a header of two 32-bit words in the host's byte order, the
// object it is for and its size in bytes (header included) over its opcode, then its arguments.
constexpr uint32_t kDisplayObject = 1;
constexpr uint32_t kRegistryObject = 2;      // the first object a client makes
constexpr uint32_t kCallbackObject = 3;      // the second
constexpr uint32_t kSyncRequest = 0;         // wl_display.sync(new callback)
constexpr uint32_t kGetRegistryRequest = 1;  // wl_display.get_registry(new registry)
constexpr uint32_t kErrorEvent = 0;          // wl_display.error(object, code, message)
constexpr uint32_t kDeleteIdEvent = 1;       // wl_display.delete_id(id)
constexpr uint32_t kGlobalRemoveEvent = 1;   // wl_registry.global_remove(name), the last event
constexpr uint32_t kDoneEvent = 0;           // wl_callback.done(serial)
// The headers of those two requests to the display, of one argument each.
constexpr uint32_t kGetRegistryHeader = (12u << 16) | kGetRegistryRequest;
constexpr uint32_t kSyncHeader = (12u << 16) | kSyncRequest;
// The Wayland library's own bound on a message. Before its answer a display lists its globals,
// a few dozen on a desktop.
constexpr uint32_t kLongestMessage = 4096;
constexpr int kMostMessages = 4096;

class Socket {
public:
    explicit Socket(int fd) : m_fd(fd) {}
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    ~Socket() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int fd() const { return m_fd; }

private:
    int m_fd;
};

enum class Read { kWhole, kClosed };

// Reads exactly size bytes; a connection the display reset counts as closed.
Read ReadExactly(int fd, void* data, size_t size) {
    auto* at = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = ::recv(fd, at, size, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return Read::kClosed;
        at += n;
        size -= static_cast<size_t>(n);
    }
    return Read::kWhole;
}

// The message of a wl_display.error event's arguments, bounded to what the message holds.
std::string ErrorMessage(const unsigned char* arguments, size_t size) {
    uint32_t length = 0;
    if (size < 12)
        return {};
    std::memcpy(&length, arguments + 8, sizeof length);
    const auto* text = reinterpret_cast<const char*>(arguments + 12);
    const size_t room = size - 12;
    return std::string(text, ::strnlen(text, std::min<size_t>(length, room)));
}

}  // namespace

std::string WaylandSocketPath(const std::string& display, const std::string& runtimeFolder) {
    const std::string name = display.empty() ? std::string("wayland-0") : display;
    if (name.front() == '/')
        return name;
    if (runtimeFolder.empty() || runtimeFolder.front() != '/')
        return {};
    return runtimeFolder + "/" + name;
}

WaylandProbe ProbeWaylandDisplay(const std::string& socketPath) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socketPath.empty() || socketPath.size() >= sizeof address.sun_path)
        return {};
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    const Socket socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socket.fd() < 0 ||
        ::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return {};
    // What every client asks first: the registry of the display's globals, and a round trip
    // that ends its listing. A display that fails at the first request beyond a round trip is
    // found here, as Qt would meet it.
    const uint32_t requests[] = {kDisplayObject, kGetRegistryHeader, kRegistryObject,
                                 kDisplayObject, kSyncHeader,        kCallbackObject};
    ssize_t sent = -1;
    do
        sent = ::send(socket.fd(), requests, sizeof requests, MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    if (sent != static_cast<ssize_t>(sizeof requests))
        return {WaylandAnswer::kHungUp, {}};
    for (int message = 0; message < kMostMessages; ++message) {
        uint32_t header[2] = {};
        if (ReadExactly(socket.fd(), header, sizeof header) != Read::kWhole)
            return {WaylandAnswer::kHungUp, {}};
        const uint32_t object = header[0];
        const uint32_t opcode = header[1] & 0xFFFFu;
        const uint32_t size = header[1] >> 16;
        if (size < sizeof header || size % 4 != 0 || size > kLongestMessage)
            return {WaylandAnswer::kNotWayland, {}};
        unsigned char arguments[kLongestMessage];
        const size_t argumentBytes = size - sizeof header;
        if (ReadExactly(socket.fd(), arguments, argumentBytes) != Read::kWhole)
            return {WaylandAnswer::kHungUp, {}};
        if (object == kCallbackObject && opcode == kDoneEvent && argumentBytes == 4)
            return {WaylandAnswer::kAnswered, {}};
        if (object == kDisplayObject && opcode == kErrorEvent)
            return {WaylandAnswer::kRefused, ErrorMessage(arguments, argumentBytes)};
        const bool idGivenBack = object == kDisplayObject && opcode == kDeleteIdEvent;
        const bool listing = object == kRegistryObject && opcode <= kGlobalRemoveEvent;
        if (!idGivenBack && !listing)
            return {WaylandAnswer::kNotWayland, {}};
    }
    return {WaylandAnswer::kNotWayland, {}};
}
