#pragma once
// Runs one gauge command's connection work on a worker thread while the user-interface thread
// stays free. The FTP client stays blocking with its time-outs; nothing on the user-interface
// thread waits for it. While a task runs, an application-modal progress dialog is up (or the
// caller's own modal dialog), so no other command can start; its Cancel raises the stop request
// that the work and the client's waits poll. Everything the work reports (status texts,
// progress, message boxes) reaches the user-interface thread as queued calls; a message box asked
// by the work holds the work until the user has answered it.
//
// Usage: make the task's CuTROVComm with CommUi() as its user interface, then Start the work;
// the done function runs on the user-interface thread after the work has returned.

#include <QObject>
#include <QPointer>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "core/ShowMessageBox.h"
#include "gauge/CuTROVComm.h"

class CFrameLink;
#include "platform/ui/SharedDialogs.h"
class QWidget;

class GaugeTaskRunner : public QObject, private CuTROVCommUi {
    Q_OBJECT
public:
    // owner: parent of the progress dialog; frame (may be null): the main window's status pane.
    GaugeTaskRunner(QWidget* owner, CFrameLink* frame);
    ~GaugeTaskRunner() override;

    // The user-interface side of a CuTROVComm whose operations run as this runner's work.
    CuTROVCommUi& CommUi() { return *this; }

    // Shows the progress dialog with the caption and runs work on a worker thread; done runs on
    // the user-interface thread once work has returned and the dialog has gone. False (nothing
    // started) while another task runs.
    bool Start(const std::string& caption, std::function<void()> work,
               std::function<void()> done = {});
    // The same without the progress dialog, for a caller that shows the progress itself in a
    // modal dialog of its own.
    bool StartWithoutDialog(std::function<void()> work, std::function<void()> done = {});

    bool IsBusy() const { return m_busy; }
    // The stop request: set by Cancel, cleared when a task starts. Safe from any thread.
    bool IsCancelled() const { return m_cancel.load(); }
    void RequestCancel();
    // Runs fn on the user-interface thread (queued); dropped when the runner is gone first.
    void Post(std::function<void()> fn);
    // The progress dialog of the running task; null when none is up.
    CProgressDlg* ProgressDialog() const;

signals:
    void busyChanged(bool busy);

private:
    bool Launch(std::function<void()> work, std::function<void()> done);
    void Finish();
    void StopWorker();
    int ShowBox(const std::string& text, unsigned type, const unsigned* captions);
    int AskFromWorker(const std::string& text, unsigned type, const unsigned* captions);
    void ScheduleFlush();
    void Flush();

    // CuTROVCommUi, called from the work.
    void SetStatusText(const std::string& text) override;
    void ShowProgress(const std::string& caption, uint64_t total) override;
    bool IsProgressActive() const override;
    bool IsProgressCancelled() const override;
    void SetProgressText(int controlId, const std::string& text) override;
    void SetProgressPos(uint64_t value) override;

    QWidget* m_owner;
    CFrameLink* m_frame;
    QPointer<CProgressDlg> m_dialog;
    std::thread m_thread;
    std::function<void()> m_done;
    bool m_busy = false;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_cancel{false};
    MessageBoxHandler m_previousBox;

    // Answers of message boxes asked by the work, and the end of the runner.
    std::mutex m_mutex;
    std::condition_variable m_answered;
    bool m_shutdown = false;
    std::thread::id m_workerId;

    // Progress values waiting for the user-interface thread (coalesced, latest wins).
    std::map<int, std::string> m_pendingTexts;
    uint64_t m_pendingPos = 0;
    bool m_posPending = false;
    bool m_flushPosted = false;
    uint64_t m_scale = 1;
};
