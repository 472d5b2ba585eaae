// Linked into every test program: widget tests run on Qt's offscreen platform when there is no
// display to show them on, so a test program or a bare ctest needs nothing set by hand. A platform
// chosen in the environment is left alone.
#include <cstdlib>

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

}  // namespace
