#pragma once
// What the job wave view shows for a record, and what a marker moved by the user writes back.
// The view only draws what Show returns and hands the chart's marker reports to MarkersMoved;
// everything that decides a waveform, a marker position or a stored caliper lives here, so it
// runs without a window.
//
// The model remembers, across records, the calipers it last wrote (by boundary, first seven):
// a record that is not gauged starts with its markers there, boundary by boundary, and with the
// markers spread evenly over the waveform where nothing was written yet.

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/Data.h"
#include "jobs/JobWaveFilter.h"

class CWVXDoc;

class JobWaveModel {
public:
    // Boundaries whose last written caliper is remembered: those of a record of up to 8 layers.
    static constexpr int kRememberedBoundaries = 7;
    // The status the view reports to the main window each time it shows a record, with the
    // low-pass cut-off it chose.
    static constexpr int kStatusRecordShown = 100;
    // The waveform window of a record the gauge has not finished.
    static constexpr int kEmptyTimeBase = 20;

    struct Shown {
        int record = -1;
        // The gauge finished the record: its waveform is shown, with markers.
        bool done = false;
        // The waveform conditioned and with its baseline taken off; empty when not done.
        RefPtr<Data<double>> samples;
        // The cut-off chosen for the record (jobwave::kNoLpf when none).
        int32_t cutoff = jobwave::kNoLpf;
        int32_t windowStart = 0;            // ns
        int32_t timeBase = kEmptyTimeBase;  // ns per division
        int32_t gain = 0;                   // dB
        // One marker per layer boundary (sample indexes); none when not done.
        std::vector<int> markers;
        // Calipers were written into the record while it was shown: its table is out of date.
        bool calipersWritten = false;
    };

    explicit JobWaveModel(CWVXDoc& doc);

    // Prepares record `record` for showing. A done record that has no calipers yet gets the
    // marker positions written as its calipers (the record of the location family only when it
    // has more than one layer). A record number out of range comes back not done.
    Shown Show(int record, int32_t lpfSetting, bool autoBaseline);

    // The user moved markers of the record: every boundary whose position differs from its
    // caliper gets it as its caliper, and the layers on both sides of it (never the first or the
    // last layer) full confidence. The record counts as gauged afterwards and the document is
    // modified. False (nothing changed) for a record number out of range.
    bool MarkersMoved(int record, const std::vector<int>& positions);

    // The marker positions of a record as Show places them, without writing anything.
    std::vector<int> MarkerPositions(int record) const;

    const std::array<int32_t, kRememberedBoundaries>& LastMarkers() const { return m_aLastMarkers; }

    // The document put the record back to its restore point. A record that was not gauged there
    // gets its markers back where they stood before the user moved them (written as its calipers
    // again, as showing it wrote them), and the remembered markers go back to what they were
    // before the first move, so that no record shown later starts from an undone move.
    void RecordRestored(int record);

    // The cut-off for the shown waveform of a record (jobwave::kNoLpf when none).
    static int32_t LpfCutoff(int32_t lpfSetting, const VekWVX::Record& record);
    // Takes the baseline off: subtracts the samples' median, truncated toward zero.
    static void RemoveBaseline(Data<double>& samples);

private:
    using Markers = std::array<int32_t, kRememberedBoundaries>;

    void Remember(int boundary, int32_t caliper);
    // A record the gauge finished without placing its echoes takes its markers as calipers.
    static bool TakesMarkersAsCalipers(const VekWVX::Record& record);
    // Stores the positions as the record's calipers; true when any was stored.
    bool WriteMarkersAsCalipers(int record, const std::vector<int>& positions);
    // Called before the model changes a record: when the change writes the record's restore
    // point, the remembered markers of that moment are kept with it.
    void NoteRestorePoint(int record);

    // What the remembered markers were at a record's restore point and just before the user
    // first moved its markers after it.
    struct RestoreMarkers {
        uint64_t generation = 0;  // the document's restore-point generation they belong to
        Markers atRestorePoint{};
        bool moved = false;
        Markers beforeMove{};
    };

    CWVXDoc& m_doc;
    Markers m_aLastMarkers;
    std::unordered_map<int, RestoreMarkers> m_restoreMarkers;
};
