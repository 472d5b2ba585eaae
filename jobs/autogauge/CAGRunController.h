#pragma once
// The working part of the Autogauge dialog, without its window: the calibration source, the
// parameter file and the runs ("Current", "Next", "Autogauge All") over the job document's
// records, as the dialog's buttons, the record tree's keys and batch mode start them. The
// window shows the state this object holds and forwards the user's commands to it; it refreshes
// itself on `changed`.
//
// A record is gauged in chunks of engine steps on the event loop (a zero-time timer between
// chunks), never in a nested loop; "Autogauge All" moves to the next record on a one-shot
// zero-time timer started after each record, so the records follow each other as fast as the
// engine gauges them while the event loop turns once between them: the windows repaint, and a
// click on "Stop" is taken before the next record starts. The first chunk is a posted call:
// posted calls come before the windows' pending repaint, so a record gauged within one chunk is
// painted once, with its results.

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "jobs/JobAutogauge.h"
#include "jobs/autogauge/AGRunEngine.h"
#include "jobs/autogauge/CAGCalSource.h"
#include "jobs/autogauge/CAGParameters.h"
#include "settings/SettingsDefaults.h"

class CWVXDoc;

class CAGRunController : public QObject {
    Q_OBJECT
public:
    // The last-run result before the first run and after a record that was not run.
    static constexpr int32_t kNoResult = -1;
    static constexpr int32_t kRunning = 1;
    static constexpr int32_t kCancelled = 2;
    static constexpr int32_t kNoMatch = 0x21;
    static constexpr int kStepsPerChunk = 50;
    static constexpr int32_t kInitialProgressMax = 1000;
    static constexpr size_t kBatchMessageSize = 1024;

    explicit CAGRunController(CWVXDoc& doc, QObject* parent = nullptr);
    ~CAGRunController() override;

    // Made for every record; the real driver unless a test gives another.
    void SetEngineFactory(AGRunEngineFactory factory) { m_engineFactory = std::move(factory); }
    // Batch mode: no box is ever shown; the messages go to the batch messages and the event log.
    void SetBatchMode(bool batch) { m_batch = batch; }
    bool IsBatchMode() const { return m_batch; }

    // Takes the remembered calibration file and source page, loads the file and enables the
    // run buttons.
    void Initialise();

    // --- runs -------------------------------------------------------------------------------
    // During a run: asks it to stop. Otherwise gauges the next record in the tree when the shown
    // record is the one gauged last, else the shown record.
    void OnNext();
    // Gauges the shown record (again).
    void OnCurrent();
    // Starts the walk over every record from the first of the tree, or stops it.
    void OnAutogaugeAll();
    void StopAutogaugeAll();
    // The walk's tick.
    void OnTimer();
    // The window goes: stores a calibration-file path that was typed and not loaded, ends the
    // walk and detaches from the document. A run in progress is finished at once when
    // finishRun (its results are written: the job's views close the dialog right after asking
    // it to gauge a record), else stopped with nothing written (the user closed the window).
    void Close(bool finishRun);
    bool IsClosed() const { return m_closed; }

    bool IsAutogaugeAllRunning() const { return m_all; }
    bool IsRunning() const { return m_lastResult == kRunning; }
    bool IsSelectingRecord() const { return m_selecting; }
    bool IsWrapped() const { return m_wrapped; }
    void ClearWrapped() { m_wrapped = false; }
    int32_t GetLastResult() const { return m_lastResult; }
    int32_t GetLastGaugedRecord() const { return m_lastGauged; }
    // The messages of batch mode since the last take, each with the record it is about, in the
    // order they came; taking them clears them.
    std::vector<JobAutogaugeMessage> TakeBatchMessages();
    int32_t GetProgressMax() const { return m_progressMax; }
    int32_t GetProgressPos() const { return m_progressPos; }

    // --- run buttons (advanced layout) ----------------------------------------------------------
    void EnableRunButtons();
    bool IsCurrentEnabled() const { return m_currentEnabled; }
    bool IsNextEnabled() const { return m_nextEnabled; }

