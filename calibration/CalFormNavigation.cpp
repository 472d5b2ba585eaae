/*
 * Works out, without touching a window, where one key press takes the grid's focus. Navigate first
 * lets OnKeyDown rewrite the cell and key, then GridMove applies the grid's own step and passes a
 * changed cell to OnSelect, which may correct it, toggle a sample or open the editor.
 * CommitWithEnter puts AfterCommit in front of that same path. No state is kept between calls.
 */
#include "calibration/CalFormNavigation.h"

#include "platform/grid/GridKeys.h"

namespace calformnav {

namespace {

constexpr int kCheckColumn = 0;
constexpr int kSampleColumn = 1;
constexpr int kFirstLayerColumn = 2;

bool IsArrow(short key) {
    // Relies on the four arrow codes being consecutive, from left to down.
    return key >= gridkeys::kLeft && key <= gridkeys::kDown;
}

}  // namespace

KeyRewrite OnKeyDown(int row, int column, short key, const Shape& shape) {
    KeyRewrite out{row, column, key};
    const int lastColumn = shape.columns - 1;
    switch (key) {
        case gridkeys::kLeft:
            // Left out of the first layer column edits the last one instead.
            if (column == kFirstLayerColumn) {
                out.column = lastColumn;
                out.key = gridkeys::kF2;
            }
            break;
        case gridkeys::kUp:
            // One past the last sample, so that the grid's step up lands on it: with 3 samples the
            // focus goes to row 3, then 2.
            if (row == 0)
                out.row = shape.samples;
            break;
        case gridkeys::kRight:
            if (column == lastColumn)
                out.column = kSampleColumn;
            break;
        case gridkeys::kDown:
            // Row -1 is off the table on purpose; the grid's step down from it gives row 0.
            if (row == shape.samples - 1)
                out.row = -1;
            break;
        default:
            break;
    }
    return out;
}

Landing OnSelect(int row, int column, short lastKey, bool clicked, const Shape& shape) {
    Landing out{row, column, false, false};
    if (column < 0)
        return out;
    // Blank rows below the samples return here, so they neither toggle nor open an editor.
    if (row >= shape.samples) {
        out.row = 0;
        if ((lastKey == gridkeys::kF2 || lastKey == gridkeys::kReturn) &&
            column == kFirstLayerColumn)
            out.column = kSampleColumn;
        return out;
    }
    if (column == kCheckColumn)
        out.toggleSample = true;
    if ((clicked || IsArrow(lastKey)) && column > kSampleColumn)
        out.openEditor = true;
    return out;
}

Cell AfterCommit(int row, int column, const Shape& shape) {
    if (column != shape.columns - 1)
        return {row, column};
    // With 3 samples, row 1 goes on to 2 and row 2 wraps to 0.
    const int next = row + 1 < shape.samples ? row + 1 : 0;
    return {next, kSampleColumn};
}

namespace {

// The grid's own move from the focus cell the form left, then the form's answer when the move
// changed the grid's current cell. The current cell follows the focus cell only while that is on
// the table.
Step GridMove(int fromRow, int fromColumn, const KeyRewrite& rewrite, short lastKey,
              const Shape& shape) {
    const int row = rewrite.row, column = rewrite.column;
    const int currentRow = row >= 0 && row < shape.rows ? row : fromRow;
    const int currentColumn = column >= 0 && column < shape.columns ? column : fromColumn;
    const gridkeys::Step move =
        gridkeys::NextStep(row, column, rewrite.key, 0, shape.rows, shape.columns, true);
    Step out{currentRow, currentColumn, false, false};
    if (move.openEditor) {
        out.row = move.row;
        out.column = move.column;
        out.openEditor = true;
        return out;
    }
    // With one sample, Down steps from row -1 back to row 0, still the current cell, so OnSelect
    // is not asked.
    if (!move.moved || (move.row == currentRow && move.column == currentColumn))
        return out;
    const Landing landing = OnSelect(move.row, move.column, lastKey, false, shape);
    out.row = landing.row;
    out.column = landing.column;
    out.openEditor = landing.openEditor;
    out.toggleSample = landing.toggleSample;
    return out;
}

}  // namespace

Step Navigate(int row, int column, short key, const Shape& shape) {
    // OnSelect must see the key as pressed, hence key is passed beside its rewrite.
    return GridMove(row, column, OnKeyDown(row, column, key, shape), key, shape);
}

Step CommitWithEnter(int row, int column, const Shape& shape) {
    const Cell after = AfterCommit(row, column, shape);
    return Navigate(after.row, after.column, gridkeys::kRight, shape);
}

}  // namespace calformnav
