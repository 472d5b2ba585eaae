#pragma once
// The document of one open job file: a ".wv3" job (template 130) or an older ".wv2" job
// (template 129). It owns the job file while it is open, answers every reader through the
// record data-provider interface, keeps the record tree's verified marks, stores the calipers
// that Autogauge and the user's marker moves set (recomputing the layer thicknesses on both
// sides), and keeps per-record backups from which a record can be restored.
//
// Conventions: a record with L layers has L - 1 boundaries, 0 to L - 2. The caliper of
// boundary b is the sample index of its echo, stored as the echo position of layer b; a caliper
// of 0 or below is not placed. Only layers 1 to L - 2 get times, thicknesses and confidences
// computed; a negative thickness means none.

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/VekWVX.h"
#include "jobs/CLogCtrlDataProvider.h"
#include "jobs/JobAutogauge.h"
#include "jobs/JobWaveFilter.h"
#include "platform/docview/CRecordFileDoc.h"

class CDocManager;

class CWVXDoc : public CRecordFileDoc, public CLogCtrlDataProvider {
    Q_OBJECT
public:
    static constexpr int kTemplateWv2 = 129;
    static constexpr int kTemplateWv3 = 130;

    // The record tree's images; a record is verified exactly when its item shows kVerified.
    enum TreeImage : int32_t {
        kImageWv2Job = 0,
        kImageWv3Job = 1,
        kImageNotVerified = 2,
        kImageGaugedConfidenceHidden = 3,
        kImageVerified = 4,
        kImageGaugedBelowThreshold = 5,
        kImageGaugedAtThreshold = 6,
    };

    // Codes of the status the document reports to the main window (viewStatus).
    static constexpr int kStatusOpened = 200;
    static constexpr int kStatusRestored = 102;
    // The main window's answer to kStatusOpened, kept as the peak-interpolation mode.
    static constexpr int32_t kMainFrameStatusAnswer = 2;

    // The thickness written for a layer that has none.
    static constexpr float kNoThickness = -0.1f;

    // String-table ids of the document's messages.
    static constexpr uint32_t kMsgUnableToSave = 9273;
    static constexpr uint32_t kMsgNotVerifiedRefused = 9285;
    static constexpr uint32_t kMsgInvalidFileType = 9286;
    static constexpr uint32_t kMsgNotVerifiedAsk = 9296;
    static constexpr uint32_t kMsgNotVerifiedExport = 9297;
    static constexpr uint32_t kMsgOpenedInPart = 9686;
    static constexpr uint32_t kMsgReplaceReadInPart = 9687;
    static constexpr uint32_t kMsgNoBoundariesToScore = 9670;

    CWVXDoc();
    ~CWVXDoc() override;

    // --- the document manager's operations ---------------------------------------------
    // One ".wv3" record with a synthetic echo train; only template 130 makes new documents.
    bool OnNewDocument() override;
    // Reads the job by the template's family (never by the file's contents). A job that reads
    // only in part opens with what was read, after a warning.
    bool OnOpenDocument(const QString& path) override;
    // Writes the job through a temporary file renamed over the path. False (the original and
    // the modified state untouched) when the extension does not fit the family, when the user
    // declines to replace a job that was read only in part, or when any write fails.
    bool OnSaveDocument(const QString& path) override;
    void OnCloseDocument() override;
    // Keeps the title's " *" in step and has the record tree mark its selected item.
    void SetModifiedFlag(bool modified = true) override;

    // --- save commands ----------------------------------------------------------------
    // True when every record is verified (also when there are no records).
    bool AreAllRecordsVerified() const;
    // File > Save and File > Save As: saved at once when every record is verified; otherwise
    // the application INI's [WVXDoc] AllowSave decides: Yes asks first, anything else refuses.
    // True when the document was saved.
    bool OnFileSave(CDocManager& manager);
    bool OnFileSaveAs(CDocManager& manager);

    // --- export -----------------------------------------------------------------------
    // File > Export Measurement Data: refused with a message while a record is not verified;
    // otherwise the export target setting chooses the ".prn"/XML export (0) or the plant
    // database (1); any other target does nothing.
    void OnExportMeasurementData();
    // The two exports' runs with their windows, installed by the program at start-up.
    using ExportRunner = std::function<void(CWVXDoc&)>;
    static void SetExportRunners(ExportRunner textExport, ExportRunner databaseExport);

    // --- the job ----------------------------------------------------------------------
    int GetTemplateId() const;
    const RefPtr<VekWVX>& GetJobFile() const { return m_pFile; }
    // Null for a record number out of range.
    RefPtr<VekWVX::Record> GetRecord(int record) const;
    // The job was read only in part; a save over its file asks first.
    bool IsReadInPart() const { return !m_readInPartPath.isEmpty(); }

