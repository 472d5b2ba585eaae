/*
 * Runs one task at a time on a std::thread and brings its reports back to the thread the runner
 * lives on. Start or StartWithoutDialog leads to Launch, which installs a message-box handler and
 * starts the worker; the worker's last act is to queue Finish, which joins it, restores the
 * handler, removes the dialog and calls done. Texts and positions are stored under m_mutex and
 * applied by a shared Flush, so fast reporting does not flood the event queue. The same mutex
 * guards the answers to boxes and the shutdown flag that releases a waiting worker.
 */
#include "gauge/ui/GaugeTaskRunner.h"

#include <QLabel>
#include <QProgressBar>
#include <climits>
#include <cstdio>
#include <memory>

#include "platform/ui/CFrameLink.h"
#include "platform/ui/SharedDialogs.h"

GaugeTaskRunner::GaugeTaskRunner(QWidget* owner, CFrameLink* frame)
    : m_owner(owner), m_frame(frame) {}

// When Finish has not run yet, m_busy is still true and the message-box handler still points into
// this object, so it is put back here. The worker must be joined first, as it uses the members
// until it ends.
GaugeTaskRunner::~GaugeTaskRunner() {
    StopWorker();
    if (m_busy)
        SetMessageBoxHandler(m_previousBox);
    delete m_dialog.data();
}

void GaugeTaskRunner::StopWorker() {
    if (!m_thread.joinable())
        return;
    m_cancel = true;
    {
        // The flag is set under the mutex so that a worker in AskFromWorker cannot test it, find
        // it false and then miss the notification. Joining without this release could wait
        // forever, because the thread that would show the box is the one blocked here.
        std::lock_guard lock(m_mutex);
        m_shutdown = true;
    }
    m_answered.notify_all();
    // The client's waits end within one poll slice once the stop request is seen.
    m_thread.join();
}

bool GaugeTaskRunner::Start(const std::string& caption, std::function<void()> work,
                            std::function<void()> done) {
    // Tested before the dialog is made, so a refused call leaves the running task's dialog alone.
    if (m_busy)
        return false;
    m_dialog = new CProgressDlg(m_owner);
    m_dialog->setWindowModality(Qt::ApplicationModal);
    m_dialog->setWindowTitle(QString::fromStdString(caption));
    m_dialog->Progress()->setRange(0, 0);
    connect(m_dialog, &CProgressDlg::cancelRequested, this, &GaugeTaskRunner::RequestCancel);
    m_dialog->show();
    return Launch(std::move(work), std::move(done));
}

bool GaugeTaskRunner::StartWithoutDialog(std::function<void()> work, std::function<void()> done) {
    if (m_busy)
        return false;
    return Launch(std::move(work), std::move(done));
}

bool GaugeTaskRunner::Launch(std::function<void()> work, std::function<void()> done) {
    m_busy = true;
    m_running = true;
    m_cancel = false;
    m_done = std::move(done);
    {
        std::lock_guard lock(m_mutex);
        m_shutdown = false;
        m_pendingTexts.clear();
        m_posPending = false;
    }
    // Installed before the thread starts, so the first box the work asks for is already routed.
    // The handler compares thread ids: the worker's boxes go through AskFromWorker, those of other
    // threads straight to ShowBox.
    m_previousBox = SetMessageBoxHandler(
        [this](const std::string& text, unsigned type, const unsigned* captions) {
            bool fromWorker = false;
            {
                std::lock_guard lock(m_mutex);
                fromWorker = std::this_thread::get_id() == m_workerId;
            }
            return fromWorker ? AskFromWorker(text, type, captions) : ShowBox(text, type, captions);
        });
    emit busyChanged(true);
    m_thread = std::thread([this, work = std::move(work)] {
        {
            std::lock_guard lock(m_mutex);
            m_workerId = std::this_thread::get_id();
        }
        // An exception leaving the thread function would end the program. It is only logged, and
        // Finish still runs, so done cannot tell from the runner that the work failed.
        try {
            work();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "gauge task: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "gauge task: unknown exception\n");
        }
        m_running = false;
        QMetaObject::invokeMethod(this, &GaugeTaskRunner::Finish, Qt::QueuedConnection);
    });
    return true;
}

void GaugeTaskRunner::Finish() {
    if (m_thread.joinable())
        m_thread.join();
    {
        std::lock_guard lock(m_mutex);
        // Thread ids can be reused after a join; a cleared id matches no running thread.
        m_workerId = {};
    }
    SetMessageBoxHandler(m_previousBox);
    m_previousBox = nullptr;
    // Applies values still pending while the dialog exists.
    Flush();
    delete m_dialog.data();
    m_busy = false;
    emit busyChanged(false);
    // The function is moved out and m_done emptied before the call, and m_busy is already false,
    // so done may start the next task without its own done function being overwritten.
    if (auto done = std::move(m_done)) {
        m_done = nullptr;
        done();
    }
}

