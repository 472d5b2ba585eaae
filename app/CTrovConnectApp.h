#pragma once
// The application object: the document families, the command line, the application INI, the
// single-instance channel, the state of batch mode and the two flags with which the gauge
// commands lock each other out. It knows no windows; the shell in app/ui connects them.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/CBatchMode.h"
#include "app/CTECommandLineInfo.h"
#include "core/CIniFile.h"
#include "core/ShowMessageBox.h"
#include "platform/docview/CDocManager.h"

class CInstanceChannel;
class CWVXBatchJob;
class GaugeCommandWindows;

// A settings file that is there but could not be read whole, and why.
struct UnreadSettingsFile {
    std::string path;
    std::string reason;
    // The administrator's file read over the shipped defaults; else the file that must be there.
    bool administrators = false;
};

class CTrovConnectApp : public QObject, private BatchHost {
    Q_OBJECT
public:
    CTrovConnectApp();
    ~CTrovConnectApp() override;

    // The one application object of the process; null when none exists.
    static CTrovConnectApp* Get();

    // --- start-up, in the order the shell runs it ---------------------------------------
    // All parameters after the program name. A batch run neither forwards its file nor owns
    // the single-instance channel, so it is parsed before the channel is made. False when a
    // batch run is refused at once (its log would be one of its inputs): the process ends with
    // the batch result.
    bool ParseCommandLine(const QStringList& arguments);
    // Decides whether this process is the first instance. folder: where the channel lives
    // (empty: the user's runtime folder).
    void CreateInstancePipe(const QString& folder = QString());
    // The document families present at start-up.
    void AddStartupTemplates();
    // The ".csv" family: added only on an ordinary start, after the shell registration.
    void AddCsvTemplate();
    // "TROVMgr.ini" and "Autogage.ini" of the layout the program stands in: beside the program
    // in a build tree; when installed, the administrator's files over the shipped defaults
    // (when not set already).
    void SetIniPaths();
    // Loads the application INI; a warning naming the path when it (its shipped defaults, when
    // installed) is missing. A file that is there but cannot be read whole (the administrator's
    // file, or the one that must be there) is kept for TellUnreadSettings. False on either.
    bool LoadApplicationIni();
    // Warns, naming the path, when "Autogage.ini" (its shipped defaults, when installed) is
    // missing; a file that is there but cannot be read whole is kept for TellUnreadSettings.
    bool CheckAutogaugeIni();
    // Says the settings files kept by the two above in one message, each with its reason and
    // what to ask the administrator: a box on an ordinary start, while a batch run ends with it
    // (kUnattendedMessage). False when there was any; each is said once.
    bool TellUnreadSettings();
    // The application INI's files that are there but could not be read whole, with the reason
    // and what to ask the administrator, as the start said them; empty when it was read.
    std::string ApplicationIniProblem() const;
    // The settings object, made once per process with the application INI.
    void CreateSettings();
    // The shell command that survives start-up: only opening a file (or by DDE); everything
    // else (a new file, printing, registering) does nothing.
    CTECommandLineInfo::ShellCommand EffectiveShellCommand() const;
    // Opens the file named on the command line. False when it did not open (or was handed to
    // the first instance): the process then ends. A batch run takes its first step as soon as
    // the event loop runs.
    bool ProcessShellCommand();
    // "regfiletypes"/"unregfiletypes": writes or removes the shell file types of the user.
    // programPath: the running executable ("" when it could not be found).
    void RunRegistration(const QString& programPath, const QString& dataFolder = QString());

    // --- documents ---------------------------------------------------------------------
    // Every file opened as a document passes here. A later instance hands the path to the
    // first one and quits; when it cannot, it opens the file itself.
    CDocument* OpenDocumentFile(const QString& path);
    // A later instance hands the path to the first one. False when this is the first instance
    // or nobody took the path; from then on this process opens its files itself.
    bool ForwardToFirstInstance(const QString& path);
    CDocManager& DocManager() { return m_docManager; }

    // Every 500 ms in the first instance: the paths other instances sent, then a batch step.
    void OnPollTimer();

    // --- batch mode --------------------------------------------------------------------
    // One step of batch mode's state machine. The next step follows at the next turn of the
    // event loop, until the run asks the main frame to close: a run waits on nothing, while
    // the windows and the Autogauge dialog still get their turn between two steps.
    void BatchStep();
    // Records a batch error: the code becomes the result; the text goes to the batch log, or,
    // when no log takes it, into a box for a person at the display (standard error when the
    // display is unattended).
    void BatchError(int code, const std::string& text);
    // A line for the batch log (the text and CR LF); nothing without a log path. Used by the job
    // document's comparison, also outside batch mode.
    void AppendBatchLog(const std::string& text);
    bool IsBatch() const { return m_cmdInfo.m_batchFlag != 0; }
    int BatchState() const { return m_batch->GetState(); }
    int BatchResult() const { return m_batch->GetResult(); }
    const std::string& BatchMessage() const { return m_batch->GetMessage(); }