    // --- verified marks (the record tree's images, by record) --------------------------
    // -1 for a record number out of range.
    int32_t GetRecordImage(int record) const;
    void SetRecordImage(int record, int32_t image);
    int32_t GetSavedImage(int record) const;
    void SetSavedImage(int record, int32_t image);
    // Marks the record verified: every layer but the last with confidence 0 gets 1.0, the
    // record's gauged flag is set, and the image becomes kImageVerified (remembering the image
    // shown before when rememberImage). The document is modified when stored data changed.
    void MarkRecordVerified(int record, bool rememberImage);
    // Takes the mark off: clears the gauged flag and shows the saved image again.
    void ClearRecordVerified(int record);

    // --- calipers, thicknesses, backups -------------------------------------------------
    // The caliper of a boundary: the echo position of the layer of the same number; 0 when the
    // numbers are out of range.
    int16_t GetCaliper(int record, int boundary) const;
    // Stores a caliper (0 or below: not placed) and recomputes the thickness of the layers on
    // both sides. Does not mark the document modified. False, with nothing changed, for numbers
    // out of range and positions outside the 16-bit range.
    bool SetCaliper(int record, int boundary, int32_t position);
    double GetThicknessRatio(int record, int layer) const;
    void ComputeThicknessRatios();
    // Makes the current state the restore point of every record. A record's restore point is
    // only written down when it first changes (BackupRecord); until then the record is its own
    // restore point.
    void TakeBackups();
    // Writes down the record's restore point (calipers, confidences, thicknesses, low-pass
    // setting and stored bytes) unless it is already written. Every change to a record's stored
    // data calls it first: the document's own setters do, and so must whoever changes a record
    // through the job file.
    void BackupRecord(int record);
    // The record's restore point is written down (it changed since the last open, new or save).
    bool HasRestorePoint(int record) const;
    // Counts the times every record's restore point was made anew (open, new, save): a restore
    // point written down under another count belongs to an earlier state of the job.
    uint64_t RestorePointGeneration() const { return m_restorePointGeneration; }
    // A caliper or a layer confidence differs from the restore point.
    bool IsRecordChanged(int record) const;
    // Puts the record back to the restore point; the document is no longer modified when no
    // stored byte of any record differs from it.
    void RestoreRecord(int record);
    // Whether the record was gauged when the document was opened or created.
    bool GetGaugedBackup(int record) const;

    // --- Autogauge ----------------------------------------------------------------------
    bool EnsureEngine();
    // Gauges one record with the document's own driver and stores its calipers and confidences.
    void AutogaugeRecord(int record);
    // Tools > Autogauge: opens the modeless dialog once.
    void OnToolsAutogauge();
    virtual void AutogaugeJob();
    virtual bool IsAutogaugeRunning() const;
    // Two commands of the views (32788 and 32799) that do nothing for a job.
    virtual void OnReservedCommand1() {}
    virtual void OnReservedCommand2() {}
    JobAutogaugeDialog* GetAutogaugeDialog() const { return m_pAGDlg; }
    // The dialog tells the document when its window is gone.
    void OnAutogaugeDialogGone() { m_pAGDlg = nullptr; }
    // The job window (record tree and wave view) of the document's frame; null when none.
    JobAutogaugeView* GetJobView() const { return m_pJobView; }
    void SetJobView(JobAutogaugeView* view) { m_pJobView = view; }
    static void SetEngineFactory(JobAutogaugeEngineFactory factory);

    // --- confidence list ------------------------------------------------------------------
    // Scores every tier of the engine for the record, shows the best placement's scores in the
    // document's one "Confidence Data" window (made at the first request) and sets the inner
    // layers' confidences from it; the document is then modified. Without an engine nothing
    // happens; a calibration record of fewer than 2 layers is refused with a message and
    // nothing changes. The caller updates its views.
    void ShowConfidenceList(int record);
    JobConfidenceListView* GetConfidenceListView() const { return m_pConfListDlg; }
    void OnConfidenceListGone() { m_pConfListDlg = nullptr; }
    static void SetConfidenceListFactory(JobConfidenceListFactory factory);
    static void SetDialogFactory(JobAutogaugeDialogFactory factory);

    // --- comparison with a reference job (batch mode) ------------------------------------
    // Keeps the path and reads the reference job. False when it could not be opened or was
    // read only in part; the comparison then refuses it.
    bool LoadCompareFile(const std::string& path);
    // Compares every record's echo positions with the reference: 0 no reference was named,
    // 1 no difference, 2 differences, -1 not compared. Each line goes to the batch log; the last
    // one (from the first check on) is kept as the comparison message.
    int32_t CompareAutogaugeResult();
    const std::string& GetComparisonMessage() const { return m_szMessage; }
    // Where the comparison writes its lines (batch mode's log); without one they are only kept.
    static void SetBatchLogWriter(std::function<void(const std::string&)> writer);

