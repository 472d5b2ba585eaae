/*
 * Translates keys and modifiers between Qt and the grid's own codes, and works out which cell a
 * key leads to. NextStep takes the codes that VirtualKeyOf and ShiftStateOf produce and keeps no
 * state, so the caller has to act on the Step it returns.
 */
#include "platform/grid/GridKeys.h"

#include <algorithm>

namespace gridkeys {

short VirtualKeyOf(int qtKey) {
    switch (qtKey) {
        case Qt::Key_Tab:
        // Both become kTab, so the direction of a Tab survives only in the shift state.
        case Qt::Key_Backtab:
            return kTab;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return kReturn;
        case Qt::Key_Escape:
            return kEscape;
        case Qt::Key_Left:
            return kLeft;
        case Qt::Key_Up:
            return kUp;
        case Qt::Key_Right:
            return kRight;
        case Qt::Key_Down:
            return kDown;
        case Qt::Key_F2:
            return kF2;
        default:
            return 0;
    }
}

// Not a full inverse: Key_Enter comes back as Key_Return and Key_Backtab as Key_Tab.
int QtKeyOf(short virtualKey) {
    switch (virtualKey) {
        case kTab:
            return Qt::Key_Tab;
        case kReturn:
            return Qt::Key_Return;
        case kEscape:
            return Qt::Key_Escape;
        case kLeft:
            return Qt::Key_Left;
        case kUp:
            return Qt::Key_Up;
        case kRight:
            return Qt::Key_Right;
        case kDown:
            return Qt::Key_Down;
        case kF2:
            return Qt::Key_F2;
        default:
            return 0;
    }
}

short ShiftStateOf(Qt::KeyboardModifiers modifiers) {
    short state = 0;
    if (modifiers & Qt::ShiftModifier)
        state |= kShift;
    if (modifiers & Qt::ControlModifier)
        state |= 2;
    if (modifiers & Qt::AltModifier)
        state |= 4;
    return state;
}

Step NextStep(int row, int column, short virtualKey, short shift, int rows, int columns,
              bool tabNavigate) {
    Step step;
    // An empty grid has no cell to go to, and the clamps below need an upper bound of at least 0.
    if (rows <= 0 || columns <= 0)
        return step;
    int r = row, c = column;
    switch (virtualKey) {
        case kLeft:
            --c;
            break;
        case kRight:
            ++c;
            break;
        case kUp:
            --r;
            break;
        case kDown:
            ++r;
            break;
        case kTab:
            if (!tabNavigate)
                return step;
            c += (shift & kShift) ? -1 : 1;
            break;
        case kF2:
        case kReturn:
            step.openEditor = true;
            break;
        default:
            return step;
    }
    // Steps stop at the edges and do not wrap: with 5 columns, Tab from column 4 gives 5, clamped
    // back to 4.
    step.row = std::clamp(r, 0, rows - 1);
    step.column = std::clamp(c, 0, columns - 1);
    // True for a direction key even when the clamp left the cell unchanged.
    step.moved = !step.openEditor;
    return step;
}

}  // namespace gridkeys
