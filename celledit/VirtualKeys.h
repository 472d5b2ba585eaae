#pragma once
// Key codes at the control's interface are the Windows virtual-key numbers that its hosts compare
// (Tab 9, Enter 13, Escape 27, the arrows 37 to 40, F2 113). This is the one place where the
// control translates between them and Qt's keys.

#include <Qt>

namespace celledit {

inline constexpr short kVkBack = 8;
inline constexpr short kVkTab = 9;
inline constexpr short kVkReturn = 13;
inline constexpr short kVkEscape = 27;
inline constexpr short kVkLeft = 37;
inline constexpr short kVkUp = 38;
inline constexpr short kVkRight = 39;
inline constexpr short kVkDown = 40;
inline constexpr short kVkF2 = 113;

// The shift word of the key event: 1 Shift, 2 Ctrl, 4 Alt.
short ShiftStateOf(Qt::KeyboardModifiers modifiers);
// The virtual-key number of a Qt key; 0 for a key without one.
short VirtualKeyOf(int qtKey);
// The Qt key of a virtual-key number; 0 for a number without one.
int QtKeyOf(short virtualKey);

}  // namespace celledit