    // --- record data provider -------------------------------------------------------------
    int16_t GetRecordCount() override;
    int16_t GetLayerCount(int record) override;
    float GetRevision(int record) override;
    const char* GetDate(int record) override;
    const char* GetTime(int record) override;
    const char* GetPanelName(int record) override;
    const char* GetJobNumber(int record) override;
    const char* GetOperator(int record) override;
    float GetLpfCutoff(int record) override;
    const char* GetLayerName(int record, int layer) override;
    const char* GetLayerCode(int record, int layer) override;
    const char* GetLayerVendor(int record, int layer) override;
    float GetLayerVelocity(int record, int layer) override;
    // Time of flight through an inner layer, ns, from its two calipers over the record's own
    // conditioned waveform, refined between samples for the interpolating records.
    float GetLayerTime(int record, int layer) override;
    float GetLayerThickness(int record, int layer) override;
    float GetLayerConfidence(int record, int layer) override;
    void SetLogFlag(int record, int32_t flag) override;
    int16_t GetLogFlag(int record) override;
    RefPtr<AsciiVarTableX> GetVariables(int record) override;

    // Set by batch mode before it opens the Autogauge dialog.
    int32_t m_bBatch = 0;
    // 0 never, 1 always, 2 for the records of the interpolating revision family.
    int32_t m_nPeakInterpolation = kMainFrameStatusAnswer;
    // Handed to the driver with every record; always 0.
    int32_t m_nLpfOverride = 0;

signals:
    // The document's status for the main window: kStatusOpened after an open, kStatusRestored
    // with the restored low-pass setting after a restore.
    void viewStatus(int code, qint64 value);
    // The document became modified (true): the record tree puts " *" on its selected record's
    // label. It is unmodified again (false): the job as stored is what every record shows, so
    // the tree takes the mark off every label.
    void markSelectedItem(bool modified);
    // The record was put back to its restore point; the views have not shown it again yet.
    void recordRestored(int record);

private:
    int LayerCount(const VekWVX::Record& record) const;
    RefPtr<VekWVX::Record::Layer> GetLayer(int record, int layer) const;
    bool IsInterpolating(const VekWVX::Record& record) const;
    void RecomputeThickness(int record, int layer);
    void InitRecordImages();
    bool IsStoredStateUnchanged() const;
    bool SaveCommand(CDocManager& manager, bool askForPath);
    bool WriteJob(const QString& path, std::string* problem) const;

    std::unique_ptr<JobAutogaugeEngine> m_pEngine;
    RefPtr<VekWVX> m_pFile;
    JobAutogaugeDialog* m_pAGDlg = nullptr;
    JobConfidenceListView* m_pConfListDlg = nullptr;
    JobAutogaugeView* m_pJobView = nullptr;

    // The conditioned wave of the record whose layer times were asked for last: a record's
    // layers are asked for one after another, and conditioning is the costly part.
    struct ConditionedCache {
        int record = -1;
        RefPtr<Data<short>> source;
        jobwave::FilterDecision decision;
        RefPtr<Data<double>> samples;
    };
    RefPtr<Data<double>> ConditionedSamples(int record, const VekWVX::Record& rec) const;
    mutable ConditionedCache m_conditioned;

    // Per record: empty, or one ratio per layer (records of the location family only); no
    // entries at all for a job without such records.
    std::vector<std::vector<double>> m_ratios;
    // A record's restore point, written down before its first change since the last open, new
    // or save.
    struct RecordBackup {
        std::vector<int32_t> calipers;    // by boundary
        std::vector<double> confidences;  // by layer but the last
        std::vector<float> thicknesses;   // by layer
        double lpf = 0.0;
        bool gauged = false;
        std::string bytes;  // the record as the file would hold it
    };
    // By record; null while the record has not changed.
    std::vector<std::unique_ptr<RecordBackup>> m_backups;
    // Whether each record was gauged at the first open or new; taken once.
    std::vector<int32_t> m_gaugedBackup;
    bool m_backupsMade = false;
    uint64_t m_restorePointGeneration = 0;

    std::vector<int32_t> m_images;
    std::vector<int32_t> m_savedImages;

    // The normalised path of the file that was read only in part; empty otherwise.
    QString m_readInPartPath;

    // Batch mode's reference job: its path (empty: none named), the job, and why it did not
    // read completely (empty when it did).
    std::string m_comparePath;
    RefPtr<VekWVX> m_pCompareFile;
    std::string m_compareProblem;
    // The comparison's last message.
    std::string m_szMessage;

    void CompareMessage(const std::string& text, bool keep = true);
};
