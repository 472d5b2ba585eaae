#pragma once
// The rules of the job's record tree that need no window: the five sort orders and their keys,
// the comparison that orders the records, the command states of the "Sort By" menu, and the
// decisions the tree takes with the Autogauge dialog when the user leaves a record (mark it
// verified or not, stop a whole-job run) and when the context menu offers "Remove From Guide
// List".

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "jobs/CLocation.h"

class JobAutogaugeDialog;
struct CLogCtrlDataProvider;

namespace wavetree {

// Sort keys: 0 ends the list.
enum SortKey : int32_t {
    kKeyEnd = 0,
    kKeyRecord = 1,
    kKeyLabel = 2,
    kKeyRobot = 3,
    kKeySensor = 4,
    kKeyPlacement = 5,
    kKeyLocation = 6,
};
using SortKeys = std::array<int32_t, 4>;

// The sort commands of the "Sort By" menus.
inline constexpr int kSortByRecord = 32813;
inline constexpr int kSortByLocation = 32814;
inline constexpr int kSortByPlacement = 32815;
inline constexpr int kSortByRobotSensor = 32816;
inline constexpr int kSortByName = 32817;

// The keys of a sort command; false for any other command.
bool KeysForCommand(int command, SortKeys* keys);

// The job kind: revision of the first record / 10000 (42 marks records with location
// variables); 0 for a job without records.
int32_t JobKind(CLogCtrlDataProvider& provider);
inline constexpr int32_t kLocationJobKind = 42;

// The order the SortWaveRecordsBy setting asks for at open: 1 name; 2 robot/sensor, 3 location,
// 4 placement only for jobs of the location kind; anything else the record order.
int InitialSortCommand(int32_t setting, int32_t jobKind);

// What a sort command shows in a menu: "Record" and "Name" always enabled, the three location
// orders only for a job with records whose first record is of the location revisions; an enabled
// command is checked when it is the order in force.
struct CommandState {
    bool enabled = false;
    bool checked = false;
};
CommandState SortCommandState(int command, int currentCommand, bool locationJob);

// One record as the tree orders it. The label is the item's text as shown (Windows-1252 bytes).
struct Entry {
    int32_t record = 0;
    std::string label;
    CLocation location;
};

// Orders two entries by the keys, first key first: negative, 0 or positive. Labels compare byte
// by byte as unsigned characters.
int CompareItems(const Entry& a, const Entry& b, const SortKeys& keys);

// The record order of the entries under the keys; entries that compare equal keep their record
// order.
std::vector<int32_t> SortedRecords(const std::vector<Entry>& entries, const SortKeys& keys);

// Leaving a record that is not verified: whether it is marked verified now. With automatic
// marking on and the record not kept from it, the Autogauge dialog decides: none, or one that is
// not selecting the record itself, or one selecting without a whole-job run going: mark. A run
// that has just wrapped round to the first record clears its flag and does not mark.
bool DecideAutoMark(bool autoMarkOn, bool verified, bool skipAutoMark, JobAutogaugeDialog* dialog);

// A selection that the dialog did not make itself ends a whole-job run going on.
bool SelectionStopsAutogaugeAll(const JobAutogaugeDialog* dialog);

// "Remove From Guide List" is offered when a dialog exists, Autogauge is enabled and the guide
// list holds the location name of the record the dialog shows.
bool CanRemoveGuideWave(const JobAutogaugeDialog* dialog, bool autogaugeEnabled,
                        const std::string& locationName);

}  // namespace wavetree
