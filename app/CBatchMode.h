#pragma once
// Batch mode: gauges one job file without a user. A state machine of nine states, advanced one
// step at a time from the event loop, drives the job's Autogauge dialog (guide waves or a
// calibration file, then "Autogauge All"), saves the gauged job, compares it with a reference
// job, writes the batch log and leaves the result as the process exit code. The machine knows no
// windows: it reaches the job through BatchJob and the process through BatchHost, so it is
// stepped tick by tick with stand-ins as well as in the program.
//
// The exit code keeps the result's low 8 bits: 1 success, -9 (247) differences from the
// reference, -10 (246) to -26 (230) the errors below; -27 (229) and -28 (228) end a run before
// it starts.
//
// Every file named on the command line is taken relative to the folder the program was started
// in, whatever folder a later step looks from: the run works on those absolute paths, while its
// log lines and messages name each file as the command line gave it.

#include <cstdint>
#include <ctime>
#include <iosfwd>
#include <string>
#include <vector>

// The job document batch mode holds from its first step on, with its Autogauge dialog and its
// record tree.
class BatchJob {
public:
    virtual ~BatchJob() = default;

    // False once the document has been closed under the run.
    virtual bool IsOpen() const = 0;
    virtual std::string GetPathName() const = 0;
    virtual std::string GetTitle() const = 0;
    virtual int32_t GetRecordCount() const = 0;
    virtual bool LoadCompareFile(const std::string& path) = 0;
    virtual void SetBatchFlag(bool batch) = 0;
    // Opens the job's Autogauge dialog (once).
    virtual void OpenAutogaugeDialog() = 0;
    virtual bool HasAutogaugeDialog() const = 0;
    // 0 the guide list, 1 the calibration file.
    virtual void ShowSourcePage(int32_t page) = 0;

    enum class Selection { Selected, NoTree, NoRecords, NotFound };
    // Selects the n-th record (0-based) of the record tree in the tree's order, which shows it
    // in the job's views and in the dialog.
    virtual Selection SelectTreeRecord(int32_t n) = 0;
    // The dialog's Add: the shown record becomes a guide wave.
    virtual void AddGuideWave() = 0;
    // Puts the path into the dialog's calibration-file field.
    virtual void SetCalibrationFile(const std::string& path) = 0;
    // The dialog refreshes its record and calibration fit.
    virtual void SyncToCurrentRecord() = 0;
    // The dialog holds the file of its calibration-file field, read whole and with records.
    virtual bool IsCalibrationFileRead() const = 0;
    virtual void StartAutogaugeAll() = 0;
    virtual bool IsAutogaugeRunning() const = 0;
    // A message the dialog wrote instead of a box, and the record (its index in the job) that
    // raised it.
    struct DialogMessage {
        std::string text;
        int32_t record = -1;
    };
    // Every message the dialog wrote since the last take, in the order they came; taking them
    // clears them.
    virtual std::vector<DialogMessage> TakeDialogMessages() = 0;
    virtual void SetUnmodified() = 0;
    // Writes the job file as the core writes it; false when the stream failed.
    virtual bool WriteJob(std::ostream& out) = 0;
    // 0 no reference, 1 equal, 2 differences, -1 not compared.
    virtual int32_t CompareAutogaugeResult() = 0;
    virtual std::string GetComparisonMessage() const = 0;
    // The extension (dot included) of the file form the job writes; by default its own path's.
    virtual std::string GetFileExtension() const;
};

// What batch mode needs of the process around it.
class BatchHost {
public:
    virtual ~BatchHost() = default;

    // The job named on the command line, when it opened as a job document; null otherwise.
    virtual BatchJob* FindBatchJob() = 0;
    virtual void SetEnvironment(const std::string& name, const std::string& value) = 0;
    virtual void PrintToStdout(const std::string& text) = 0;
    // An error that no batch log can take: a box for a person at the display, standard error
    // for an unattended one.
    virtual void ShowError(const std::string& text) = 0;
    // Remembers the calibration file as the Autogauge dialog's choice (setting and registry).
    virtual void RememberCalibrationFile(const std::string& path) = 0;
    // Asks the main frame to close; repeated each tick until it has.
    virtual void CloseMainFrame() = 0;
    virtual std::time_t Now() const = 0;
    // A millisecond tick count.
    virtual uint64_t TickMs() const = 0;
};

// The command-line values batch mode reads.
struct BatchSettings {
    bool batch = false;
    // The job file named on the command line (opened by the shell, not by batch mode).
    std::string jobPath;
    std::string guideWaveList;
    std::string calFile;
    std::string savePath;
    std::string logPath;
    std::string comparePath;
};

class CBatchMode {
public:
    enum State {
        kIdle = 0,
        kPrepare = 1,
        kConfigureDialog = 2,
        kChooseSources = 3,
        kStartAll = 4,
        kWait = 5,
        kSaveAndCompare = 6,
        kClose = 7,
        kCloseAfterError = 8,
    };