    // --- the record shown
    // -------------------------------------------------------------------------
    void SyncToCurrentRecord();
    int32_t CurrentRecord() const;
    const std::string& GetPanelName() const { return m_panelName; }

    // --- source
    // -------------------------------------------------------------------------------------
    CAGCalSource& Source() { return m_source; }
    const CAGCalSource& Source() const { return m_source; }
    void ShowSourcePage(int page);
    // The user switched tabs: also remembers the page and, on the guide list, the field's path.
    void OnSourceTabChange(int page);
    // The calibration-file field's text (typed, browsed or set by batch mode).
    void SetCalibrationFilePath(const std::string& path);
    // "Browse" chose a file: remembered, and the dialog follows the shown record again.
    void OnBrowsed(const std::string& path);
    void OnCalRecordChange(int entry);
    void OnAddGuideWave();
    void OnRemoveGuideWave();
    // The group of the selected row's guide record: `choose` gets the group names and the current
    // group and answers the chosen one (nothing when cancelled).
    void OnGroup(const std::function<std::optional<std::string>(const std::vector<std::string>&,
                                                                const std::string&)>& choose);
    bool GuideListContains(const std::string& text) const { return m_source.FindRow(text) >= 0; }
    bool IsCurrentRecordInGuideList() const;

    // --- parameters and settings
    // --------------------------------------------------------------------
    CAGParameters& Parameters() { return m_params; }
    int32_t GetThreshold() const { return m_threshold; }
    // Reads the threshold text (a decimal integer, limited to 0..100) and remembers it.
    void SetThresholdText(const std::string& text);
    void OnDefaults();
    void OnConfigChange(int index);

signals:
    // Something the window shows changed.
    void changed();
    // A run that was asked to close the dialog has ended: the window closes now.
    void closeRequested();

private:
    enum class BoxKind { kNoMatch, kError };

    JobAutogaugeView* View() const;
    const VekWVX* Job() const;
    void LoadCalFile();
    void StartRun(int32_t record);
    void RunChunk();
    void EndRun();
    void AbortRun();
    void FinishRunNow();
    void WriteResults(int32_t record);
    void FinishRecord(int32_t record, bool hadItem);
    void SetTreeImage(int32_t record);
    // A message about a record: a box (OK outside the walk; OK/Ignore/Cancel during it, unless
    // ignored), or in batch mode a batch message and the event log.
    void Report(BoxKind kind, const std::string& text, int32_t record);
    void AddBatchMessage(const std::string& text, int32_t record);
    void StoreCalPath(const std::string& path);

    CWVXDoc* m_doc;
    AGRunEngineFactory m_engineFactory;
    CAGCalSource m_source;
    CAGParameters m_params;
    AGGroups m_groups;
    std::string m_panelName;

    int32_t m_lastResult = kNoResult;
    bool m_stopRequested = false;
    bool m_closeRequested = false;
    bool m_closed = false;
    bool m_all = false;
    int32_t m_lastGauged = -1;
    bool m_selecting = false;
    bool m_wrapped = false;
    bool m_ignoreNoMatch = false;
    bool m_ignoreErrors = false;
    bool m_batch = false;
    // A queue, not one slot: batch mode takes every message however many records raised one
    // since it last looked.
    std::vector<JobAutogaugeMessage> m_batchMessages;
    int32_t m_progressMax = kInitialProgressMax;
    int32_t m_progressPos = 0;
    int32_t m_threshold = kSettingsDefaults.autogaugeThreshold;
    bool m_currentEnabled = false;
    bool m_nextEnabled = false;

    // The run in progress.
    std::unique_ptr<AGRunEngine> m_engine;
    int32_t m_runRecord = -1;
    bool m_runHadItem = false;
    int32_t m_steps = 0;
    // Counts the runs started, so that a posted first chunk of a run that has ended does nothing.
    uint32_t m_runSerial = 0;
    QTimer m_chunkTimer;
    QTimer m_walkTimer;
};
