/*
 * Shows the layers of one record as text and edits them through the data interface. Paste,
 * InsertLayer and DeleteLayer start from m_nCurRow and note their kind and row, the first and the
 * last also the old values, in the single undo record that Undo plays back and then clears.
 * InsertAt and DeleteAt shift the layers without noting anything, so that Undo can use them too.
 */
#include "calibration/CaxLayerRows.h"

#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "calibration/CaxText.h"
#include "core/VekCLocale.h"

using caxtext::FormatFixed;
using caxtext::TrimBlanks;

namespace {

// Remainder in 0 to b - 1, where % alone keeps the sign of a: Mod(-1, 7) is 6, so going up from
// row 0 wraps to the last row. b must be positive.
int Mod(int a, int b) {
    const int r = a % b;
    return r < 0 ? r + b : r;
}

}  // namespace

void CaxLayerRows::SetRecord(int record) {
    if (record == m_nRecord)
        return;
    m_nRecord = record;
    m_nCurRow = -1;
    ClearUndo();
}

bool CaxLayerRows::HasRecord() const {
    return m_pData && m_nRecord >= 0 && m_nRecord < m_pData->GetRecordCount();
}

int CaxLayerRows::LayerCount() const {
    return HasRecord() ? m_pData->GetLayerCount(m_nRecord) : 0;
}

std::string CaxLayerRows::CellText(int row, int column) const {
    const int n = LayerCount();
    if (row < 0 || row >= n)
        return {};
    switch (column) {
        case kLayer:
            return row == 0 || row == n - 1 ? std::string() : std::to_string(row);
        case kName:
            return TrimBlanks(m_pData->GetLayerName(m_nRecord, row));
        case kCode:
            return TrimBlanks(m_pData->GetLayerCode(m_nRecord, row));
        case kVendor:
            return TrimBlanks(m_pData->GetLayerVendor(m_nRecord, row));
        case kVelocity: {
            const float v = m_pData->GetLayerVelocity(m_nRecord, row);
            return v != 0.0f ? FormatFixed(v, 0) : std::string();
        }
        default:
            return {};
    }
}

bool CaxLayerRows::Commit(int row, int column, std::string_view typed) {
    if (!HasRecord() || row < 0 || row >= m_nRows || column < kName || column > kVelocity)
        return false;
    std::string_view text = typed;
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    bool changed = false;
    // Only text makes new layers: with 2 layers, text in row 4 sets the count to 5 so that row 4
    // can be written, while a blank entry there writes nothing.
    if (!text.empty() && LayerCount() <= row) {
        m_pData->SetLayerCount(m_nRecord, static_cast<int16_t>(row + 1));
        changed = true;
    }
    int n = LayerCount();
    if (row < n) {
        const std::string value(text);
        switch (column) {
            case kName:
                m_pData->SetLayerName(m_nRecord, row, value.c_str());
                break;
            case kCode:
                m_pData->SetLayerCode(m_nRecord, row, value.c_str());
                break;
            case kVendor:
                m_pData->SetLayerVendor(m_nRecord, row, value.c_str());
                break;
            default:
                m_pData->SetLayerVelocity(
                    m_nRecord, row, static_cast<float>(std::floor(caxtext::ReadNumber(value))));
                break;
        }
        changed = true;
    }
    n = LayerCount();
    // Only the layer at the end is dropped, and one per commit; an empty layer further up keeps
    // its place.
    if (row == n - 1 && CellText(row, kName).empty() && CellText(row, kCode).empty() &&
        CellText(row, kVendor).empty() && CellText(row, kVelocity).empty()) {
        m_nCurRow = row;
        // DeleteLayer works on m_nCurRow, hence the assignment above. It stands left of || so that
        // it runs even when changed is already true.
        changed = DeleteLayer() || changed;
    }
    return changed;
}

CaxLayerRows::Cell CaxLayerRows::NextCell(int row, int column, Key key, int rows) {
    switch (key) {
        case Key::Up:
            return {Mod(row - 1, rows), column};
        case Key::Down:
        case Key::Enter:
            return {Mod(row + 1, rows), column};
        case Key::Tab: {
            // The editor skips column 0: Tab from column 4 gives next = 0 and goes to column 1 of
            // the row below, or of row 0 from the last row. ShiftTab mirrors this, from column 1
            // to column 4 of the row above.
            const int next = Mod(column + 1, kColumns);
            return next == 0 ? Cell{Mod(row + 1, rows), kName} : Cell{row, next};
        }
        case Key::ShiftTab: {
            const int prev = Mod(column - 1, kColumns);
            return prev < kName ? Cell{Mod(row - 1, rows), kColumns - 1} : Cell{row, prev};
        }
        default:
            return {};
    }
}

// The strings are copies, so they outlive later writes to the layer; the shifting loops and the
// undo record depend on that. The caller has checked the record and the layer.
CaxLayerRows::Values CaxLayerRows::Read(int layer) const {
    return {m_pData->GetLayerName(m_nRecord, layer), m_pData->GetLayerCode(m_nRecord, layer),
            m_pData->GetLayerVendor(m_nRecord, layer), m_pData->GetLayerVelocity(m_nRecord, layer)};
}

void CaxLayerRows::Write(int layer, const Values& v) {
    m_pData->SetLayerName(m_nRecord, layer, v.name.c_str());
    m_pData->SetLayerCode(m_nRecord, layer, v.code.c_str());
    m_pData->SetLayerVendor(m_nRecord, layer, v.vendor.c_str());
    m_pData->SetLayerVelocity(m_nRecord, layer, v.velocity);
}

