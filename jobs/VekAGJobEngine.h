#pragma once
// The job document's own Autogauge driver: a VekAG over one record of a ".ca2" file that the
// user picks when the document first gauges. The picking itself (a file dialog and the record
// number prompt) belongs to the windows; they hand it in as a CalRecordChooser.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "autogauge/driver/VekAG.h"
#include "jobs/JobAutogauge.h"

class VekAGJobEngine : public JobAutogaugeEngine {
public:
    explicit VekAGJobEngine(std::unique_ptr<VekAG> driver);
    ~VekAGJobEngine() override;

    bool HasCalRecord() const override;
    int32_t GetBoundaryCount() const override;
    void LoadRecord(int32_t lpfOverride, const RefPtr<VekWVX::Record>& record, int32_t skip,
                    int32_t max) override;
    int32_t Step() override;
    int32_t GetCaliper(int32_t boundary) const override;
    AGConfidence GetConfidence(int32_t boundary) const override;
    int32_t GetCalLayerCount() const override;
    int32_t BeginTierScoring(int32_t boundaries) override;
    AGTierScores ScoreTier(int32_t tier) override;

    VekAG& GetDriver() const { return *m_driver; }

private:
    std::unique_ptr<VekAG> m_driver;
    int32_t m_nScoredBoundaries = 0;
};

// How the user picks the calibration record.
struct CalRecordChooser {
    // The ".ca2" file (an existing one); empty when the user cancelled.
    std::function<std::string()> chooseFile;
    // Called with the chosen file before the record is asked for, so that it shows in a window
    // of its own; may be empty.
    std::function<void(const std::string& path)> openAsDocument;
    // The 1-based record number the user entered (the prompt offers 1); whatever the user
    // does, the number in the prompt counts.
    std::function<int32_t()> askRecordNumber;
};

// A factory for CWVXDoc::SetEngineFactory: asks for a file and a record number and makes the
// driver over that record (limited to the file's record count). Null when the user cancelled
// the file choice; a driver without a calibration record when the number was 0 or less or the
// file held no records (the document does not keep such a driver).
JobAutogaugeEngineFactory MakeVekAGJobEngineFactory(CalRecordChooser chooser);
