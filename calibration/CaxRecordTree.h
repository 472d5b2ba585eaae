#pragma once
// What the record tree of a calibration window shows and what its record commands do to the file,
// apart from the widget: the labels of records and guide waves, what a selected item shows, and
// Insert, Add and Delete with the item to select afterwards. The tree applies the outcomes to its
// items; the file here is the one the document holds.

#include <QString>
#include <string>

#include "core/VekCa2.h"

namespace caxtree {

// String-table ids of the tree's messages.
inline constexpr unsigned kMsgSelectToDelete = 9277;
inline constexpr unsigned kMsgDeleteGuideWave = 9278;
inline constexpr unsigned kMsgDeleteRecord = 9279;

// The record label's number format for a file of the given number of records: one digit below
// 10 records, two below 100, three from there on.
const char* RecordFormat(int recordCount);

// The label of record `record` (0-based) in a file of recordCount records: its number and id,
// then "-" and the group when there is one. A record without an id and with more than 2 layers
// is named by its third layer followed by "+". Texts are the file's (Windows-1252).
QString RecordLabel(int record, int recordCount, const std::string& id, const std::string& group,
                    int layerCount, const std::string& thirdLayerName);
// The same, read from the record (none: an empty label with the number).
QString RecordLabel(const VekCa2Record* data, int record, int recordCount);
// "GuideWave: n" with n counted from 1.
QString GuideWaveLabel(int guide);

enum class NodeKind { None, Root, Record, GuideWave };

// An item of the tree: the top item, a record, or a guide wave of a record.
struct Node {
    NodeKind kind = NodeKind::None;
    int record = -1;
    int guide = -1;

    static Node Root() { return {NodeKind::Root, -1, -1}; }
    static Node Record(int r) { return {NodeKind::Record, r, -1}; }
    static Node GuideWave(int r, int g) { return {NodeKind::GuideWave, r, g}; }
    bool operator==(const Node&) const = default;
};

// The record and guide wave the views are to show.
struct Hint {
    int record = 0;
    int guide = 0;
    bool operator==(const Hint&) const = default;
};

// A selected item: what the tree keeps as chosen (-1: none) and what the views show.
struct SelectOutcome {
    bool valid = false;  // false: the item stands for nothing, nothing changes
    int selectedRecord = -1;
    int selectedGuide = -1;
    Hint hint;
};
// firstRecord: the record of the top item's first child, -1 when it has none.
SelectOutcome OnSelect(const Node& node, int firstRecord);

// The result of Insert, Add or Delete.
struct EditOutcome {
    enum class Change { None, RecordInserted, RecordRemoved, GuideWaveRemoved };
    Change change = Change::None;
    // The record inserted or removed, the guide wave removed.
    int record = -1;
    int guide = -1;
    // After removing the only record, a new empty record stands at index 0.
    bool refilled = false;
    // The item to select and what the views show.
    Node select;
    Hint hint;
};

// The most records a file holds.
inline constexpr int kMaxRecords = VekCa2::kMaxRecords;

// Insert takes the selected record (the first one when the top item is selected) and puts a new
// empty record before it; Add puts it after the selected record (the last one for the top item).
// Nothing happens for any other item or a file that is full.
bool CanInsertOrAdd(const VekCa2& file, const Node& selected);
EditOutcome Insert(VekCa2& file, const Node& selected);
EditOutcome Add(VekCa2& file, const Node& selected);

// Deletes the selected record or guide wave after asking (9279, 9278); the top item gets message
// 9277. The file never ends up without a record. Afterwards the record now at the deleted one's
// place (the last record when it was the last) is selected; after a guide wave the guide wave now
// at its place, the one before it when it was the last, or the record when none is left.
EditOutcome Delete(VekCa2& file, const Node& selected);

// The record or guide wave removed without asking, with the same selection afterwards.
EditOutcome RemoveRecord(VekCa2& file, int record);
EditOutcome RemoveGuideWave(VekCa2& file, int record, int guide);

}  // namespace caxtree
