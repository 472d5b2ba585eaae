#pragma once
// What the job document needs of the Autogauge driver and of the modeless Autogauge dialog. The
// driver that asks the user for a calibration file, and the dialog, live with the windows; they
// reach the document through the factories it is given, so the document gauges the same way
// with the real driver, a driver made in a test, or none.

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Data.h"
#include "core/VekWVX.h"

class CWVXDoc;
class QObject;

// One boundary's confidence as the engine reports it.
struct AGConfidence {
    int32_t mode = 0;
    double first = 0.0;
    double second = 0.0;
};

// The confidence the job stores for an engine entry: 0 when either value is at most 1e-64,
// first / second for mode 0, second / first otherwise.
double AGConfidenceValue(const AGConfidence& entry);

// The scores of one tier's placement, as the confidence list shows them.
struct AGTierScores {
    struct Boundary {
        std::array<double, 3> scores{};  // shape, size, space; 0 for an entry without pairs
        double composite = 0.0;
    };
    std::vector<Boundary> boundaries;
    std::array<double, 3> attributes{};  // the whole placement's shape, size and space
    double overall = 0.0;                // the whole placement's composite, as shown
    double ranking = 0.0;                // the overall score over the engine's tiers: the best wins
};

class JobAutogaugeEngine {
public:
    virtual ~JobAutogaugeEngine() = default;

    // --- the confidence list (scores of every tier for the record loaded) ---------------
    // The calibration record's layer count, 0 without one.
    virtual int32_t GetCalLayerCount() const {
        const int32_t boundaries = GetBoundaryCount();
        return boundaries > 0 ? boundaries + 1 : 0;
    }
    // After LoadRecord: prepares the scoring of `boundaries` boundaries; answers the tier count.
    virtual int32_t BeginTierScoring(int32_t /*boundaries*/) { return 0; }
    // Scores tier t (0 to the tier count - 1) of the record loaded.
    virtual AGTierScores ScoreTier(int32_t /*tier*/) { return {}; }

    // False when no calibration record was chosen: the document does not keep such a driver.
    virtual bool HasCalRecord() const = 0;
    // Boundaries the engine places: its calibration record's layer count - 1 (0 or more).
    virtual int32_t GetBoundaryCount() const = 0;
    // Prepares the engine for one record (waveform copied and filtered).
    virtual void LoadRecord(int32_t lpfOverride, const RefPtr<VekWVX::Record>& record, int32_t skip,
                            int32_t max) = 0;
    // One step: 0 finished, 1 more steps needed, anything else an error.
    virtual int32_t Step() = 0;
    // Results of a finished run, per boundary.
    virtual int32_t GetCaliper(int32_t boundary) const = 0;
    virtual AGConfidence GetConfidence(int32_t boundary) const = 0;
};

// The modeless "Confidence Data" window of a document: made for a calibration record of
// layerCount layers (its columns stay as made), then filled by each later request.
class JobConfidenceListView {
public:
    // Writes the 4 rows of cells (shape, size, space, composite) for columns 1 and on; cells
    // beyond the columns made are not written.
    virtual void ShowCells(const std::vector<std::vector<std::string>>& rows) = 0;
    // Closes the window (the document is going).
    virtual void Close() = 0;

protected:
    // The window deletes itself when it closes, after telling the document
    // (CWVXDoc::OnConfidenceListGone).
    ~JobConfidenceListView() = default;
};
using JobConfidenceListFactory =
    std::function<JobConfidenceListView*(CWVXDoc& doc, int32_t layerCount)>;

// Makes the document's driver on first use, asking for the calibration record; null when none
// can be made.
using JobAutogaugeEngineFactory = std::function<std::unique_ptr<JobAutogaugeEngine>()>;

