// The record tree's logic without a window: record and guide-wave labels, what a selected item
// shows, and Insert, Add and Delete on a calibration file with the item selected afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calibration/CaxRecordTree.h"
#include "core/ShowMessageBox.h"

using caxtree::EditOutcome;
using caxtree::Hint;
using caxtree::Node;

namespace {

struct LabelCase {
    int record;
    int count;
    std::string id;
    std::string group;
    int layers;
    std::string third;
    QString expected;
};

TEST(CaxTreeLabels, RecordLabelsByCountIdGroupAndLayers) {
    const LabelCase cases[] = {
        {0, 9, "A", "", 0, "", "1: A"},
        {8, 9, "I", "", 0, "", "9: I"},
        {0, 10, "A", "", 0, "", "01: A"},
        {9, 10, "J", "", 0, "", "10: J"},
        {0, 12, "ABC", "G1", 0, "", "01: ABC-G1"},
        {0, 12, "", "", 4, "Clear", "01: Clear+"},
        {0, 12, "", "G", 3, "Steel", "01: Steel+-G"},
        // Two layers have no third to stand in for the id.
        {0, 12, "", "", 2, "", "01: "},
        {0, 12, "", "G1", 0, "", "01: -G1"},
        {0, 100, "A", "", 0, "", "001: A"},
        {99, 100, "A", "", 0, "", "100: A"},
        {32766, 32767, "Z", "", 0, "", "32767: Z"},
        // The file's texts are Windows-1252.
        {0, 1, "5\xB5m", "", 0, "", QStringLiteral("1: 5\u00B5m")},
    };
    for (const LabelCase& c : cases)
        EXPECT_EQ(caxtree::RecordLabel(c.record, c.count, c.id, c.group, c.layers, c.third),
                  c.expected)
            << c.record << " of " << c.count;
    EXPECT_EQ(caxtree::GuideWaveLabel(0), "GuideWave: 1");
    EXPECT_EQ(caxtree::GuideWaveLabel(11), "GuideWave: 12");
}

TEST(CaxTreeSelection, WhatASelectedItemShows) {
    struct Case {
        Node node;
        int firstRecord;
        bool valid;
        int record;
        int guide;
        Hint hint;
    };
    const Case cases[] = {
        {Node::Root(), 0, true, -1, -1, {0, 0}},   {Node::Root(), -1, true, -1, -1, {0, 0}},
        {Node::Record(3), 0, true, 3, -1, {3, 0}}, {Node::GuideWave(2, 1), 0, true, 2, 1, {2, 1}},
        {Node{}, 0, false, -1, -1, {0, 0}},
    };
    for (const Case& c : cases) {
        const caxtree::SelectOutcome out = caxtree::OnSelect(c.node, c.firstRecord);
        EXPECT_EQ(out.valid, c.valid);
        EXPECT_EQ(out.selectedRecord, c.record);
        EXPECT_EQ(out.selectedGuide, c.guide);
        EXPECT_EQ(out.hint, c.hint);
    }
}

// A file described as one id per record with its number of guide waves, and back.
struct Rec {
    std::string id;
    int guides;
    bool operator==(const Rec&) const = default;
};

RefPtr<VekCa2> MakeFile(const std::vector<Rec>& records) {
    RefPtr<VekCa2> file(new VekCa2);
    for (size_t i = 0; i < records.size(); ++i) {
        file->InsertRecord(static_cast<int16_t>(i));
        RefPtr<VekCa2Record> r = file->GetCa2Record(static_cast<int32_t>(i));
        r->SetRecordId(records[i].id.c_str());
        r->SetGuideWaveCount(static_cast<int16_t>(records[i].guides));
        for (int g = 0; g < records[i].guides; ++g)
            r->GetGuideWave(static_cast<int16_t>(g))->SetNsPerDivision(static_cast<uint16_t>(g));
    }
    return file;
}

std::vector<Rec> Describe(const VekCa2& file) {
    std::vector<Rec> out;
    for (int i = 0; i < file.GetRecordCount(); ++i) {
        RefPtr<VekCa2Record> r = file.GetCa2Record(i);
        out.push_back({r->GetRecordId(), r->GetGuideWaveCount()});
    }
    return out;
}

// Answers the questions and keeps their texts.
struct Answers {
    explicit Answers(int answer) {
        m_old = SetMessageBoxHandler(
            [this, answer](const std::string& text, unsigned type, const unsigned*) {
                texts.push_back(text);
                types.push_back(type);
                return (type & kMbTypeMask) == kMbYesNo ? answer : kIdOk;
            });
    }
    ~Answers() { SetMessageBoxHandler(m_old); }
    std::vector<std::string> texts;
    std::vector<unsigned> types;

private:
    MessageBoxHandler m_old;
};

enum class Op { Insert, Add, Delete };

struct EditCase {
    const char* name;
    std::vector<Rec> before;
    Op op;
    Node selected;
    int answer;
    std::vector<Rec> after;
    EditOutcome::Change change;
    Node select;
    Hint hint;
    std::string question;  // empty: none asked
};

TEST(CaxTreeEdits, InsertAddAndDeleteOnTheFile) {
    using C = EditOutcome::Change;
    const std::vector<Rec> abc = {{"A", 0}, {"B", 2}, {"C", 1}};
    const EditCase cases[] = {
        {"insert before the selected record",
         abc,
         Op::Insert,
         Node::Record(1),
         kIdYes,
         {{"A", 0}, {"", 0}, {"B", 2}, {"C", 1}},
         C::RecordInserted,
         Node::Record(1),
         {1, 0},
         ""},
        {"insert with the top item selected goes first",
         abc,
         Op::Insert,
         Node::Root(),
         kIdYes,
         {{"", 0}, {"A", 0}, {"B", 2}, {"C", 1}},
         C::RecordInserted,
         Node::Record(0),
         {0, 0},
         ""},
        {"insert on a guide wave does nothing",
         abc,
         Op::Insert,
         Node::GuideWave(1, 0),
         kIdYes,
         abc,
         C::None,
         Node{},
         {0, 0},
         ""},
        {"add after the selected record",
         abc,
         Op::Add,
         Node::Record(1),
         kIdYes,
         {{"A", 0}, {"B", 2}, {"", 0}, {"C", 1}},
         C::RecordInserted,
         Node::Record(2),
         {2, 0},
         ""},
        {"add with the top item selected goes last",
         abc,
         Op::Add,
         Node::Root(),
         kIdYes,
         {{"A", 0}, {"B", 2}, {"C", 1}, {"", 0}},
         C::RecordInserted,
         Node::Record(3),
         {3, 0},
         ""},
        {"delete a middle record selects the one now in its place",
         abc,
         Op::Delete,
         Node::Record(1),
         kIdYes,
         {{"A", 0}, {"C", 1}},
         C::RecordRemoved,
         Node::Record(1),
         {1, 0},
         "Do you want to delete record 2?"},
        {"delete the last record selects the new last",
         abc,
         Op::Delete,
         Node::Record(2),
         kIdYes,
         {{"A", 0}, {"B", 2}},
         C::RecordRemoved,
         Node::Record(1),
         {1, 0},
         "Do you want to delete record 3?"},
        {"no keeps the record",
         abc,
         Op::Delete,
         Node::Record(1),
         kIdNo,
         abc,
         C::None,
         Node{},
         {0, 0},
         "Do you want to delete record 2?"},
        {"the only record is replaced by an empty one",
         {{"ONLY", 3}},
         Op::Delete,
         Node::Record(0),
         kIdYes,
         {{"", 0}},
         C::RecordRemoved,
         Node::Record(0),
         {0, 0},
         "Do you want to delete record 1?"},
        {"delete a middle guide wave selects the one now in its place",
         {{"A", 3}},
         Op::Delete,
         Node::GuideWave(0, 1),
         kIdYes,
         {{"A", 2}},
         C::GuideWaveRemoved,
         Node::GuideWave(0, 1),
         {0, 1},
         "Do you want to delete guideWave 2?"},
        {"delete the last guide wave selects the previous one",
         {{"A", 3}},
         Op::Delete,
         Node::GuideWave(0, 2),
         kIdYes,
         {{"A", 2}},
         C::GuideWaveRemoved,
         Node::GuideWave(0, 1),
         {0, 1},
         "Do you want to delete guideWave 3?"},
        {"delete the only guide wave selects its record",
         {{"A", 0}, {"B", 1}},
         Op::Delete,
         Node::GuideWave(1, 0),
         kIdYes,
         {{"A", 0}, {"B", 0}},
         C::GuideWaveRemoved,
         Node::Record(1),
         {1, 0},
         "Do you want to delete guideWave 1?"},
        {"no keeps the guide wave",
         {{"A", 3}},
         Op::Delete,
         Node::GuideWave(0, 0),
         kIdNo,
         {{"A", 3}},
         C::None,
         Node{},
         {0, 0},
         "Do you want to delete guideWave 1?"},
        {"the top item is not deleted",
         abc,
         Op::Delete,
         Node::Root(),
         kIdYes,
         abc,
         C::None,
         Node{},
         {0, 0},
         "Please select a cal record or guide wave to delete."},
        {"a guide wave the record does not have",
         abc,
         Op::Delete,
         Node::GuideWave(0, 0),
         kIdYes,
         abc,
         C::None,
         Node{},
         {0, 0},
         ""},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        RefPtr<VekCa2> file = MakeFile(c.before);
        Answers answers(c.answer);
        EditOutcome out;
        switch (c.op) {
            case Op::Insert:
                out = caxtree::Insert(*file, c.selected);
                break;
            case Op::Add:
                out = caxtree::Add(*file, c.selected);
                break;
            case Op::Delete:
                out = caxtree::Delete(*file, c.selected);
                break;
        }
        EXPECT_EQ(Describe(*file), c.after);
        EXPECT_EQ(out.change, c.change);
        if (c.change != C::None) {
            EXPECT_EQ(out.select, c.select);
            EXPECT_EQ(out.hint, c.hint);
        }
        if (c.question.empty()) {
            EXPECT_TRUE(answers.texts.empty());
        } else {
            ASSERT_EQ(answers.texts.size(), 1u);
            EXPECT_EQ(answers.texts[0], c.question);
            // The questions warn; the top item's note has no icon.
            EXPECT_EQ(answers.types[0],
                      c.selected == Node::Root() ? kMbOk : kMbYesNo | kMbIconExclamation);
        }
    }
}

TEST(CaxTreeEdits, TheRemainingGuideWavesKeepTheirOrder) {
    RefPtr<VekCa2> file = MakeFile({{"A", 4}});
    caxtree::RemoveGuideWave(*file, 0, 1);
    RefPtr<VekCa2Record> r = file->GetCa2Record(0);
    ASSERT_EQ(r->GetGuideWaveCount(), 3);
    EXPECT_EQ(r->GetGuideWave(0)->GetNsPerDivision(), 0);
    EXPECT_EQ(r->GetGuideWave(1)->GetNsPerDivision(), 2);
    EXPECT_EQ(r->GetGuideWave(2)->GetNsPerDivision(), 3);
}

// Removing without asking (a cut or a moving drag) leaves the same file and selection as Delete
// answered Yes, and asks nothing.
TEST(CaxTreeEdits, RemovingWithoutAskingMatchesDelete) {
    Answers answers(kIdNo);
    RefPtr<VekCa2> file = MakeFile({{"A", 0}, {"B", 2}});
    EditOutcome out = caxtree::RemoveRecord(*file, 1);
    EXPECT_EQ(Describe(*file), (std::vector<Rec>{{"A", 0}}));
    EXPECT_EQ(out.select, Node::Record(0));
    out = caxtree::RemoveRecord(*file, 0);
    EXPECT_TRUE(out.refilled);
    EXPECT_EQ(Describe(*file), (std::vector<Rec>{{"", 0}}));
    EXPECT_EQ(caxtree::RemoveRecord(*file, 5).change, EditOutcome::Change::None);
    EXPECT_TRUE(answers.texts.empty());
}

// A file of the most records the format holds takes none more: the next index would leave the
// range of record numbers.
TEST(CaxTreeEdits, AFullFileTakesNoRecordMore) {
    RefPtr<VekCa2> file(new VekCa2);
    file->SetRecordCount(static_cast<int16_t>(caxtree::kMaxRecords));
    ASSERT_EQ(file->GetRecordCount(), caxtree::kMaxRecords);
    EXPECT_FALSE(caxtree::CanInsertOrAdd(*file, Node::Record(0)));
    EXPECT_EQ(caxtree::Insert(*file, Node::Record(0)).change, EditOutcome::Change::None);
    EXPECT_EQ(caxtree::Add(*file, Node::Root()).change, EditOutcome::Change::None);
    EXPECT_EQ(file->GetRecordCount(), caxtree::kMaxRecords);
    file->EraseRecord(0);
    EXPECT_TRUE(caxtree::CanInsertOrAdd(*file, Node::Record(0)));
    // Only a record item enables Insert and Add.
    EXPECT_FALSE(caxtree::CanInsertOrAdd(*file, Node::Root()));
    EXPECT_FALSE(caxtree::CanInsertOrAdd(*file, Node::GuideWave(0, 0)));
}

}  // namespace
