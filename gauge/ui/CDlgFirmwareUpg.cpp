/*
 * Runs one firmware upgrade from a modeless start to a possibly delayed close. The constructor
 * sizes the status label and arms a one-shot timer; the timer or the button enters OnStartUpgrade,
 * which hands the sequence to the runner. The worker side touches no widget itself: status and
 * byte events go through the runner's Post, and the result travels in a shared Outcome that the
 * completion handler reads. Closing passes through CloseWhenStopped, which either finishes at once
 * or leaves the wanted result in m_closeResult for that handler.
 */
#include "gauge/ui/CDlgFirmwareUpg.h"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/ShowMessageBox.h"
#include "core/VekStringTable.h"
#include "gauge/CFTPclient.h"
#include "gauge/ui/GaugeTaskRunner.h"

namespace {

// The dialog's own status texts; StatusLines lists them for the dialog's width.
const char* const kStatusWaiting = "Gauge Firmware Upgrade Will Begin Automatically";
const char* const kStatusStopping = "Stopping the transfer...";
const char* const kStatusBytes = "Bytes Transfered: %1";

}  // namespace

// Collects the fixed texts, the byte line filled with the largest 32-bit number, and the text
// AfterStep gives for success and failure of each listed step. A status added elsewhere must be
// added here too, or the label's width is not measured for it.
QStringList CDlgFirmwareUpg::StatusLines() {
    QStringList lines = {QString::fromUtf8(kStatusWaiting),
                         QString::fromUtf8(firmware::kLoggingInStatus),
                         QString::fromUtf8(kStatusStopping),
                         QString::fromUtf8(kStatusBytes).arg(4294967295u),
                         QString::fromStdString(VekLoadString(9767)),
                         QString::fromStdString(VekLoadString(9772))};
    for (const firmware::Step step : {firmware::kNotLoggedOn, firmware::kLoggedOn,
                                      firmware::kInUpgradeFolder, firmware::kSending}) {
        for (const bool ok : {true, false})
            lines << QString::fromUtf8(firmware::AfterStep(step, ok).status);
    }
    return lines;
}

CDlgFirmwareUpg::CDlgFirmwareUpg(const GaugeCommandContext& context, std::string upgradeFile,
                                 std::string address, QWidget* parent)
    : QDialog(parent),
      m_context(context),
      m_upgradeFile(std::move(upgradeFile)),
      m_address(std::move(address)) {
    setObjectName(QStringLiteral("9859"));
    setWindowTitle(QStringLiteral("Upgrade uTROV-ts Firmware"));
    m_runner = std::make_unique<GaugeTaskRunner>(this, context.frame);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("1206"));
    m_status->setTextFormat(Qt::PlainText);
    // Wide enough for the longest line the sequence shows, so that none is cut and the dialog
    // keeps its size from step to step.
    int widest = 380;
    const QFontMetrics metrics(m_status->font());
    for (const QString& line : StatusLines())
        widest = std::max(widest, metrics.horizontalAdvance(line) + 2 * m_status->margin() + 4);
    m_status->setMinimumWidth(widest);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("1205"));
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_start = new QPushButton(tr("Start Upgrade"), this);
    m_start->setObjectName(QStringLiteral("1204"));
    // QDialog makes its buttons auto-default, so without this Enter could press Start.
    m_start->setAutoDefault(false);
    connect(m_start, &QPushButton::clicked, this, &CDlgFirmwareUpg::OnStartUpgrade);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_status);
    layout->addWidget(m_progress);
    layout->addWidget(m_start, 0, Qt::AlignRight);
    SetStatus(QString::fromUtf8(kStatusWaiting));

    m_startTimer.setSingleShot(true);
    m_startTimer.setInterval(50);
    connect(&m_startTimer, &QTimer::timeout, this, &CDlgFirmwareUpg::OnStartUpgrade);
    m_startTimer.start();
}