void CaxLayerRows::ClearUndo() {
    m_nUndoKind = kUndoNone;
    m_nUndoRow = -1;
    m_undo = {};
}

bool CaxLayerRows::Paste(std::string_view text) {
    const int k = m_nCurRow;
    if (!HasRecord() || k < 0 || k >= m_nRows)
        return false;
    // The list grows before Read so that row k is a layer whose values can be kept for Undo.
    if (LayerCount() <= k)
        m_pData->SetLayerCount(m_nRecord, static_cast<int16_t>(k + 1));
    m_nUndoKind = kUndoPaste;
    m_nUndoRow = k;
    m_undo = Read(k);

    // Commas separate the pieces; runs of commas count as one and leading ones are skipped.
    std::vector<std::string> pieces;
    size_t pos = 0;
    // At most 4 pieces: ",A,,B,C,5900,x" gives A, B, C and 5900, and x is ignored. With fewer
    // pieces the remaining fields keep their values.
    while (pieces.size() < 4) {
        pos = text.find_first_not_of(',', pos);
        if (pos == std::string_view::npos)
            break;
        const size_t end = text.find(',', pos);
        pieces.emplace_back(text.substr(pos, end == std::string_view::npos ? end : end - pos));
        if (end == std::string_view::npos)
            break;
        pos = end;
    }
    if (pieces.size() > 0)
        m_pData->SetLayerName(m_nRecord, k, TrimBlanks(pieces[0]).c_str());
    if (pieces.size() > 1)
        m_pData->SetLayerCode(m_nRecord, k, TrimBlanks(pieces[1]).c_str());
    if (pieces.size() > 2)
        m_pData->SetLayerVendor(m_nRecord, k, TrimBlanks(pieces[2]).c_str());
    if (pieces.size() > 3)
        m_pData->SetLayerVelocity(m_nRecord, k, static_cast<float>(caxtext::ReadNumber(pieces[3])));
    return true;
}

CaxLayerRows::InsertResult CaxLayerRows::InsertLayer() {
    const InsertResult result = InsertAt(m_nCurRow);
    // A refused insert leaves the earlier undo record in place.
    if (result == InsertResult::Inserted) {
        m_nUndoKind = kUndoInsert;
        m_nUndoRow = m_nCurRow;
    }
    return result;
}

CaxLayerRows::InsertResult CaxLayerRows::InsertAt(int k) {
    if (!HasRecord() || k < 0 || k >= m_nRows)
        return InsertResult::Nothing;
    const int n = LayerCount();
    // A row more than one past the last layer names no layer to insert before.
    if (k > n)
        return InsertResult::Nothing;
    // A full list would push the last layer out of the record.
    if (n >= m_nRows)
        return InsertResult::Full;
    // The count goes up first so that index n exists for the shift; k == n shifts nothing and
    // appends.
    m_pData->SetLayerCount(m_nRecord, static_cast<int16_t>(n + 1));
    // Backwards, so that each layer is read before it is overwritten: with n = 3 and k = 1, layer
    // 2 goes to 3, then 1 to 2.
    for (int i = n - 1; i >= k; --i)
        Write(i + 1, Read(i));
    Write(k, Values{});
    return InsertResult::Inserted;
}

bool CaxLayerRows::DeleteLayer() {
    const int k = m_nCurRow;
    if (!HasRecord() || k < 0)
        return false;
    const int n = LayerCount();
    if (n <= 0 || k >= n)
        return false;
    m_nUndoKind = kUndoDelete;
    m_nUndoRow = k;
    m_undo = Read(k);
    DeleteAt(k);
    return true;
}

bool CaxLayerRows::DeleteAt(int k) {
    const int n = LayerCount();
    // Forwards here, each layer taking over the values of the next; the lowered count then drops
    // the last one.
    for (int i = k; i < n - 1; ++i)
        Write(i, Read(i + 1));
    m_pData->SetLayerCount(m_nRecord, static_cast<int16_t>(n - 1));
    // Removing the last layer moves the current row to the new last one, n - 2, which is -1 when
    // the list is now empty.
    if (k > n - 2)
        m_nCurRow = n - 2;
    return true;
}

bool CaxLayerRows::Undo() {
    const int row = m_nUndoRow;
    if (row < 0 || !HasRecord())
        return false;
    bool changed = false;
    switch (m_nUndoKind) {
        case kUndoPaste:
            if (row < LayerCount()) {
                Write(row, m_undo);
                changed = true;
            }
            break;
        case kUndoInsert:
            if (row < LayerCount()) {
                DeleteAt(row);
                changed = true;
            }
            break;
        case kUndoDelete:
            // InsertAt accepts a row equal to the layer count, so a deleted last layer comes back
            // too. A list that has become full gets nothing back.
            if (InsertAt(row) == InsertResult::Inserted) {
                Write(row, m_undo);
                changed = true;
            }
            break;
        default:
            return false;
    }
    m_nCurRow = row;
    // Cleared only after m_undo has been written back, and also when nothing changed, so a second
    // Undo does nothing.
    ClearUndo();
    return changed;
}

std::optional<std::string> CaxLayerRows::CopyText() const {
    const int k = m_nCurRow;
    if (!HasRecord() || k < 0 || k >= LayerCount())
        return std::nullopt;
    return VekFormat("%s, %s, %s, %4.1f", m_pData->GetLayerName(m_nRecord, k),
                     m_pData->GetLayerCode(m_nRecord, k), m_pData->GetLayerVendor(m_nRecord, k),
                     static_cast<double>(m_pData->GetLayerVelocity(m_nRecord, k)));
}