// What the Autogauge dialog needs of the job window it is bound to: the record tree and the
// wave view of the document's frame. The frame hands it to the document when it is made
// (CWVXDoc::SetJobView) and takes it back before it goes.
class JobAutogaugeView {
public:
    // The record the wave view shows; -1 when none.
    virtual int32_t GetShownRecord() const = 0;
    // The waveform as the wave view shows it (conditioned and offset); null when none.
    virtual RefPtr<Data<short>> GetDisplayedWave() const = 0;
    // Selects the record in the tree; the tree's selection rules (automatic marking, the
    // wave view showing the record) follow as for a selection by the user. False when the
    // record has no item.
    virtual bool SelectRecord(int32_t record) = 0;
    // The records in the tree's current order.
    virtual std::vector<int32_t> GetRecordsInTreeOrder() const = 0;
    // The first record in the tree's order; -1 when there is none.
    virtual int32_t GetFirstRecordInTreeOrder() const {
        const std::vector<int32_t> order = GetRecordsInTreeOrder();
        return order.empty() ? -1 : order.front();
    }
    // The record after `record` in the tree's order; -1 after the last one and for a record the
    // tree does not hold. A walk over a large job asks this at every record: a view answers it
    // without going through the whole order.
    virtual int32_t GetNextRecordInTreeOrder(int32_t record) const {
        const std::vector<int32_t> order = GetRecordsInTreeOrder();
        const auto at = std::find(order.begin(), order.end(), record);
        return at != order.end() && at + 1 != order.end() ? *(at + 1) : -1;
    }
    // The tree shows the images the document holds for the record again, and the wave view the
    // record's calipers when it is the record shown.
    virtual void RefreshRecordImage(int32_t record) = 0;
    // The frame window (a QWidget), for placing dialogs beside it; null when none.
    virtual QObject* GetFrameWindow() const = 0;

protected:
    ~JobAutogaugeView() = default;
};

// A message the Autogauge dialog wrote for batch mode in place of a box, with the record it is
// about (its index in the job; -1 for none).
struct JobAutogaugeMessage {
    std::string text;
    int32_t record = -1;
};

class JobAutogaugeDialog {
public:
    // Starts the run over all records from the first one of the tree, or stops a run going on.
    virtual void OnAutogaugeAll() = 0;
    virtual bool IsAutogaugeAllRunning() const = 0;
    // Stops a whole-job run going on (its timer, its flag, its button's label).
    virtual void StopAutogaugeAll() = 0;
    // Gauges the shown record, first moving to the next record in the tree when the shown one
    // is the record gauged last.
    virtual void OnNext() = 0;
    // Adds the shown record's displayed waveform with its layers to the guide list.
    virtual void OnAddGuideWave() = 0;
    // Removes the selected guide wave from the guide list.
    virtual void OnRemoveGuideWave() = 0;
    // Shows the wave view's current record in the dialog.
    virtual void SyncToCurrentRecord() = 0;
    // Stores the dialog's calibration-file choice and closes it.
    virtual void OnCancel() = 0;
    // The dialog is selecting a record in the tree itself.
    virtual bool IsSelectingRecord() const = 0;
    // A whole-job run has just gone back to the first record; the tree clears the flag.
    virtual bool IsWrapped() const = 0;
    virtual void ClearWrapped() = 0;
    // The guide list holds an item with this text (exact, ignoring case).
    virtual bool GuideListContains(const std::string& text) const = 0;

    // Batch mode drives the dialog through these.
    // Shows a source page with its tab: 0 the guide list, 1 the calibration file.
    virtual void ShowSourcePage(int32_t page) = 0;
    // Puts a calibration-file path into the calibration-file field (caret after its end).
    virtual void SetCalibrationFilePath(const std::string& path) = 0;
    // The file of the calibration-file field is held, read whole and with at least one record.
    virtual bool IsCalibrationFileRead() const = 0;
    // The messages the dialog wrote instead of showing boxes (batch) since the last take, in the
    // order they came; taking them clears them.
    virtual std::vector<JobAutogaugeMessage> TakeBatchMessages() = 0;

protected:
    // The dialog deletes itself when its window goes, after telling the document
    // (CWVXDoc::OnAutogaugeDialogGone).
    ~JobAutogaugeDialog() = default;
};

// Creates and shows the dialog beside the document's frame, bound to its wave view; batch: the
// dialog writes its messages into its message text instead of showing boxes. Null when it
// cannot be made.
using JobAutogaugeDialogFactory = std::function<JobAutogaugeDialog*(CWVXDoc& doc, bool batch)>;
