#pragma once
// What the velocity report reads: the calibration-data form's file name, comments, samples and
// the results of its last computation. The form implements it; the report holds it only while
// the object LifetimeObject names exists, so a report that outlives its form reads nothing.

#include <QString>
#include <vector>

#include "calibration/VelocityComputation.h"
#include "core/CalFormFile.h"

class QObject;

class VelocityReportSource {
public:
    // The object whose destruction ends this source (the form itself). The report watches it
    // through a QPointer and stops reading the moment it is gone.
    virtual QObject* LifetimeObject() = 0;

    // The form file's name (stem and ".cfm"), shown as "File / Job:".
    virtual QString FormFileName() const = 0;
    // The comments to print with the report, as the user typed them.
    virtual QString Comments() const = 0;
    // The samples in source order; the thicknesses in each sample's units.
    virtual const std::vector<CalSample>& Samples() const = 0;
    virtual int TrialsPerSample() const = 0;
    // The form's layer count: the largest sample layer count.
    virtual int LayerCount() const = 0;
    // One result per layer from the last successful computation.
    virtual const std::vector<CalLayerResult>& Results() const = 0;
    // Enabled samples at the last computation.
    virtual int EnabledCount() const = 0;

    // Whether the job or log the form computed from is still open. Once it is not, the report
    // closes itself at its next drawing.
    virtual bool IsSourceOpen() const = 0;
    // The source's layer time (ns) in the data provider's numbering (the form's layer L is
    // provider layer L + 1). The report draws the trial times stored in the results; it asks
    // here only for a result that carries none. Only called while IsSourceOpen().
    virtual float GetLayerTime(int record, int providerLayer) = 0;

protected:
    // Nobody deletes a form through this interface.
    ~VelocityReportSource() = default;
};
