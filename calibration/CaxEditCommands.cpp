/*
 * Works out from a State snapshot alone what the Edit commands act on and whether each one is
 * enabled. An open cell editor comes before the active field, and the current row counts only when
 * neither text edit is in use. IsEnabled takes the row case from RowTarget and the selection test
 * from HasTextSelection.
 */
#include "calibration/CaxEditCommands.h"

namespace caxedit {

Target TextTarget(const State& s) {
    if (s.cellEditorVisible)
        return Target::CellEditor;
    if (s.fieldActive)
        return Target::Field;
    return Target::Nothing;
}

Target RowTarget(const State& s) {
    if (s.editingAllowed && !s.cellEditorVisible && !s.fieldActive && s.rowCurrent)
        return Target::Rows;
    return TextTarget(s);
}

bool HasTextSelection(const State& s) {
    if (!s.editingAllowed)
        return false;
    if (s.cellEditorVisible)
        return s.cellEditorRowSet && s.cellEditorHasSelection;
    return s.fieldActive && s.fieldHasSelection;
}

bool IsEnabled(Command command, const State& s) {
    const bool onRows = RowTarget(s) == Target::Rows;
    switch (command) {
        case Command::Undo:
            if (!s.editingAllowed)
                return false;
            // The visible cell editor decides alone: with nothing to undo in it, Undo is off even
            // if the field or the rows could undo.
            if (s.cellEditorVisible)
                return s.cellEditorRowSet && s.cellEditorCanUndo;
            if (s.fieldActive)
                return s.fieldCanUndo;
            return s.rowsCanUndo;
        case Command::Cut:
            return HasTextSelection(s);
        case Command::Copy:
            return HasTextSelection(s) || onRows;
        case Command::Paste:
            return s.clipboardHasText && s.editingAllowed &&
                   (s.cellEditorVisible || s.fieldActive || s.rowCurrent);
        case Command::Insert:
            return onRows;
        case Command::Delete:
            return s.cellEditorVisible || s.fieldActive || (s.editingAllowed && s.rowCurrent);
    }
    return false;
}

}  // namespace caxedit
