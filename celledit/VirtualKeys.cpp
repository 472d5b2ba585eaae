/*
 * Translates keys by searching one small table in both directions, then applying arithmetic rules
 * to letters, digits and function keys. Both directions must keep the same ranges, or a key would
 * not survive the round trip. A result of 0 means that neither the table nor a rule matched.
 */
#include "celledit/VirtualKeys.h"

#include <array>
#include <utility>

namespace celledit {
namespace {

// The keys without a simple rule; letters, digits and F1 to F24 follow theirs below.
constexpr std::array<std::pair<int, short>, 17> kKeys{{
    {Qt::Key_Backspace, kVkBack},
    {Qt::Key_Tab, kVkTab},
    {Qt::Key_Backtab, kVkTab},
    {Qt::Key_Return, kVkReturn},
    {Qt::Key_Enter, kVkReturn},
    {Qt::Key_Escape, kVkEscape},
    {Qt::Key_Space, 32},
    {Qt::Key_PageUp, 33},
    {Qt::Key_PageDown, 34},
    {Qt::Key_End, 35},
    {Qt::Key_Home, 36},
    {Qt::Key_Left, kVkLeft},
    {Qt::Key_Up, kVkUp},
    {Qt::Key_Right, kVkRight},
    {Qt::Key_Down, kVkDown},
    {Qt::Key_Insert, 45},
    {Qt::Key_Delete, 46},
}};

}  // namespace

// The bits add up: Shift with Alt gives 1 + 4 = 5.
short ShiftStateOf(Qt::KeyboardModifiers modifiers) {
    short state = 0;
    if (modifiers & Qt::ShiftModifier)
        state |= 1;
    if (modifiers & Qt::ControlModifier)
        state |= 2;
    if (modifiers & Qt::AltModifier)
        state |= 4;
    return state;
}

short VirtualKeyOf(int qtKey) {
    for (const auto& [key, vk] : kKeys)
        if (key == qtKey)
            return vk;
    // Qt's letters and digits carry their ASCII codes, as the virtual keys do.
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return static_cast<short>(qtKey);
    // F2 lies one past F1, so it gives 112 + 1 = 113.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return static_cast<short>(112 + (qtKey - Qt::Key_F1));
    return 0;
}

int QtKeyOf(short virtualKey) {
    // Where two Qt keys share a number, the earlier table row wins: 9 gives Key_Tab, not
    // Key_Backtab, and 13 gives Key_Return, not Key_Enter.
    for (const auto& [key, vk] : kKeys)
        if (vk == virtualKey)
            return key;
    if ((virtualKey >= 'A' && virtualKey <= 'Z') || (virtualKey >= '0' && virtualKey <= '9'))
        return virtualKey;
    // The range is 112 to 135, F1 to F24.
    if (virtualKey >= 112 && virtualKey < 112 + 24)
        return Qt::Key_F1 + (virtualKey - 112);
    return 0;
}

}  // namespace celledit
