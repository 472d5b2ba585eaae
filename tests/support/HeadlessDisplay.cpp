// Linked into every test program: widget tests run on Qt's offscreen platform when there is no
// display to show them on, so a test program or a bare ctest needs nothing set by hand. A platform
// chosen in the environment is left alone.
//
// Outside a desktop session there is no runtime folder either, and Qt would make one of its own
// in TMPDIR and leave it there; the program gets a private one that goes with it instead.
#include <cstdlib>
#include <optional>

#include "tests/support/TempFolder.h"

namespace {

bool Unset(const char* name) {
    const char* value = std::getenv(name);
    return !value || !*value;
}

const bool g_headless = [] {
    if (Unset("QT_QPA_PLATFORM") && Unset("DISPLAY") && Unset("WAYLAND_DISPLAY"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return true;
}();

std::optional<trovtest::TempFolder> g_runtime;

const bool g_runtimeSet = [] {
    if (Unset("XDG_RUNTIME_DIR") && g_runtime.emplace("trov-runtime").IsValid())
        ::setenv("XDG_RUNTIME_DIR", g_runtime->Path().c_str(), 1);
    return true;
}();

}  // namespace
