#pragma once
// Runs the connection steps of the calibration-record command off the user-interface thread:
// each step blocks on the network in a worker thread while the application-modal progress
// dialog shows, and its Cancel sets the connection's cancel request. The connection talks to the
// windows only through Ui(), which hands every update to the user-interface thread.

#include <QString>
#include <functional>
#include <memory>

#include "gauge/CuTROVComm.h"

class QWidget;
class CFrameLink;

class CalRecStepRunner {
public:
    CalRecStepRunner(QWidget* owner, CFrameLink* frame);
    ~CalRecStepRunner();
    CalRecStepRunner(const CalRecStepRunner&) = delete;
    CalRecStepRunner& operator=(const CalRecStepRunner&) = delete;

    // The user interface to give the connection.
    CuTROVCommUi& Ui();

    // Runs work on a worker thread and returns its result once it ended; meanwhile the progress
    // dialog (caption) is up and message boxes the work asks for show on this thread.
    bool Run(const QString& caption, const std::function<bool()>& work);

private:
    class ThreadUi;
    std::unique_ptr<ThreadUi> m_ui;
};
