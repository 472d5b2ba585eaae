#pragma once
// The data set of one calibration-data form and its rules: the source job or log whose records
// are the trials, the trials per sample, the samples with their given thicknesses, the comments,
// and the form file that keeps them. The form window shows it and hands it what the user types;
// the velocity computation and the report read it.
//
// The source document is held weakly: when it closes, the form notices (sourceClosed) and never
// reads it again. Record counts and layer counts from the source are taken as int and never
// below 0, so a record of fewer than two layers gives a sample without layers.

#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <string>

#include "calibration/CCalData.h"
#include "calibration/VelocityComputation.h"
#include "calibration/VelocityReportSource.h"
#include "core/CalFormFile.h"
#include "core/VekObserver.h"

class CDocument;
class CLoXDoc;
class CLogCtrlDataProvider;
class CWVXDoc;

class CalFormModel : public QObject, public CVekObserver, public VelocityReportSource {
    Q_OBJECT
public:
    enum SourceType : int { kSourceNone = -1, kSourceJob = 0, kSourceLog = 1 };

    static constexpr int kMinTrials = 1;
    static constexpr int kMaxTrials = 128;
    static constexpr int kDefaultTrials = 3;
    // The grid shows at least this many rows.
    static constexpr int kMinRows = 8;
    // Grid columns before the layers: the check and "Sample".
    static constexpr int kCheckColumn = 0;
    static constexpr int kSampleColumn = 1;
    static constexpr int kFirstLayerColumn = 2;

    // String-table ids.
    static constexpr uint32_t kStrMils = 9150;
    static constexpr uint32_t kStrMicrons = 9151;
    static constexpr uint32_t kStrUnknownUnits = 9152;
    static constexpr uint32_t kStrUnitsCaption = 9473;

    CalFormModel();
    ~CalFormModel() override;

    // --- the trials rule ----------------------------------------------------------------
    // The records split into samples of `trials` records each; not ok when the trials lie
    // outside 1 to 128 or the records are not a multiple of them.
    struct TrialsSplit {
        bool ok = false;
        int samples = 0;
    };
    static TrialsSplit SplitRecords(int records, int trials);

    // --- samples from a source ------------------------------------------------------------
    // One sample per `trials` records, enabled, in `units`, with as many layers (all 0) as the
    // sample's first record has layers less the two boundary layers (never below 0). Returns
    // the largest sample layer count.
    static int BuildSamples(CLogCtrlDataProvider& provider, int sampleCount, int trials,
                            int32_t units, std::vector<CalSample>& samples);
    // The largest layer count over the provider's records (the grid's column count); at least
    // the two columns before the layers.
    static int GridColumnsOf(CLogCtrlDataProvider& provider);

    // --- cell texts -----------------------------------------------------------------------
    // A given thickness as the grid shows it: "%06.3f" in mils, "%06.2f" in microns; a value of
    // 0 or below (not entered) as one blank.
    static QString FormatThickness(float value, int32_t units);
    // What the user typed, as a number; a text that is no number reads as 0.
    static float ParseThickness(const QString& text);
    // The units caption above the grid for a units setting.
    static QString UnitsCaption(int32_t units);

    // --- the source -----------------------------------------------------------------------
    // frame: the window that showed the source when the form attached (none outside the main
    // window); the source counts as open only while that window lives too.
    void AttachJob(CWVXDoc* doc, QObject* frame);
    void AttachLog(CLoXDoc* doc, QObject* frame);
    int GetSourceType() const { return m_sourceType; }
    // The source as a document and as a data provider; null once it has closed.
    CDocument* SourceDocument() const;
    CLogCtrlDataProvider* Provider() const;
    // IsSourceOpen (below): true while the source document is open (still among its manager's
    // documents) and still shown by the window it was attached through.
    // The source's record count, at least 0; -1 when no source is open.
    int SourceRecordCount() const;

    // --- the form's data --------------------------------------------------------------------
    CalFormData& Data() { return m_data; }
    const CalFormData& Data() const { return m_data; }
    CCalData& File() { return m_file; }
    int GetTrials() const { return m_data.trials; }
    void SetTrials(int trials) { m_data.trials = trials; }
    int GetSampleCount() const { return m_nSamples; }
    int GetLayerCount() const { return m_nLayers; }
    int GetGridColumnCount() const { return m_nGridColumns; }
    int GetGridRowCount() const { return std::max(m_nSamples, kMinRows); }

    // Samples afresh from the open source for `sampleCount` samples of the current trials, in
    // the current units setting; the grid's columns from the source's records.
    void BuildSamples(int sampleCount);
    // Brings the sample count and the layer count in step with the sample list (after a read of
    // the form file replaced samples).
    void UpdateCounts();

    // The text of a grid cell (column by id): the sample number, a thickness, or one blank.
    QString CellText(int row, int columnId) const;
    // Takes a typed text for a thickness cell; true when the stored value changed (the form is
    // then modified). Cells that are no thickness cells take nothing.
    bool SetCellText(int row, int columnId, const QString& text);
    // Switches a sample on or off; false for a row without a sample.
    bool ToggleSample(int row);
    // Every sample enabled and every thickness 0.
    void ClearAll();
    // The comments as the edit shows them.
    QString GetComments() const;
    void SetComments(const QString& text);
    // Every sample to the target units (the form file's units rule).
    void ConvertUnits(int32_t units);

    // --- the form file --------------------------------------------------------------------
    // Writes the form file; false (after the file's own message) when nothing was written.
    bool Save();

    // --- velocities -------------------------------------------------------------------------
    // Every layer's velocities and statistics from the open source. False, after message 9205,
    // when a sample's units are neither mils nor microns; false, without a message, when no
    // source is open.
    bool ComputeVelocities();
    // The population standard deviation of a layer's velocities from the last computation.
    float GetStdDev(int layer) const;

    // --- what the report reads ----------------------------------------------------------------
    QObject* LifetimeObject() override { return this; }
    QString FormFileName() const override { return m_file.GetFileName(); }
    QString Comments() const override { return GetComments(); }
    const std::vector<CalSample>& Samples() const override { return m_data.samples; }
    int TrialsPerSample() const override { return m_data.trials; }
    int LayerCount() const override { return m_nLayers; }
    const std::vector<CalLayerResult>& Results() const override { return m_results; }
    int EnabledCount() const override { return m_nEnabled; }
    bool IsSourceOpen() const override;
    float GetLayerTime(int record, int providerLayer) override;

signals:
    // The user changed stored data: the document is modified.
    void modifiedByUser();
    // What the grid shows changed (units, samples): show it anew.
    void dataChanged();
    // The thicknesses are about to be converted to other units: an edit still open is to be
    // taken now, in the units it was typed in.
    void unitsChanging();
    // The source document closed (or its window went): nothing more is read from it.
    void sourceClosed();

private:
    static void OnUnitsChanged(CVekObserver* observer, CVekSubject* subject, uint32_t hint);
    void WatchSource(CDocument* doc, QObject* frame);
    void OnSourceGone();

    CalFormData m_data;
    CCalData m_file;
    QPointer<CWVXDoc> m_pJob;
    QPointer<CLoXDoc> m_pLog;
    QPointer<QObject> m_pSourceFrame;
    bool m_bWatchFrame = false;  // a window was given: the source lasts only as long as it
    bool m_bSourceGoneTold = false;
    std::vector<CalLayerResult> m_results;
    int m_nEnabled = 0;
    int m_sourceType = kSourceNone;
    int m_nSamples = 0;
    int m_nLayers = 0;
    int m_nGridColumns = kFirstLayerColumn;
};
