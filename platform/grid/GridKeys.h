#pragma once
// The grid's keys and its own navigation. Its events carry Windows virtual-key numbers (Tab 9,
// Enter 13, Escape 27, the arrows 37 to 40, F2 113), which its hosts compare and may rewrite;
// this is where the grid translates Qt's keys to them.

#include <Qt>

namespace gridkeys {

inline constexpr short kTab = 9;
inline constexpr short kReturn = 13;
inline constexpr short kEscape = 27;
inline constexpr short kLeft = 37;
inline constexpr short kUp = 38;
inline constexpr short kRight = 39;
inline constexpr short kDown = 40;
inline constexpr short kF2 = 113;
// The shift word: 1 Shift, 2 Ctrl, 4 Alt.
inline constexpr short kShift = 1;

// The virtual-key number of the keys the grid acts on; 0 for any other key.
short VirtualKeyOf(int qtKey);
short ShiftStateOf(Qt::KeyboardModifiers modifiers);
// The Qt key of a virtual-key number the grid acts on; 0 for any other number.
int QtKeyOf(short virtualKey);

// What the grid does with a key after its host has seen it.
struct Step {
    int row = 0;
    int column = 0;
    bool moved = false;       // the focus cell is (row, column), on the table
    bool openEditor = false;  // F2 and Enter edit the focus cell
};

// The step from the focus cell (row, column), which the host may have put just off the table
// (row -1 or rows, column -1 or columns) so that the move lands where it wants: arrows move one
// cell, Tab (when tabNavigate) moves right and Shift+Tab left, all kept on the table; F2 and Enter
// open the editor on the focus cell, brought onto the table.
Step NextStep(int row, int column, short virtualKey, short shift, int rows, int columns,
              bool tabNavigate);

}  // namespace gridkeys