    // The process exit code: the batch result, or for any other run 1 unless it ended early
    // with a code of its own (SetProcessResult).
    int ExitInstance();
    void SetProcessResult(int code) { m_processResult = code; }
    // The exit code of a process that ends early (an error event) with code: in batch mode the
    // batch result, so an early end is never taken for a success.
    int ProcessExitCode(int code) const;

    // --- the gauge commands' locks -------------------------------------------------------
    static bool IsGaugeCommandEnabled(bool gaugeIdle) { return gaugeIdle; }
    static bool IsFirmwareCommandEnabled(bool gaugeIdle, bool upgradeRunning) {
        return gaugeIdle && !upgradeRunning;
    }
    bool IsGaugeIdle() const { return m_gaugeIdle; }
    bool IsUpgradeRunning() const { return m_upgradeRunning; }
    void SetGaugeIdle(bool idle);
    void SetUpgradeRunning(bool running);

    // --- the gauge commands ----------------------------------------------------------------
    // Each finds the gauge on USB and runs its windows; the gauge-idle flag is clear from the
    // start of the command until its windows have gone, on every way out.
    void OnGaugeImport();
    void OnGaugeExport();
    // The upgrade-running flag stays set after a file was sent (the gauge is installing it); a
    // failed or cancelled upgrade clears it, so the command can be tried again.
    void OnUpdateGaugeFirmware();
    void SetGaugeCommandWindows(GaugeCommandWindows* windows) { m_gaugeWindows = windows; }

    bool IsFirstInstance() const { return m_firstInstance; }
    CInstanceChannel* Channel() const { return m_channel.get(); }
    const CTECommandLineInfo& CommandLine() const { return m_cmdInfo; }
    // The application INI lives as long as the settings object that keeps a pointer to it.
    CIniFile& ApplicationIni() { return m_appIni; }

    // Set by the shell: brings the main window to the front (restoring it when minimised).
    std::function<void()> m_raiseMainWindow;
    // Set by the shell: ends the event loop (a later instance that forwarded its file).
    std::function<void()> m_quit;
    // Set by the shell: posts the close to the main frame; the program ends when it has closed.
    std::function<void()> m_closeMainFrame;
    // Set by the shell: a person can answer boxes on this display (not an offscreen one).
    // Batch mode shows no box on any display.
    bool m_interactiveDisplay = false;
    // Local path of the downloaded calibration-record blob.
    std::string m_calRecBlobPath;
    // Remembered folders of the file dialogs.
    QString m_exportFolder;
    QString m_fileOpenFolder;
    QString m_calFolder;

signals:
    // A flag that enables or disables commands changed: menus and toolbar follow at once.
    void commandStateChanged();

private:
    void Warn(const std::string& text);
    // The command line's file has been opened (or there was none): batch mode may start.
    void StartupDone();
    // Every message box of a batch run: the text goes to the batch log and standard error, the
    // run ends with it, and the box's default answer is given without waiting.
    int OnBatchMessage(const std::string& text, unsigned type);

    // What batch mode needs of the process.
    BatchJob* FindBatchJob() override;
    void SetEnvironment(const std::string& name, const std::string& value) override;
    void PrintToStdout(const std::string& text) override;
    void ShowError(const std::string& text) override;
    void RememberCalibrationFile(const std::string& path) override;
    void CloseMainFrame() override;
    std::time_t Now() const override;
    uint64_t TickMs() const override;

    CDocManager m_docManager;
    CTECommandLineInfo m_cmdInfo;
    CIniFile& m_appIni;
    std::unique_ptr<CInstanceChannel> m_channel;
    bool m_firstInstance = true;
    bool m_gaugeIdle = true;
    bool m_upgradeRunning = false;
    GaugeCommandWindows* m_gaugeWindows = nullptr;
    std::vector<UnreadSettingsFile> m_unreadSettings;

    std::unique_ptr<CBatchMode> m_batch;
    int m_processResult = CBatchMode::kSuccess;
    bool m_batchBoxesInstalled = false;
    MessageBoxHandler m_boxesBeforeBatch;
    // Set once the command line's file has been opened (or there was none to open).
    bool m_startupDone = false;
    // Zero-time, single-shot: the batch step that follows the last one.
    QTimer m_nextBatchStep;
    // The document of the file named on a batch command line.
    QPointer<CDocument> m_batchDocument;
    std::unique_ptr<CWVXBatchJob> m_batchJob;
};