CDlgFirmwareUpg::~CDlgFirmwareUpg() {
    m_startTimer.stop();
    // The runner goes while the dialog's other members still exist, because its tasks capture
    // this; left to member order, it would outlive the timer and the step.
    m_runner.reset();
}

bool CDlgFirmwareUpg::IsSending() const {
    return m_runner->IsBusy();
}

// Keeps at most the first 256 characters, whatever text a step reports.
void CDlgFirmwareUpg::SetStatus(const QString& text) {
    m_status->setText(text.left(256));
}

void CDlgFirmwareUpg::OnStartUpgrade() {
    // The sequence runs once, whether the timer or the button starts it.
    m_startTimer.stop();
    // Nothing enables the button again, so another attempt needs a new dialog.
    m_start->setEnabled(false);
    if (m_runner->IsBusy())
        return;
    struct Outcome {
        firmware::RunResult result;
    };
    // Shared by both lambdas, so the result lives until the later of them is gone. The worker
    // fills it and the completion handler reads it afterwards.
    auto outcome = std::make_shared<Outcome>();
    GaugeTaskRunner* runner = m_runner.get();
    // The task takes copies of the account, timeouts, path and host, so it reads none of these
    // from the dialog while it runs.
    const firmware::UpgradeAccount account = m_context.upgradeAccount;
    const auto timeouts = m_context.timeouts;
    const std::string path = m_upgradeFile;
    const std::string host = m_address;
    m_runner->StartWithoutDialog(
        [this, runner, account, timeouts, path, host, outcome] {
            nsFtpClient::CFTPclient client;
            client.SetTimeouts(timeouts);
            // The client asks this hook while it waits, which is how RequestCancel reaches a
            // running transfer.
            client.SetWaitHook([runner] { return runner->IsCancelled(); });
            firmware::RunEvents events;
            events.status = [this, runner](const std::string& text) {
                runner->Post([this, text] { SetStatus(QString::fromStdString(text)); });
            };
            events.bytes = [this, runner](uint64_t done, uint64_t size) {
                runner->Post([this, done, size] {
                    SetStatus(QString::fromUtf8(kStatusBytes).arg(done));
                    // With a size of zero there is no percentage to work out; the byte count is
                    // still shown and the bar keeps its place.
                    if (size > 0)
                        m_progress->setValue(firmware::ProgressPercent(done, size));
                });
            };
            outcome->result = firmware::Run(client, host, account, path, events);
        },
        [this, outcome] {
            // m_step changes only here, so Step() and Sent() keep their earlier values while the
            // sequence runs.
            m_step = outcome->result.step;
            if (!outcome->result.fileError.empty())
                ShowMessageBox(outcome->result.fileError, kMbIconExclamation);
            if (!outcome->result.accountError.empty())
                ShowMessageBox(outcome->result.accountError, kMbIconExclamation);
            emit sequenceEnded(outcome->result.sent);
            // QDialog::Rejected is 0 and Accepted is 1, so -1 can mean that no close was asked
            // for. The base done() is called after the message boxes and the signal, so listeners
            // hear the outcome before the dialog closes.
            if (m_closeResult >= 0)
                QDialog::done(m_closeResult);
        });
}

void CDlgFirmwareUpg::CloseWhenStopped(int result) {
    if (!m_runner->IsBusy()) {
        // Closing within the first 50 ms must also stop the timer, or the upgrade would start
        // behind a closed dialog.
        m_startTimer.stop();
        QDialog::done(result);
        return;
    }
    // Closing during the send only asks it to stop; the dialog goes once it has.
    m_closeResult = result;
    m_runner->RequestCancel();
    SetStatus(QString::fromUtf8(kStatusStopping));
}

void CDlgFirmwareUpg::reject() {
    CloseWhenStopped(QDialog::Rejected);
}

void CDlgFirmwareUpg::accept() {
    CloseWhenStopped(QDialog::Accepted);
}
