#include "app/WindowPlacement.h"

#include <algorithm>
#include <cstdlib>

namespace windowplacement {
namespace {

// Further than any desktop reaches: a stored value beyond it comes from a damaged file, and
// bounding every value here keeps each sum and difference of them well inside an int.
constexpr long kMostCoordinate = 1000000;

// Decimal text as the C run-time reads it: leading blanks, a sign, digits up to the first other
// character; no digits give 0.
int DecimalValue(const std::string& text) {
    const long value = std::strtol(text.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp(value, -kMostCoordinate, kMostCoordinate));
}

std::optional<int> ReadInt(const ValueReader& read, const char* name) {
    auto text = read(name);
    if (!text)
        return std::nullopt;
    return DecimalValue(*text);
}

// Moves the rectangle onto the screen as far as its size allows. A size below the minimum counts
// as the minimum, so that a window the system shows larger than stored still has that much of
// itself on the screen.
Rect MoveOntoScreen(Rect r, int screenWidth, int screenHeight) {
    const int width = std::max(r.width, kMinimumSize);
    const int height = std::max(r.height, kMinimumSize);
    if (r.x + width > screenWidth)
        r.x = screenWidth - width;
    if (r.y + height > screenHeight)
        r.y = screenHeight - height;
    if (r.x < 0)
        r.x = 0;
    if (r.y < 0)
        r.y = 0;
    return r;
}

}  // namespace

Rect FirstRect(const Rect& area) {
    const int width = area.width * 3 / 4;
    const int height = area.height * 3 / 4;
    return {area.x + (area.width - width) / 2, area.y + (area.height - height) / 2, width, height};
}

Rect Restore(Rect r, const ValueReader& read, int screenWidth, int screenHeight) {
    if (!read(kShowCmd))
        return r;
    const auto left = ReadInt(read, kLeft);
    if (!left)
        return r;
    r.x = *left;
    // A rectangle read only in part keeps its sizes, but no stored position puts the window
    // where nobody can reach it.
    const auto top = ReadInt(read, kTop);
    if (!top)
        return MoveOntoScreen(r, screenWidth, screenHeight);
    r.y = *top;
    const auto right = ReadInt(read, kRight);
    if (!right)
        return MoveOntoScreen(r, screenWidth, screenHeight);
    r.width = *right - r.x;
    const auto bottom = ReadInt(read, kBottom);
    if (!bottom)
        return MoveOntoScreen(r, screenWidth, screenHeight);
    r.height = *bottom - r.y;

    r.width = std::min(std::max(r.width, kMinimumSize), screenWidth);
    r.height = std::min(std::max(r.height, kMinimumSize), screenHeight);
    return MoveOntoScreen(r, screenWidth, screenHeight);
}

bool StartsMaximised(const ValueReader& read) {
    return read(kShowCmd) == std::string("3");
}

std::array<Value, 5> ToStore(const Rect& normal, int showCmd) {
    return {{{kLeft, std::to_string(normal.x)},
             {kTop, std::to_string(normal.y)},
             {kRight, std::to_string(static_cast<long long>(normal.x) + normal.width)},
             {kBottom, std::to_string(static_cast<long long>(normal.y) + normal.height)},
             {kShowCmd, std::to_string(showCmd)}}};
}

}  // namespace windowplacement
