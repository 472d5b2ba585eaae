#pragma once
// What the job document needs of the Autogauge driver and of the modeless Autogauge dialog. The
// driver that asks the user for a calibration file, and the dialog, live with the windows; they
// reach the document through the factories it is given, so the document gauges the same way
// with the real driver, a driver made in a test, or none.

#include <cstdint>
#include <functional>
#include <memory>

#include "core/VekWVX.h"

class CWVXDoc;

// One boundary's confidence as the engine reports it.
struct AGConfidence {
    int32_t mode = 0;
    double first = 0.0;
    double second = 0.0;
};

// The confidence the job stores for an engine entry: 0 when either value is at most 1e-64,
// first / second for mode 0, second / first otherwise.
double AGConfidenceValue(const AGConfidence& entry);

class JobAutogaugeEngine {
public:
    virtual ~JobAutogaugeEngine() = default;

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

// Makes the document's driver on first use, asking for the calibration record; null when none
// can be made.
using JobAutogaugeEngineFactory = std::function<std::unique_ptr<JobAutogaugeEngine>()>;

class JobAutogaugeDialog {
public:
    // Starts the run over all records from the first one of the tree, or stops a run going on.
    virtual void OnAutogaugeAll() = 0;
    virtual bool IsAutogaugeAllRunning() const = 0;
    // Stores the dialog's calibration-file choice and closes it.
    virtual void OnCancel() = 0;

protected:
    // The dialog deletes itself when its window goes, after telling the document
    // (CWVXDoc::OnAutogaugeDialogGone).
    ~JobAutogaugeDialog() = default;
};

// Creates and shows the dialog beside the document's frame, bound to its wave view; batch: the
// dialog writes its messages into its message text instead of showing boxes. Null when it
// cannot be made.
using JobAutogaugeDialogFactory = std::function<JobAutogaugeDialog*(CWVXDoc& doc, bool batch)>;
