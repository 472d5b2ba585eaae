#pragma once
// The layer rows of the calibration-record editor without their window: what each cell of the
// fixed-height layer list shows, the commit of a cell edit and where the editor goes next, and
// the row operations Paste, Insert, Delete and one level of Undo. Everything is written through
// the editor's data interface for the record shown; the caller announces a change when an
// operation returns true.
//
// Rows past the record's last layer are empty and hold no layer; an operation that would name a
// layer that does not exist does nothing. The undo record belongs to the record shown: showing
// another record forgets it.

#include <optional>
#include <string>
#include <string_view>

#include "calibration/CCaxCtrlDataInterface.h"

class CaxLayerRows {
public:
    using DataInterface = CCaxCtrlTypes::DataInterface;

    static constexpr int kColumns = 5;  // Layer, Name, Code, Vendor, Velocity
    enum Column { kLayer = 0, kName = 1, kCode = 2, kVendor = 3, kVelocity = 4 };
    enum UndoKind { kUndoNone = 0, kUndoPaste = 1, kUndoInsert = 2, kUndoDelete = 3 };
    // The key that ended a cell edit.
    enum class Key { Other, Up, Down, Enter, Tab, ShiftTab };
    struct Cell {
        int row = -1;
        int column = -1;
    };
    enum class InsertResult { Inserted, Full, Nothing };

    explicit CaxLayerRows(int rows = 7) : m_nRows(rows) {}

    void SetDataInterface(DataInterface* di) { m_pData = di; }
    DataInterface* GetDataInterface() const { return m_pData; }
    // Shows another record (-1 for none); a different record clears the undo record and the
    // current row.
    void SetRecord(int record);
    int Record() const { return m_nRecord; }
    // The data interface is set and the record is one of the file's.
    bool HasRecord() const;
    int Rows() const { return m_nRows; }
    int LayerCount() const;

    // The text of a list cell: blank Layer cells on the first and the last layer, the others
    // their index; trimmed texts; the velocity without decimals, blank when 0.
    std::string CellText(int row, int column) const;

    // Commits the edited text of a cell (column 1 to 4). Text typed below the last layer makes
    // the layers up to its row; a velocity is read as a number and rounded down; a last layer
    // left with every cell empty is deleted (undoably). True when something was written.
    bool Commit(int row, int column, std::string_view text);
    // The cell the editor moves to after a commit ended by the key; row -1 when it closes.
    static Cell NextCell(int row, int column, Key key, int rows);

    // The row operations on the current row (Undo on the undo row). True when the record changed.
    bool Paste(std::string_view text);
    InsertResult InsertLayer();
    bool DeleteLayer();
    bool Undo();
    // "name, code, vendor, velocity" of the current row; nothing past the last layer.
    std::optional<std::string> CopyText() const;
    // Whether Undo has something to do.
    bool CanUndo() const { return m_nUndoKind != kUndoNone && m_nUndoRow >= 0; }

    int m_nCurRow = -1;
    int m_nUndoKind = kUndoNone;
    int m_nUndoRow = -1;

private:
    struct Values {
        std::string name;
        std::string code;
        std::string vendor;
        float velocity = 0.0f;
    };
    Values Read(int layer) const;
    void Write(int layer, const Values& v);
    void ClearUndo();
    InsertResult InsertAt(int k);
    bool DeleteAt(int k);

    DataInterface* m_pData = nullptr;
    int m_nRecord = -1;
    int m_nRows;
    Values m_undo;
};
