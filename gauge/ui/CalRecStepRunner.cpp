/*
 * Shows a modal progress dialog on the user-interface thread while a work function blocks in a
 * QThread. Ui() and Run share one ThreadUi: the work calls its reporting methods from the worker,
 * each update is queued to m_context, and the active and cancelled states are atomics the work can
 * poll. A 50 ms timer carries the dialog's cancel request into m_cancelled. Run returns only after
 * the worker has ended, and a second Run must not begin before that, since both would use the same
 * dialog.
 */
#include "gauge/ui/CalRecStepRunner.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <climits>
#include <cstdio>

#include "core/ShowMessageBox.h"
#include "platform/ui/CFrameLink.h"
#include "platform/ui/SharedDialogs.h"

// Two threads use this object: the work calls the CuTROVCommUi methods, and the user-interface
// thread runs the lambdas they post. m_dialog and m_scale have no lock and belong to the
// user-interface thread, so worker-side code must touch them only inside a posted lambda.
class CalRecStepRunner::ThreadUi : public CuTROVCommUi {
public:
    ThreadUi(QWidget* owner, CFrameLink* frame) : m_owner(owner), m_frame(frame) {}

    void SetStatusText(const std::string& text) override {
        Post([this, t = QString::fromStdString(text)] {
            if (m_frame)
                m_frame->SetStatusText(t);
        });
    }
    void ShowProgress(const std::string& caption, uint64_t total) override {
        // Cleared here on the calling thread rather than in the posted part, so the work's next
        // poll no longer sees the cancel of an earlier step.
        m_cancelled = false;
        m_active = true;
        Post([this, c = QString::fromStdString(caption), total] {
            if (!m_dialog)
                return;
            m_dialog->setWindowTitle(c);
            m_scale = 1;
            // The progress bar takes int values, so larger totals are halved until they fit:
            // 5,000,000,000 gives scale 4 and a range up to 1,250,000,000. SetProgressPos divides
            // by the same scale.
            while (total / m_scale > static_cast<uint64_t>(INT_MAX))
                m_scale *= 2;
            m_dialog->Progress()->setRange(0, static_cast<int>(total / m_scale));
            m_dialog->Progress()->setValue(0);
        });
    }
    bool IsProgressActive() const override { return m_active; }
    bool IsProgressCancelled() const override { return m_cancelled; }
    void SetProgressText(int controlId, const std::string& text) override {
        Post([this, controlId, t = QString::fromStdString(text)] {
            if (!m_dialog)
                return;
            if (QLabel* label = m_dialog->Text(controlId)) {
                // Server replies and file names are shown as they are, never read as markup.
                label->setTextFormat(Qt::PlainText);
                if (label->text() != t)
                    label->setText(t);
            }
        });
    }
    void SetProgressPos(uint64_t value) override {
        Post([this, value] {
            if (m_dialog)
                m_dialog->Progress()->setValue(
                    static_cast<int>(std::min<uint64_t>(value / m_scale, INT_MAX)));
        });
    }

    bool Run(const QString& caption, const std::function<bool()>& work) {
        m_dialog = std::make_unique<CProgressDlg>(m_owner);
        m_dialog->setWindowModality(Qt::ApplicationModal);
        m_dialog->setWindowTitle(caption);
        m_dialog->Progress()->setRange(0, 0);
        m_cancelled = false;
        m_active = true;

        // Boxes the work asks for show on this thread while the worker waits for the answer.
        QObject* context = &m_context;
        // The old handler has to be known before the new one is built, because the new one
        // captures it; hence the empty handler in between.
        const MessageBoxHandler previous = SetMessageBoxHandler({});
        SetMessageBoxHandler(
            [previous, context](const std::string& text, unsigned type, const unsigned* captions) {
                const auto show = [&] {
                    if (previous)
                        return previous(text, type, captions);
                    std::fprintf(stderr, "%s\n", text.c_str());
                    return MessageBoxDefaultButton(type);
                };
                // A blocking queued call to the own thread would deadlock, so a box asked on the
                // user-interface thread is shown directly.
                if (QThread::currentThread() == context->thread())
                    return show();
                int answer = kIdCancel;
                QMetaObject::invokeMethod(
                    context, [&] { answer = show(); }, Qt::BlockingQueuedConnection);
                return answer;
            });

        QTimer cancelWatch;
        cancelWatch.setInterval(50);
        QObject::connect(&cancelWatch, &QTimer::timeout, context, [this] {
            // The request is taken once, so a later step (putting a database back) starts
            // afresh.
            if (m_dialog && m_dialog->m_cancelRequested) {
                m_dialog->m_cancelRequested = 0;
                m_cancelled = true;
            }
        });
        cancelWatch.start();

        std::atomic<bool> result{false};
        std::unique_ptr<QThread> worker(QThread::create([&result, &work] { result = work(); }));
        QPointer<CProgressDlg> dialog = m_dialog.get();
        // The signal comes from the worker and is queued to this thread, so even work that ends
        // before exec() starts its loop still closes the dialog. The QPointer covers a delivery
        // after the dialog has been deleted.
        QObject::connect(worker.get(), &QThread::finished, context, [dialog] {
            if (dialog)
                dialog->done(QDialog::Accepted);
        });
        worker->start();
        m_dialog->exec();
        // The worker holds result and work by reference, so this function must not return before
        // it has ended.
        worker->wait();
        cancelWatch.stop();
        SetMessageBoxHandler(previous);
        m_active = false;
        // Updates the worker posted last are dropped with the dialog.
        m_dialog.reset();
        return result;
    }

private:
    template <class F>
    void Post(F f) {
        QMetaObject::invokeMethod(&m_context, std::move(f), Qt::QueuedConnection);
    }

    QWidget* m_owner;
    CFrameLink* m_frame;
    QObject m_context;  // lives on the user-interface thread: where posted updates run
    std::unique_ptr<CProgressDlg> m_dialog;
    std::atomic<bool> m_active{false};
    std::atomic<bool> m_cancelled{false};
    uint64_t m_scale = 1;
};

CalRecStepRunner::CalRecStepRunner(QWidget* owner, CFrameLink* frame)
    : m_ui(std::make_unique<ThreadUi>(owner, frame)) {}

CalRecStepRunner::~CalRecStepRunner() = default;

CuTROVCommUi& CalRecStepRunner::Ui() {
    return *m_ui;
}

bool CalRecStepRunner::Run(const QString& caption, const std::function<bool()>& work) {
    return m_ui->Run(caption, work);
}
