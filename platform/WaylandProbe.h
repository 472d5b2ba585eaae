#pragma once
// The program's own first exchange with a Wayland display, before Qt connects to it. Qt's Wayland
// platform ends the whole process, without a word anyone sees, when its display hangs up or
// answers what is not Wayland during the start, and never goes on to the next platform the user
// listed: one such display is known before Qt meets it, and is then passed over or named.
#include <string>

enum class WaylandAnswer {
    kAnswered,    // the display answered as a Wayland display does
    kNotReached,  // no connection was made: Qt tries it and says why itself
    kHungUp,      // it took the connection and closed it
    kNotWayland,  // it answered with something that is not Wayland
    kRefused,     // it answered with a Wayland error
};

struct WaylandProbe {
    WaylandAnswer answer = WaylandAnswer::kNotReached;
    // The display's own words for a refusal, bounded.
    std::string detail;
};

// The socket a Wayland client connects to: the display name itself when it is a path, otherwise
// the name in the runtime folder; empty when it cannot be named (no absolute runtime folder).
// An empty display name (WAYLAND_DISPLAY not set) is the Wayland library's default, "wayland-0".
std::string WaylandSocketPath(const std::string& display, const std::string& runtimeFolder);

// Connects to the socket and asks for the display's registry and one round trip. Waits as long as
// the display takes: the caller bounds the wait by the display's silence.
WaylandProbe ProbeWaylandDisplay(const std::string& socketPath);
