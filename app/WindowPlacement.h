#pragma once
// The main window's placement, kept as five decimal texts under
// "SOFTWARE\ZOM\TrovManager\WindowPos".
#include <array>
#include <functional>
#include <optional>
#include <string>

namespace windowplacement {

inline constexpr const char* kKey = "SOFTWARE\\ZOM\\TrovManager\\WindowPos";
inline constexpr const char* kLeft = "MAINWND_LEFT";
inline constexpr const char* kTop = "MAINWND_TOP";
inline constexpr const char* kRight = "MAINWND_RIGHT";
inline constexpr const char* kBottom = "MAINWND_BOTTOM";
inline constexpr const char* kShowCmd = "MAINWND_SHOWCMD";
inline constexpr int kMinimumSize = 320;

// Show commands as stored.
inline constexpr int kShowNormal = 1;
inline constexpr int kShowMinimized = 2;
inline constexpr int kShowMaximized = 3;

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Rect&) const = default;
};

// The first placement on a fresh profile: three quarters of the screen's available area (the
// screen less the desktop's panels), centred in it, so the whole window shows on any screen.
Rect FirstRect(const Rect& availableArea);

// Reads one stored value; nothing when it cannot be read.
using ValueReader = std::function<std::optional<std::string>(const char* name)>;

// The creation rectangle: the defaults with what is stored applied. Values are read in the
// order LEFT (only when SHOWCMD exists as well), TOP, RIGHT, BOTTOM; the first that is missing
// ends the reading. Each value is bounded as it is read. Only a complete rectangle has its sizes
// clamped to the screen; whatever was read is moved onto the screen as far as its size allows.
Rect Restore(Rect defaults, const ValueReader& read, int screenWidth, int screenHeight);

// The stored show command "3" starts the window maximised.
bool StartsMaximised(const ValueReader& read);

// The values to store, in the order they are written.
struct Value {
    const char* name;
    std::string text;
};
std::array<Value, 5> ToStore(const Rect& normal, int showCmd);

}  // namespace windowplacement
