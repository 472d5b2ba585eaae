/*
 * Decides what a two-list calibration record view shows and allows, for one list on the computer
 * and one on the gauge, plus a short-lived status text. MarkEntries sets usability flags in the
 * lists' entries and ComputePairs links similar records through matchIndex; icons, colours, drag
 * feedback and drops then read those fields, so both have to run first on freshly filled lists. A
 * drop changes the flags and recomputes the pairs before it returns, so later queries see the new
 * state. Nothing is drawn or sent to a gauge here: results go back as texts, picture numbers,
 * colours and result codes.
 */
#include "gauge/CalMgrModel.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "core/VekCLocale.h"

namespace calmgr {

// ---- StatusCountdown --------------------------------------------------------------------------

void StatusCountdown::Show(std::string text, int ticks) {
    // A new text restarts the count, whatever was left of the old one. With ticks of 0 or less,
    // Tick never clears the text, so it stays until the next Show.
    m_text = std::move(text);
    m_ticks = ticks;
}

// Returns true on the one tick that clears the text, so a caller can redraw just then. After
// Show(text, 3) the first two ticks return false, the third clears and returns true, and further
// ticks do nothing because the count rests at 0.
bool StatusCountdown::Tick() {
    const bool clear = m_ticks == 1;
    if (clear)
        m_text.clear();
    if (m_ticks > 0)
        --m_ticks;
    return clear;
}

// ---- CalMgrModel ------------------------------------------------------------------------------

CalMgrModel::CalMgrModel(CalRecList& computer, CalRecList& gauge, int32_t layerLimit)
    : m_computer(computer), m_gauge(gauge), m_layerLimit(layerLimit) {}

// Gives null both for a missing entry and for an entry without a record, so callers may
// dereference record after one test.
const CalRecList::Entry* CalMgrModel::EntryAt(Side side, int32_t index) const {
    const CalRecList::Entry* e = List(side).GetEntry(index);
    return e && e->record ? e : nullptr;
}

// Only adds flags and never removes them; a flag set earlier survives a second run.
void CalMgrModel::MarkEntries() {
    for (Side side : {kComputer, kGauge}) {
        CalRecList& list = List(side);
        for (int32_t i = 0; i < list.GetCount(); ++i) {
            CalRecList::Entry* e = list.GetEntry(i);
            const int32_t layers = e->record ? e->record->GetLayerCount() : 0;
            // The limit counts coating layers, while a record also holds its two outer ones: with
            // a limit of 5, 7 layers pass and 8 are flagged. The sum is made in 64 bits so that a
            // very large limit cannot overflow.
            if (layers > static_cast<int64_t>(m_layerLimit) + 2)
                e->stateFlags |= kTooManyLayers;
            if (list.HasSeparatorChars(i))
                e->stateFlags |= kSeparatorChars;
            if (layers <= 0)
                e->stateFlags |= kNoLayers;
        }
    }
}

// Links each computer record to the first similar gauge record. The links need not be mutual: if
// computer records 2 and 6 both resemble gauge record 1, both point to 1, but 1 points back to 2
// only.
void CalMgrModel::ComputePairs() {
    // All gauge links are reset before the main loop, because that loop takes a negative
    // matchIndex to mean that no computer record has claimed the entry yet.
    for (int32_t g = 0; g < m_gauge.GetCount(); ++g)
        m_gauge.GetEntry(g)->matchIndex = -1;
    for (int32_t p = 0; p < m_computer.GetCount(); ++p) {
        CalRecList::Entry* pe = m_computer.GetEntry(p);
        pe->matchIndex = -1;
        int32_t g = 0;
        while (g < m_gauge.GetCount() && !m_gauge.IsSimilarRecord(g, m_computer, p))
            ++g;
        if (g == m_gauge.GetCount())
            continue;
        CalRecList::Entry* ge = m_gauge.GetEntry(g);
        // A gauge record that is to be deleted or was just copied over takes part in no pair, so
        // the computer record stays at -1 too. The search does not go on to a later similar
        // record.
        if (ge->stateFlags & (kMarkedForDeletion | kNewOnGauge)) {
            ge->matchIndex = -1;
            continue;
        }
        pe->matchIndex = g;
        if (ge->matchIndex < 0)
            ge->matchIndex = p;
    }
}

int32_t CalMgrModel::PairOf(Side side, int32_t index) const {
    const CalRecList::Entry* e = List(side).GetEntry(index);
    return e ? e->matchIndex : -1;
}

int CalMgrModel::Image(Side side, int32_t index) const {
    const CalRecList::Entry* e = List(side).GetEntry(index);
    if (!e)
        return side;
    // The side's own value serves as the plain picture number. The tests below run from weakest to
    // strongest, each overwriting the last: a copied record with too many layers shows as
    // unusable.
    int image = side;
    if (e->stateFlags & kNewOnGauge)
        image = kImageNew;
    if (e->stateFlags & kMarkedForDeletion)
        image = kImageDelete;
    if (e->stateFlags & kCopiedToGauge)
        image = kImageCopied;
    if (e->stateFlags & (kTooManyLayers | kNoLayers))
        image = kImageUnusable;
    // Separator characters show only if no other state has changed the picture, and only on the
    // computer side.
    if (side == kComputer && image == kImageComputer && (e->stateFlags & kSeparatorChars))
        image = kImageSeparator;
    return image;
}

RowTexts CalMgrModel::RecordRow(Side side, int32_t index) const {
    const CalRecList& list = List(side);
    const CalRecList::Entry* e = EntryAt(side, index);
    if (!e)
        return RowTexts(5);
    const VekCa2Record& rec = *e->record;
    const int32_t layers = rec.GetLayerCount();
    std::string substrate;
    // The substrate is the last layer. The layer count in the row leaves out both outer layers, so
    // 5 layers show as "3", and max keeps a record with 0 or 1 layers from showing a negative
    // number.
    if (layers > 0)
        substrate = rec.GetLayer(static_cast<int16_t>(layers - 1))->GetName();
    return {list.GetDisplayName(index), substrate, e->name,
            std::to_string(std::max<int32_t>(layers - 2, 0)), rec.GetExpirationDate()};
}

std::vector<RowTexts> CalMgrModel::LayerRows(Side side, int32_t index) const {
    std::vector<RowTexts> rows;
    const CalRecList::Entry* e = EntryAt(side, index);
    if (!e)
        return rows;
    const VekCa2Record& rec = *e->record;
    const int32_t layers = rec.GetLayerCount();
    for (int32_t j = 0; j < layers; ++j) {
        const auto layer = rec.GetLayer(static_cast<int16_t>(j));
        // Only coating layers get a number: of 5 layers, rows 1 to 3 are numbered and rows 0 and 4
        // stay blank.
        const bool numbered = j >= 1 && j <= layers - 2;
        rows.push_back({numbered ? std::to_string(j) : std::string(), layer->GetName(),
                        layer->GetCode(), layer->GetVendor(),
                        VekFormat("%6.0f", static_cast<double>(layer->GetVelocity()))});
    }
    return rows;
}

// Flags are not looked at, so a gauge record marked for deletion still counts as similar and still
// blocks a copy.
int32_t CalMgrModel::FindSimilarOnGauge(int32_t computerIndex) const {
    for (int32_t g = 0; g < m_gauge.GetCount(); ++g)
        if (m_gauge.IsSimilarRecord(g, m_computer, computerIndex))
            return g;
    return -1;
}

std::string CalMgrModel::DragStartStatus(Side source, int32_t index) const {
    const CalRecList::Entry* e = EntryAt(source, index);
    if (!e)
        return {};
    const std::string name = List(source).GetDisplayName(index);
    if (source == kGauge)
        return "Dragging uTROV-ts Cal Record '" + name + "'";
    if (!(e->stateFlags & kTooManyLayers))
        return "Dragging PC Cal Record '" + name + "'";
    const int32_t layers = e->record->GetLayerCount();
    // The count is tested again because the flag alone cannot supply the numbers. With 12 layers
    // and a limit of 5 the text names 10 layers and a maximum of 5, both without the outer layers.
    if (layers > static_cast<int64_t>(m_layerLimit) + 2)
        return VekFormat("Warning: Cal Record has %d layers, too many for this uTROV-ts (Max: %d)",
                         layers - 2, m_layerLimit);
    return "Warning: Cal Record is unusable for unknown reason";
}

CalMgrModel::DragFeedback CalMgrModel::Feedback(Side source, int32_t index, DragState state) const {
    DragFeedback f;
    switch (state) {
        case kNoDrag:
        case kOverNothing:
            f.cursor = kCursorDragging;
            break;
        case kOverComputer:
            f.cursor = kCursorNoDrop;
            break;
        case kOverGauge:
            if (source == kGauge) {
                // The unusable flags are tested before similarity, so a record that cannot be
                // copied shows the no-drop cursor even when a similar one is on the gauge.
                f.cursor = kCursorNoDrop;
            } else if (const CalRecList::Entry* e = m_computer.GetEntry(index);
                       e && (e->stateFlags & kUnusableBits)) {
                f.cursor = kCursorNoDrop;
            } else if (!EntryAt(kComputer, index)) {
                f.cursor = kCursorDragging;
            } else if (FindSimilarOnGauge(index) >= 0) {
                f.cursor = kCursorWarning;
                f.warning = kTextSimilarWarning;
            } else {
                f.cursor = kCursorCopy;
            }
            break;
        case kOverBin:
            f.cursor = source == kComputer ? kCursorNoDrop : kCursorDragging;
            f.binPicture = source == kComputer ? kPictureBinRefused : kPictureBinLit;
            break;
    }
    return f;
}

// Refusals are tested in a fixed order and the first one wins; nothing is changed until all have
// passed. newGaugeIndex may be null and is written only when the result is Copied.
CalMgrModel::Drop CalMgrModel::DropOnGaugeList(int32_t computerIndex, int32_t* newGaugeIndex) {
    CalRecList::Entry* e = m_computer.GetEntry(computerIndex);
    if (!e || !e->record)
        return Drop::Invalid;
    if (e->stateFlags & kSeparatorChars)
        return Drop::SeparatorRefused;
    if (e->stateFlags & kTooManyLayers)
        return Drop::UnusableRefused;
    if (e->stateFlags & kNoLayers)
        return Drop::NoLayersRefused;
    if (FindSimilarOnGauge(computerIndex) >= 0)
        return Drop::SimilarPresent;
    const int32_t copy = m_gauge.CopyEntry(m_computer, computerIndex);
    if (copy < 0)
        return Drop::Invalid;
    // The flags must be set before ComputePairs, which leaves the new gauge entry unpaired because
    // of kNewOnGauge. Both assignments replace the former flags instead of adding to them.
    m_gauge.GetEntry(copy)->stateFlags = kNewOnGauge;
    e->stateFlags = kCopiedToGauge;
    ComputePairs();
    if (newGaugeIndex)
        *newGaugeIndex = copy;
    return Drop::Copied;
}

// Null means there is nothing to tell the user, which covers a successful copy as well as an
// invalid index, so callers must test for it.
const char* CalMgrModel::DropRefusalText(Drop result) {
    switch (result) {
        case Drop::SeparatorRefused:
            return kTextSeparatorRefused;
        case Drop::UnusableRefused:
            return kTextUnusableRefused;
        case Drop::NoLayersRefused:
            return kTextNoLayersRefused;
        case Drop::SimilarPresent:
            return kTextSimilarPresent;
        case Drop::Copied:
        case Drop::Invalid:
            break;
    }
    return nullptr;
}

bool CalMgrModel::DropInBin(int32_t gaugeIndex) {
    CalRecList::Entry* e = m_gauge.GetEntry(gaugeIndex);
    if (!e)
        return false;
    // The entry stays in the list, so the gauge indexes remain valid; only its flags are replaced.
    // Recomputing the pairs then frees the computer record that was linked to it.
    e->stateFlags = kMarkedForDeletion;
    ComputePairs();
    return true;
}

// Returns 0, for no picture, unless the two records are similar; only then does the stricter
// IsSameRecord choose between equal and not equal.
int CalMgrModel::PairPicture(int32_t computerIndex, int32_t gaugeIndex) const {
    if (!m_computer.IsSimilarRecord(computerIndex, m_gauge, gaugeIndex))
        return 0;
    return m_computer.IsSameRecord(computerIndex, m_gauge, gaugeIndex) ? kPictureEqual
                                                                       : kPictureNotEqual;
}

CellColour CalMgrModel::RecordRowColour(Side side, int32_t index, bool selected) const {
    if (PairOf(side, index) < 0)
        return {};
    if (selected)
        return {false, kLightRed, true};
    return {false, kDarkRed, false};
}

CellColour CalMgrModel::LayerCellColour(Side side, int32_t index, int32_t row, int32_t column,
                                        int32_t otherIndex, bool pairShown) const {
    const CalRecList::Entry* e = EntryAt(side, index);
    if (!e)
        return {};
    const int32_t layers = e->record->GetLayerCount();
    // The outer layers are grey whether or not a pair is shown, so this test comes before those on
    // the other record.
    if (row == 0 || row == layers - 1)
        return {false, kGrey, false};
    const Side otherSide = side == kComputer ? kGauge : kComputer;
    const CalRecList::Entry* o = EntryAt(otherSide, otherIndex);
    // Rows are compared by position, which makes sense only with equal layer counts; the same test
    // keeps row a valid index into both records.
    if (!pairShown || !o || o->record->GetLayerCount() != layers || row < 0 || row >= layers)
        return {};
    bool equal = true;
    // Column 0 holds the row number and has nothing to compare, so it counts as equal and turns
    // green.
    if (column > 0) {
        const auto a = e->record->GetLayer(static_cast<int16_t>(row));
        const auto b = o->record->GetLayer(static_cast<int16_t>(row));
        switch (column) {
            case 1:
                equal = std::strcmp(a->GetName(), b->GetName()) == 0;
                break;
            case 2:
                equal = std::strcmp(a->GetCode(), b->GetCode()) == 0;
                break;
            case 3:
                equal = std::strcmp(a->GetVendor(), b->GetVendor()) == 0;
                break;
            default:
                equal = vekcal::TruncToInt32(a->GetVelocity()) ==
                        vekcal::TruncToInt32(b->GetVelocity());
                break;
        }
    }
    return {false, equal ? kGreen : kDarkRed, false};
}

CellColour CalMgrModel::FieldColour(Side side, int32_t index, int field, int32_t otherIndex) const {
    // Sorts the two indexes by side, so that the comparison runs from the computer record to the
    // gauge record whichever side is being coloured.
    const int32_t computer = side == kComputer ? index : otherIndex;
    const int32_t gauge = side == kComputer ? otherIndex : index;
    const CalRecList::Entry* c = EntryAt(kComputer, computer);
    const CalRecList::Entry* g = EntryAt(kGauge, gauge);
    // The computer entry must have a link and also be similar to this particular gauge record,
    // since its matchIndex may name another one.
    if (!c || !g || c->matchIndex < 0 || !m_computer.IsSimilarRecord(computer, m_gauge, gauge))
        return {};
    const VekCa2Record& a = *c->record;
    const VekCa2Record& b = *g->record;
    bool equal = true;
    switch (field) {
        case 0:
            equal = std::strcmp(a.GetRecordId(), b.GetRecordId()) == 0;
            break;
        case 1:
            equal = std::strcmp(a.GetGroup(), b.GetGroup()) == 0;
            break;
        case 2:
            equal = std::strcmp(a.GetSerialNumber(), b.GetSerialNumber()) == 0;
            break;
        case 3:
            equal = std::strcmp(a.GetExpirationDate(), b.GetExpirationDate()) == 0;
            break;
        default:
            equal = a.GetLayerCount() == b.GetLayerCount();
            break;
    }
    return {false, equal ? kGreen : kDarkRed, false};
}

// A record with only its two outer layers counts as one coating: 2 gives "1", 3 gives "1" and 5
// gives "3". RecordRow shows "0" for the 2-layer case.
std::string CalMgrModel::LayerCountText(int32_t layerCount) {
    const int32_t coating = layerCount - 2;
    if (coating < 0)
        return "0";  // a record without its air and substrate layers has no coating to count
    return std::to_string(coating == 0 ? 1 : coating);
}

// Zero stands for a stamp that was never set. A time that the library cannot convert gives the
// same text, and other values are shown in local time.
std::string CalMgrModel::TimeStampText(int64_t timeStamp) {
    if (timeStamp == 0)
        return "(not set)";
    const std::time_t t = static_cast<std::time_t>(timeStamp);
    std::tm tm{};
    char text[64] = {};
    if (!localtime_r(&t, &tm) || !asctime_r(&tm, text))
        return "(not set)";
    std::string s(text);
    // The box is one line: the date form's own line break is not shown.
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
        s.pop_back();
    return s;
}

}  // namespace calmgr
