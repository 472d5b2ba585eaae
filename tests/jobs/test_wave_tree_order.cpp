// The record tree's rules without a window: the sort orders and their ties, the setting that
// chooses the order at open, the "Sort By" menu states, and what leaving a record does with the
// Autogauge dialog (mark it verified, stop a whole-job run) and when "Remove From Guide List" is
// offered.
#include <gtest/gtest.h>

#include <vector>

#include "RecordingAgDialog.h"
#include "jobs/WaveTreeOrder.h"

namespace {

using namespace wavetree;

Entry E(int32_t record, const char* label, int robot = 0, int sensor = 0, int placement = 0,
        int location = 0) {
    Entry e;
    e.record = record;
    e.label = label;
    e.location.m_nRobot = robot;
    e.location.m_nSensor = sensor;
    e.location.m_nPlacement = placement;
    e.location.m_nLocation = location;
    return e;
}

std::vector<int32_t> Sorted(const std::vector<Entry>& entries, int command) {
    SortKeys keys{};
    EXPECT_TRUE(KeysForCommand(command, &keys));
    return SortedRecords(entries, keys);
}

TEST(WaveTreeOrder, EachCommandOrdersByItsKeys) {
    // record, label, robot, sensor, placement, location
    const std::vector<Entry> entries = {
        E(0, "Roof", 2, 1, 3, 40), E(1, "Door", 1, 2, 3, 10), E(2, "door", 1, 1, 5, 30),
        E(3, "Door", 2, 1, 1, 20), E(4, "Hood", 1, 1, 5, 50),
    };
    struct Case {
        int command;
        std::vector<int32_t> order;
    };
    const Case cases[] = {
        {kSortByRecord, {0, 1, 2, 3, 4}},
        // Bytes compare: upper case sorts before lower case; equal labels keep the lower record
        // first.
        {kSortByName, {1, 3, 4, 0, 2}},
        // Robot, then sensor, then placement.
        {kSortByRobotSensor, {2, 4, 1, 3, 0}},
        {kSortByLocation, {1, 3, 2, 0, 4}},
        // Placement, then robot, then sensor.
        {kSortByPlacement, {3, 1, 0, 2, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(Sorted(entries, c.command), c.order);
        // The order does not depend on the order the entries come in.
        std::vector<Entry> reversed(entries.rbegin(), entries.rend());
        EXPECT_EQ(Sorted(reversed, c.command), c.order);
    }
    EXPECT_FALSE(KeysForCommand(32812, nullptr));
}

TEST(WaveTreeOrder, LabelsCompareAsUnsignedBytes) {
    const SortKeys byLabel = {kKeyLabel, kKeyEnd, kKeyEnd, kKeyEnd};
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    const Case cases[] = {
        {"Hood", "Hood", 0},     {"Hood", "Hood *", -1},  // a prefix sorts first
        {"Z", "\xC4rmel", -1},  // Windows-1252 A-umlaut is above every ASCII byte
        {"\xE9t\xE9", "ete", 1}, {"", "A", -1},
    };
    for (const Case& c : cases) {
        const int forward = CompareItems(E(0, c.a), E(1, c.b), byLabel);
        const int backward = CompareItems(E(1, c.b), E(0, c.a), byLabel);
        EXPECT_EQ((forward > 0) - (forward < 0), c.sign) << c.a << " vs " << c.b;
        EXPECT_EQ((backward > 0) - (backward < 0), -c.sign) << c.a << " vs " << c.b;
    }
    // Keys stop at the first 0: records with equal labels compare equal without a second key.
    EXPECT_EQ(CompareItems(E(0, "A"), E(5, "A"), byLabel), 0);
    EXPECT_LT(CompareItems(E(0, "A"), E(5, "A"), {kKeyLabel, kKeyRecord, kKeyEnd, kKeyEnd}), 0);
}

TEST(WaveTreeOrder, SettingChoosesTheOrderAtOpen) {
    struct Case {
        int32_t setting;
        int32_t kind;
        int command;
    };
    const Case cases[] = {
        {0, 42, kSortByRecord},      {1, 31, kSortByName},     {1, 42, kSortByName},
        {2, 42, kSortByRobotSensor}, {3, 42, kSortByLocation}, {4, 42, kSortByPlacement},
        {2, 31, kSortByRecord},      {3, 0, kSortByRecord},    {4, 43, kSortByRecord},
        {5, 42, kSortByRecord},      {-1, 42, kSortByRecord},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InitialSortCommand(c.setting, c.kind), c.command) << c.setting << " / " << c.kind;
}

TEST(WaveTreeOrder, SortMenuStates) {
    struct Case {
        int command;
        int current;
        bool locationJob;
        bool enabled;
        bool checked;
    };
    const Case cases[] = {
        {kSortByRecord, kSortByRecord, false, true, true},
        {kSortByName, kSortByRecord, false, true, false},
        {kSortByLocation, kSortByRecord, false, false, false},
        {kSortByPlacement, kSortByPlacement, false, false, false},  // never checked while disabled
        {kSortByRobotSensor, kSortByRobotSensor, true, true, true},
        {kSortByLocation, kSortByName, true, true, false},
    };
    for (const Case& c : cases) {
        const CommandState s = SortCommandState(c.command, c.current, c.locationJob);
        EXPECT_EQ(s.enabled, c.enabled) << c.command;
        EXPECT_EQ(s.checked, c.checked) << c.command;
    }
}

TEST(WaveTreeOrder, LeavingARecordMarksItUnlessTheDialogIsRunningTheJob) {
    struct Case {
        const char* what;
        bool autoMark, verified, skip;
        bool hasDialog, selecting, running, wrapped;
        bool mark;
    };
    const Case cases[] = {
        {"no dialog", true, false, false, false, false, false, false, true},
        {"setting off", false, false, false, false, false, false, false, false},
        {"already verified", true, true, false, false, false, false, false, false},
        {"mark just taken off", true, false, true, false, false, false, false, false},
        {"user moves, dialog idle", true, false, false, true, false, false, false, true},
        {"user moves during a run", true, false, false, true, false, true, false, true},
        {"dialog selects, single record", true, false, false, true, true, false, false, true},
        {"dialog selects during a run", true, false, false, true, true, true, false, false},
        {"run wrapped round", true, false, false, true, false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingAgDialog dialog;
        dialog.selecting = c.selecting;
        dialog.running = c.running;
        dialog.wrapped = c.wrapped;
        EXPECT_EQ(DecideAutoMark(c.autoMark, c.verified, c.skip, c.hasDialog ? &dialog : nullptr),
                  c.mark);
        // The wrapped flag is taken (cleared) exactly when it decided.
        EXPECT_EQ(dialog.wrapped,
                  c.wrapped && !(c.hasDialog && c.autoMark && !c.verified && !c.skip));
    }
}

TEST(WaveTreeOrder, OnlyTheUsersSelectionStopsAWholeJobRun) {
    RecordingAgDialog dialog;
    EXPECT_FALSE(SelectionStopsAutogaugeAll(nullptr));
    EXPECT_FALSE(SelectionStopsAutogaugeAll(&dialog));
    dialog.running = true;
    EXPECT_TRUE(SelectionStopsAutogaugeAll(&dialog));
    dialog.selecting = true;
    EXPECT_FALSE(SelectionStopsAutogaugeAll(&dialog));
}

TEST(WaveTreeOrder, RemoveFromGuideListNeedsTheShownRecordInTheList) {
    RecordingAgDialog dialog;
    dialog.guides = {"L12 R2 X1 P7", "Hood"};
    EXPECT_TRUE(CanRemoveGuideWave(&dialog, true, "hood"));
    EXPECT_FALSE(CanRemoveGuideWave(&dialog, false, "Hood"));
    EXPECT_FALSE(CanRemoveGuideWave(&dialog, true, "Hoo"));
    EXPECT_FALSE(CanRemoveGuideWave(nullptr, true, "Hood"));
}

}  // namespace
