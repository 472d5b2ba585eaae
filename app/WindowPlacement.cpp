#include "app/WindowPlacement.h"

#include <climits>
#include <cstdlib>

namespace windowplacement {
namespace {

// Decimal text as the C run-time reads it: leading blanks, a sign, digits up to the first other
// character; no digits give 0.
int DecimalValue(const std::string& text) {
    const long value = std::strtol(text.c_str(), nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

std::optional<int> ReadInt(const ValueReader& read, const char* name) {
    auto text = read(name);
    if (!text)
        return std::nullopt;
    return DecimalValue(*text);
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
    const auto top = ReadInt(read, kTop);
    if (!top)
        return r;
    r.y = *top;
    const auto right = ReadInt(read, kRight);
    if (!right)
        return r;
    r.width = *right - r.x;
    const auto bottom = ReadInt(read, kBottom);
    if (!bottom)
        return r;
    r.height = *bottom - r.y;

    if (r.width < kMinimumSize)
        r.width = kMinimumSize;
    if (r.width > screenWidth)
        r.width = screenWidth;
    if (r.x + r.width > screenWidth)
        r.x = screenWidth - r.width;
    if (r.height < kMinimumSize)
        r.height = kMinimumSize;
    if (r.height > screenHeight)
        r.height = screenHeight;
    if (r.y + r.height > screenHeight)
        r.y = screenHeight - r.height;
    if (r.x < 0)
        r.x = 0;
    if (r.y < 0)
        r.y = 0;
    return r;
}

bool StartsMaximised(const ValueReader& read) {
    return read(kShowCmd) == std::string("3");
}

std::array<Value, 5> ToStore(const Rect& normal, int showCmd) {
    return {{{kLeft, std::to_string(normal.x)},
             {kTop, std::to_string(normal.y)},
             {kRight, std::to_string(normal.x + normal.width)},
             {kBottom, std::to_string(normal.y + normal.height)},
             {kShowCmd, std::to_string(showCmd)}}};
}

}  // namespace windowplacement
