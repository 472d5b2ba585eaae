/*
 * Labels the records and guide waves of the tree and turns a selected Node into what the views
 * show or into a change of the file. The edit functions change the file at once and describe the
 * change in an EditOutcome, from which the caller updates its items; a default outcome means that
 * the file was left alone. Insert and Add both end in InsertAt with different indexes, and Delete
 * asks before it calls RemoveRecord or RemoveGuideWave.
 */
#include "calibration/CaxRecordTree.h"

#include <algorithm>
#include <cstdio>

#include "core/ShowMessageBox.h"
#include "core/VekStringTable.h"
#include "platform/Cp1252Text.h"

namespace caxtree {

const char* RecordFormat(int recordCount) {
    // Numbers are padded with zeros to the width chosen from the count: the 7th of 42 records
    // starts with "07: ".
    if (recordCount < 10)
        return "%1d: %s";
    if (recordCount < 100)
        return "%02d: %s";
    return "%03d: %s";
}

QString RecordLabel(int record, int recordCount, const std::string& id, const std::string& group,
                    int layerCount, const std::string& thirdLayerName) {
    std::string name = id;
    // With no id, third layer "Quartz" and group "A", record index 4 of 12 becomes "05:
    // Quartz+-A".
    if (name.empty() && layerCount > 2)
        name = thirdLayerName + "+";
    if (!group.empty())
        name += "-" + group;
    // Record numbers stay below 32768 and names below 40 bytes: the buffer holds any label.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, RecordFormat(recordCount), record + 1, name.c_str());
    return FromCp1252(buffer);
}

QString RecordLabel(const VekCa2Record* data, int record, int recordCount) {
    if (!data)
        return RecordLabel(record, recordCount, {}, {}, 0, {});
    const int layers = data->GetLayerCount();
    std::string third;
    // Index 2 is the third layer. If none comes back, third stays empty and a record without an id
    // gets a name that starts with a bare "+".
    if (layers > 2) {
        if (const auto layer = data->GetLayer(2))
            third = layer->GetName();
    }
    return RecordLabel(record, recordCount, data->GetRecordId(), data->GetGroup(), layers, third);
}

QString GuideWaveLabel(int guide) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "GuideWave: %d", guide + 1);
    return QString::fromLatin1(buffer);
}

SelectOutcome OnSelect(const Node& node, int firstRecord) {
    SelectOutcome out;
    switch (node.kind) {
        case NodeKind::Root:
            out.valid = true;
            // The top item chooses no record, so selectedRecord stays -1, but the views still show
            // the first one; without children firstRecord is -1 and max makes it 0.
            out.hint = {std::max(0, firstRecord), 0};
            break;
        case NodeKind::Record:
            out.valid = true;
            out.selectedRecord = node.record;
            out.hint = {node.record, 0};
            break;
        case NodeKind::GuideWave:
            out.valid = true;
            out.selectedRecord = node.record;
            out.selectedGuide = node.guide;
            out.hint = {node.record, node.guide};
            break;
        case NodeKind::None:
            break;
    }
    return out;
}

namespace {

int GuideCount(const VekCa2& file, int record) {
    const RefPtr<VekCa2Record> r = file.GetCa2Record(record);
    return r ? r->GetGuideWaveCount() : 0;
}

bool IsRecord(const VekCa2& file, int record) {
    return record >= 0 && record < file.GetRecordCount();
}

// The record Insert or Add works on: the selected one, or for the top item the first (Insert)
// or the last (Add); -1 when there is none.
int TargetRecord(const VekCa2& file, const Node& selected, bool last) {
    // In an empty file this gives -1 or 0, and the IsRecord check in Insert and Add rejects both.
    if (selected.kind == NodeKind::Root)
        return last ? file.GetRecordCount() - 1 : 0;
    if (selected.kind == NodeKind::Record)
        return selected.record;
    return -1;
}

EditOutcome InsertAt(VekCa2& file, int index) {
    EditOutcome out;
    // index may equal the record count, which appends: Add on the last of 5 records passes 5. The
    // callers have checked that there is room.
    file.InsertRecord(static_cast<int16_t>(index));
    out.change = EditOutcome::Change::RecordInserted;
    out.record = index;
    out.select = Node::Record(index);
    out.hint = {index, 0};
    return out;
}

}  // namespace