void GaugeTaskRunner::RequestCancel() {
    m_cancel = true;
}

void GaugeTaskRunner::Post(std::function<void()> fn) {
    QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
}

CProgressDlg* GaugeTaskRunner::ProgressDialog() const {
    return m_dialog.data();
}

int GaugeTaskRunner::ShowBox(const std::string& text, unsigned type, const unsigned* captions) {
    if (m_previousBox)
        return m_previousBox(text, type, captions);
    std::fprintf(stderr, "%s\n", text.c_str());
    return MessageBoxDefaultButton(type);
}

int GaugeTaskRunner::AskFromWorker(const std::string& text, unsigned type,
                                   const unsigned* captions) {
    struct Question {
        std::string text;
        unsigned type;
        bool hasCaptions;
        unsigned captions[10];
        int answer = 0;
        bool done = false;
    };
    // Shared by the worker and the posted call, because on shutdown the worker returns while that
    // call may still be queued. The text and the captions are copied for the same reason; a
    // non-null captions pointer must offer ten entries.
    auto q = std::make_shared<Question>();
    q->text = text;
    q->type = type;
    q->hasCaptions = captions != nullptr;
    for (int i = 0; i < 10; ++i)
        q->captions[i] = captions ? captions[i] : 0;
    Post([this, q] {
        const int answer = ShowBox(q->text, q->type, q->hasCaptions ? q->captions : nullptr);
        {
            // The lock is taken only after ShowBox has returned: holding it while the box is open
            // would block the worker and any Flush.
            std::lock_guard lock(m_mutex);
            q->answer = answer;
            q->done = true;
        }
        m_answered.notify_all();
    });
    std::unique_lock lock(m_mutex);
    m_answered.wait(lock, [&] { return q->done || m_shutdown; });
    if (q->done)
        return q->answer;
    // The runner is going away: the box's way out, as if the user had cancelled.
    for (int id : MessageBoxButtons(type))
        if (id == kIdCancel)
            return kIdCancel;
    return MessageBoxDefaultButton(type);
}

void GaugeTaskRunner::SetStatusText(const std::string& text) {
    Post([this, text] {
        if (m_frame)
            m_frame->SetStatusText(QString::fromStdString(text));
    });
}

void GaugeTaskRunner::ShowProgress(const std::string& caption, uint64_t total) {
    Post([this, caption, total] {
        if (!m_dialog)
            return;
        m_dialog->setWindowTitle(QString::fromStdString(caption));
        m_scale = 1;
        // Halves the range until it fits an int, for example 3,000,000,000 becomes 1,500,000,000
        // with scale 2. Flush divides positions by m_scale too.
        while (total / m_scale > static_cast<uint64_t>(INT_MAX))
            m_scale *= 2;
        m_dialog->Progress()->setRange(0, static_cast<int>(total / m_scale));
        m_dialog->Progress()->setValue(0);
    });
}

bool GaugeTaskRunner::IsProgressActive() const {
    return m_running.load();
}

bool GaugeTaskRunner::IsProgressCancelled() const {
    return m_cancel.load();
}

void GaugeTaskRunner::SetProgressText(int controlId, const std::string& text) {
    {
        std::lock_guard lock(m_mutex);
        m_pendingTexts[controlId] = text;
    }
    ScheduleFlush();
}

void GaugeTaskRunner::SetProgressPos(uint64_t value) {
    {
        std::lock_guard lock(m_mutex);
        m_pendingPos = value;
        m_posPending = true;
    }
    ScheduleFlush();
}

// Keeps at most one Flush queued. If the work reports 500 positions before the user-interface
// thread gets to it, one call is posted and only the last position is shown.
void GaugeTaskRunner::ScheduleFlush() {
    {
        std::lock_guard lock(m_mutex);
        if (m_flushPosted)
            return;
        m_flushPosted = true;
    }
    Post([this] { Flush(); });
}

void GaugeTaskRunner::Flush() {
    std::map<int, std::string> texts;
    bool posPending = false;
    uint64_t pos = 0;
    {
        std::lock_guard lock(m_mutex);
        // Reset in the same locked section that takes the values, so a value stored afterwards
        // posts a new Flush and is not left behind.
        m_flushPosted = false;
        texts.swap(m_pendingTexts);
        posPending = m_posPending;
        pos = m_pendingPos;
        m_posPending = false;
    }
    if (!m_dialog)
        return;
    for (const auto& [id, text] : texts) {
        if (QLabel* label = m_dialog->Text(id)) {
            // Server replies and file names are shown as they are, never read as markup.
            label->setTextFormat(Qt::PlainText);
            label->setText(QString::fromStdString(text));
        }
    }
    if (posPending)
        m_dialog->Progress()->setValue(
            static_cast<int>(std::min<uint64_t>(pos / m_scale, INT_MAX)));
}
