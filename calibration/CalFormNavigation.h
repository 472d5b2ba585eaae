#pragma once
// How the focus moves in the calibration-data form's grid. The grid shows one row per sample (at
// least eight rows, the ones past the samples blank) and the columns check, "Sample" and one per
// layer. The form keeps the focus inside the sample rows and the layer columns: it rewrites a key
// before the grid moves (wrapping round at the edges), puts the focus back on the first row when
// it lands past the samples, opens the editor when a click or an arrow lands on a thickness cell,
// and after a thickness typed into the last layer column goes on at the next sample.
//
// Key codes are the grid's virtual-key numbers (platform/grid/GridKeys.h). Columns are grid
// column indexes, which are also their ids.

namespace calformnav {

struct Shape {
    int samples = 0;  // rows that hold a sample
    int rows = 0;     // rows shown
    int columns = 0;  // grid columns, check and "Sample" included
};

// The form's part of a key going down in the grid: where it puts the focus cell before the grid
// moves from it, and the key the grid then acts on.
struct KeyRewrite {
    int row = 0;
    int column = 0;
    short key = 0;
};
KeyRewrite OnKeyDown(int row, int column, short key, const Shape& shape);

// The form's answer to the grid landing on a cell (by a click or a move).
struct Landing {
    int row = 0;
    int column = 0;
    bool toggleSample = false;  // the check column of a sample: its enabled flag flips
    bool openEditor = false;    // a click or an arrow onto a thickness cell edits it at once
};
// lastKey: the key of the grid's last KeyDown; clicked: the mouse went down since the last move.
Landing OnSelect(int row, int column, short lastKey, bool clicked, const Shape& shape);

// Where the focus goes after a cell's text was taken: from the last layer column to the "Sample"
// column of the next sample (the first after the last), so that the editor's move to the right
// that follows lands on the first layer column. Any other column keeps the focus.
struct Cell {
    int row = 0;
    int column = 0;
};
Cell AfterCommit(int row, int column, const Shape& shape);

// One key in the grid from the focus cell, the form's rules and the grid's own move together.
struct Step {
    int row = 0;
    int column = 0;
    bool openEditor = false;
    bool toggleSample = false;
};
Step Navigate(int row, int column, short key, const Shape& shape);
// Enter in the editor of a cell: the text is taken, then the editor's move to the right.
Step CommitWithEnter(int row, int column, const Shape& shape);

}  // namespace calformnav
