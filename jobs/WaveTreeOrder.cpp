/*
 * Works out the order of the job's record tree and answers the tree's Autogauge questions, without
 * touching a window. A menu command becomes a short list of keys in KeysForCommand; SortedRecords
 * applies them through CompareItems and returns record numbers. The Autogauge decisions read the
 * dialog's state, and only DecideAutoMark changes it, by clearing the wrapped flag.
 */
#include "jobs/WaveTreeOrder.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "jobs/CLogCtrlDataProvider.h"
#include "jobs/JobAutogauge.h"
#include "jobs/JobWaveFilter.h"

namespace wavetree {

// An unknown command leaves *keys untouched. keys may be null when only the test is wanted.
bool KeysForCommand(int command, SortKeys* keys) {
    SortKeys k{};
    switch (command) {
        case kSortByRecord:
            k = {kKeyRecord, kKeyEnd, kKeyEnd, kKeyEnd};
            break;
        case kSortByName:
            k = {kKeyLabel, kKeyRecord, kKeyEnd, kKeyEnd};
            break;
        case kSortByRobotSensor:
            k = {kKeyRobot, kKeySensor, kKeyPlacement, kKeyEnd};
            break;
        case kSortByLocation:
            k = {kKeyLocation, kKeyEnd, kKeyEnd, kKeyEnd};
            break;
        case kSortByPlacement:
            k = {kKeyPlacement, kKeyRobot, kKeySensor, kKeyEnd};
            break;
        default:
            return false;
    }
    if (keys)
        *keys = k;
    return true;
}

int32_t JobKind(CLogCtrlDataProvider& provider) {
    // Revision 0 is read only when there is a record; a revision number of 420015 then gives kind
    // 42 by integer division.
    if (provider.GetRecordCount() <= 0)
        return 0;
    const int32_t revision = jobwave::RevisionNumber(provider.GetRevision(0));
    return revision / 10000;
}

int InitialSortCommand(int32_t setting, int32_t jobKind) {
    const bool locationJob = jobKind == kLocationJobKind;
    switch (setting) {
        case 1:
            return kSortByName;
        case 2:
            return locationJob ? kSortByRobotSensor : kSortByRecord;
        case 3:
            return locationJob ? kSortByLocation : kSortByRecord;
        case 4:
            return locationJob ? kSortByPlacement : kSortByRecord;
        default:
            return kSortByRecord;
    }
}

CommandState SortCommandState(int command, int currentCommand, bool locationJob) {
    CommandState state;
    state.enabled = command == kSortByRecord || command == kSortByName || locationJob;
    // checked needs enabled, so a location order in force shows no check mark in a job of another
    // kind.
    state.checked = state.enabled && command == currentCommand;
    return state;
}

namespace {
// Compares instead of subtracting, since the difference of two int32_t values can overflow.
int Difference(int32_t a, int32_t b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

int CompareLabels(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    const int c = n ? std::memcmp(a.data(), b.data(), n) : 0;
    if (c != 0)
        return c < 0 ? -1 : 1;
    // With an equal common part the shorter label comes first: for "AB" and "ABC" this is
    // Difference(0, 1), which is -1.
    return Difference(static_cast<int32_t>(a.size() > b.size()),
                      static_cast<int32_t>(b.size() > a.size()));
}
}  // namespace

int CompareItems(const Entry& a, const Entry& b, const SortKeys& keys) {
    for (int32_t key : keys) {
        int result = 0;
        switch (key) {
            // The end key stops the comparison with a tie, which SortedRecords then breaks. A key
            // of no known kind counts as equal and the next one decides.
            case kKeyEnd:
                return 0;
            case kKeyRecord:
                result = Difference(a.record, b.record);
                break;
            case kKeyLabel:
                result = CompareLabels(a.label, b.label);
                break;
            case kKeyRobot:
                result = Difference(a.location.m_nRobot, b.location.m_nRobot);
                break;
            case kKeySensor:
                result = Difference(a.location.m_nSensor, b.location.m_nSensor);
                break;
            case kKeyPlacement:
                result = Difference(a.location.m_nPlacement, b.location.m_nPlacement);
                break;
            case kKeyLocation:
                result = Difference(a.location.m_nLocation, b.location.m_nLocation);
                break;
            default:
                break;
        }
        if (result != 0)
            return result;
    }
    return 0;
}

std::vector<int32_t> SortedRecords(const std::vector<Entry>& entries, const SortKeys& keys) {
    std::vector<size_t> order(entries.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // Sorts indices, so the entries stay in place. std::sort does not keep the order of equal
    // elements, so ties fall back to the record number and then to the index, which makes the
    // result the same each time.
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const int c = CompareItems(entries[a], entries[b], keys);
        if (c != 0)
            return c < 0;
        return entries[a].record != entries[b].record ? entries[a].record < entries[b].record
                                                      : a < b;
    });
    std::vector<int32_t> records;
    records.reserve(order.size());
    for (size_t i : order)
        records.push_back(entries[i].record);
    return records;
}

bool DecideAutoMark(bool autoMarkOn, bool verified, bool skipAutoMark, JobAutogaugeDialog* dialog) {
    if (!autoMarkOn || verified || skipAutoMark)
        return false;
    if (!dialog)
        return true;
    // Asked before the selection tests, so a wrapped run is not marked whatever the dialog is
    // doing. Clearing the flag makes it count for one call; the next goes by the tests below.
    if (dialog->IsWrapped()) {
        dialog->ClearWrapped();
        return false;
    }
    if (!dialog->IsSelectingRecord())
        return true;
    return !dialog->IsAutogaugeAllRunning();
}

bool SelectionStopsAutogaugeAll(const JobAutogaugeDialog* dialog) {
    return dialog && !dialog->IsSelectingRecord() && dialog->IsAutogaugeAllRunning();
}

bool CanRemoveGuideWave(const JobAutogaugeDialog* dialog, bool autogaugeEnabled,
                        const std::string& locationName) {
    return dialog && autogaugeEnabled && dialog->GuideListContains(locationName);
}

}  // namespace wavetree
