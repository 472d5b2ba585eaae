#pragma once
// When the Edit commands of the calibration data view are enabled, from the editor's state. The
// commands work on the open cell editor, else on the record field that has the focus, else on
// the current layer row.

namespace caxedit {

enum class Command { Undo, Cut, Copy, Paste, Insert, Delete };

struct State {
    bool editingAllowed = false;  // layer editing is allowed (not read only)
    bool cellEditorVisible = false;
    bool cellEditorRowSet = false;  // the visible cell editor edits a row
    bool fieldActive = false;       // a record field was the last to get the focus
    bool rowCurrent = false;        // the layer list has a current row
    bool cellEditorCanUndo = false;
    bool fieldCanUndo = false;
    bool rowsCanUndo = false;  // the layer rows have an undo record
    bool cellEditorHasSelection = false;
    bool fieldHasSelection = false;
    bool clipboardHasText = false;
};

// What the commands act on.
enum class Target { Nothing, CellEditor, Field, Rows };
// Undo, Paste and Insert act on the rows when editing is allowed and no text edit is in use;
// the text commands act on the visible cell editor, else the active field.
Target RowTarget(const State& s);
Target TextTarget(const State& s);

bool HasTextSelection(const State& s);
bool IsEnabled(Command command, const State& s);

}  // namespace caxedit