bool CanInsertOrAdd(const VekCa2& file, const Node& selected) {
    // A full file takes no record more: the index of one more would leave the file's range.
    return selected.kind == NodeKind::Record && IsRecord(file, selected.record) &&
           file.GetRecordCount() < kMaxRecords;
}

EditOutcome Insert(VekCa2& file, const Node& selected) {
    const int r = TargetRecord(file, selected, false);
    if (!IsRecord(file, r) || file.GetRecordCount() >= kMaxRecords)
        return {};
    return InsertAt(file, r);
}

EditOutcome Add(VekCa2& file, const Node& selected) {
    const int r = TargetRecord(file, selected, true);
    if (!IsRecord(file, r) || file.GetRecordCount() >= kMaxRecords)
        return {};
    return InsertAt(file, r + 1);
}

EditOutcome RemoveRecord(VekCa2& file, int record) {
    EditOutcome out;
    if (!IsRecord(file, record))
        return out;
    file.EraseRecord(static_cast<int16_t>(record));
    out.change = EditOutcome::Change::RecordRemoved;
    out.record = record;
    if (file.GetRecordCount() == 0) {
        // A calibration file always keeps a record.
        file.InsertRecord(0);
        out.refilled = true;
    }
    // Counted after the erase and the refill: removing index 4 of 5 selects 3, removing index 1
    // selects 1, and removing the only record selects the new one at 0.
    const int shown = std::min(record, file.GetRecordCount() - 1);
    out.select = Node::Record(shown);
    out.hint = {shown, 0};
    return out;
}

EditOutcome RemoveGuideWave(VekCa2& file, int record, int guide) {
    EditOutcome out;
    const RefPtr<VekCa2Record> r = file.GetCa2Record(record);
    if (!r || guide < 0 || guide >= r->GetGuideWaveCount())
        return out;
    r->EraseGuideWave(static_cast<int16_t>(guide));
    out.change = EditOutcome::Change::GuideWaveRemoved;
    out.record = record;
    out.guide = guide;
    const int left = r->GetGuideWaveCount();
    if (left == 0) {
        out.select = Node::Record(record);
        out.hint = {record, 0};
    } else {
        // Of 3 guide waves, removing index 2 leaves 2 and selects min(2, 1) = 1; removing index 0
        // selects the one that moved into its place.
        const int shown = std::min(guide, left - 1);
        out.select = Node::GuideWave(record, shown);
        out.hint = {record, shown};
    }
    return out;
}

EditOutcome Delete(VekCa2& file, const Node& selected) {
    switch (selected.kind) {
        case NodeKind::Root:
            ShowMessageBox(VekLoadString(kMsgSelectToDelete), kMbOk);
            return {};
        case NodeKind::Record:
            // Checked before asking, so that no question is put for a record that is not there.
            // The message counts from 1, like the labels.
            if (!IsRecord(file, selected.record))
                return {};
            if (ShowMessageBox(VekFormatString(kMsgDeleteRecord, selected.record + 1),
                               kMbYesNo | kMbIconExclamation) != kIdYes)
                return {};
            return RemoveRecord(file, selected.record);
        case NodeKind::GuideWave:
            // GuideCount is 0 when the file returns no record, so such a node is dropped here
            // without a question.
            if (selected.guide < 0 || selected.guide >= GuideCount(file, selected.record))
                return {};
            if (ShowMessageBox(VekFormatString(kMsgDeleteGuideWave, selected.guide + 1),
                               kMbYesNo | kMbIconExclamation) != kIdYes)
                return {};
            return RemoveGuideWave(file, selected.record, selected.guide);
        case NodeKind::None:
            break;
    }
    return {};
}

}  // namespace caxtree