    // Result codes.
    static constexpr int kSuccess = 1;
    static constexpr int kDifferences = -9;
    static constexpr int kNoJob = -10;
    static constexpr int kNoDocument = -11;
    static constexpr int kNoTreeRecords = -12;
    static constexpr int kBadGuideWave = -13;
    static constexpr int kRecordNotInTree = -14;
    // The job's Autogauge dialog is missing (it did not open, or closed itself).
    static constexpr int kNoAutogaugeDialog = -15;
    static constexpr int kNoSource = -16;
    static constexpr int kEmptyGuideWaveList = -17;
    static constexpr int kCalFileNotFound = -18;
    static constexpr int kCalFileExtension = -19;
    static constexpr int kSaveOpenFailed = -20;
    static constexpr int kSaveWriteFailed = -21;
    static constexpr int kNotCompared = -22;
    // A message that would have waited for an answer: nobody is there to give one, so the run
    // ends with the message as its error.
    static constexpr int kUnattendedMessage = -23;
    // The calibration file holds no usable calibration (empty, damaged, no record), or the
    // Autogauge dialog could not read it.
    static constexpr int kCalFileUnreadable = -24;
    // The save path's extension names another file form than the job's.
    static constexpr int kSaveFileExtension = -25;
    // A file the run writes is one it reads (links followed): the save path is the job, the
    // calibration or the compare file, or the batch log is one of those.
    static constexpr int kOutputIsInput = -26;
    // Codes of the process rather than of the steps, which any run may end with before it has
    // begun: the program's texts (its string table) were not found where its layout keeps them;
    // a run that needs a window has no display to show it on.
    static constexpr int kNoStringTable = -27;
    static constexpr int kNoDisplay = -28;

    // Takes the command line's files relative to the current folder.
    CBatchMode(BatchSettings settings, BatchHost& host);

    // A batch log that is one of the run's inputs is refused before anything is written: the
    // run ends with kOutputIsInput, its text on standard error. False then; the log is never
    // written either way.
    bool CheckLogPath();
    // False, after the -26 error, when the save file is the batch log.
    bool CheckSaveIsNotLog();

    // One tick; a tick that arrives while a step still runs is skipped.
    void Step();
    // Whether the run has a step to take right after this one: from its start until it has asked
    // the main frame to close (that request is repeated by the frame's timer, not at once).
    bool HasNextStep() const;
    // The code becomes the result; the text (or "Batch Err Code %d occurred.") goes to the batch
    // log after an error block, or to the host when no log can be written. The state is the
    // caller's.
    void BatchError(int code, const std::string& text);
    // An error that arrives from outside the steps (a message of the job, the settings or the
    // event log): the run ends with it at the next tick, even when it arrives inside a step that
    // would move on.
    void Abort(int code, const std::string& text);
    // A line of the job document's comparison: the text and "\r\n" to the batch log.
    void AppendBatchLog(const std::string& text) const;
    // A line of the program's own (the event log that cannot be written) to the batch log.
    void NoteInLog(const std::string& text) const;

    int GetState() const { return m_state; }
    int GetResult() const { return m_result; }
    const std::string& GetMessage() const { return m_message; }
    const std::vector<int32_t>& GetGuideWaves() const { return m_guideWaves; }
    const BatchSettings& GetSettings() const { return m_settings; }

private:
    void Prepare();
    void ConfigureDialog();
    void ChooseSources();
    void StartAll();
    void Wait();
    void SaveAndCompare();
    void Close();

    void BatchSelectGuideWaves();
    void BatchSetCalFile();
    void CalFileUnreadable();
    void ParseGuideWaveList();
    // A guide wave's record could not be selected.
    void SelectionError(int code);
    // Fails the run when the held job or its dialog has gone; true when it is still there.
    bool JobStillOpen();
    bool DialogStillOpen();
    void Fail(int code, const std::string& text);
    // An error block with the text as its last line in the log (and the text on standard error),
    // or the text to the host when no log takes it.
    void ReportError(const std::string& text);
    // Appends to the batch log; a log that cannot be opened or written is reported on standard
    // error, naming it, once a run. False then, and when there is no log.
    bool WriteLog(const std::string& text) const;
    // An ordinary log line: the run goes on whether or not the log took it.
    void Log(const std::string& text) const;
    std::string TimeText() const;
    // 0, kSaveOpenFailed or kSaveWriteFailed.
    int SaveJob();

    // As given, for the texts; the files the run works on.
    BatchSettings m_settings;
    BatchSettings m_files;
    // What the batch log is when it is one of the inputs ("job file", ...); empty otherwise.
    std::string m_logIsInput;
    BatchHost& m_host;
    BatchJob* m_job = nullptr;

    int m_state = kIdle;
    bool m_stepRunning = false;
    bool m_aborted = false;
    int m_result = kSuccess;
    std::string m_message;
    std::vector<int32_t> m_guideWaves;
    size_t m_guideWaveIndex = 0;
    bool m_selectionPending = false;
    bool m_startLogged = false;
    // The main frame has been asked to close.
    bool m_closeAsked = false;
    // The log's failure has been said on standard error.
    mutable bool m_logFailureSaid = false;
    uint64_t m_startTick = 0;
};

// The batch log is appended to and closed again by each write. Its lines end as the plant's
// scripts read them: every "\n" written is stored as CR LF, so a line ended with "\r\n" is stored
// with CR CR LF. False when the log could not be opened or written.
bool AppendToBatchLogFile(const std::string& path, const std::string& text);

// A guide-wave entry as the C run-time converts an integer: leading white space, a sign, the
// digits up to the first other character; 0 without digits. Saturates instead of overflowing.
int32_t GuideWaveNumber(const std::string& token);
